#!/usr/bin/env bash
# Makes each C library call that tolvar makes fail in turn, with libfiu, on
# a small and a few-thousand-line source under several command lines; see
# tests/faults/run_faults.sh for what every run must do.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" cmake make g++ uthash-dev rapidjson-dev libgtest-dev \
  libfiu-dev fiu-utils binutils
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target tolvar fail_nth generate_program
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/generate_program" 3000 >"$work/large.asm"
bash "$top/tests/faults/run_faults.sh" "$build/tolvar" \
  "$build/tests/fail_nth.so" "$top/examples/sum.asm" "$work/large.asm"
