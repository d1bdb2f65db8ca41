#!/usr/bin/env bash
# Makes each C library call that tolvar makes fail in turn, with libfiu, on
# a small and a few-thousand-line source under several command lines; see
# tests/faults/run_faults.sh for what every run must do.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" libfiu-dev fiu-utils binutils
build="$top/build"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=ON
cmake --build "$build" -j "$(nproc)" --target tolvar fail_nth generate_program
make_scratch
"$build/bench/generate_program" 3000 >"$scratch/large.asm"
bash "$top/tests/faults/run_faults.sh" "$build/tolvar" \
  "$build/tests/fail_nth.so" "$top/examples/sum.asm" "$scratch/large.asm"
