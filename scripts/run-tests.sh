#!/usr/bin/env bash
# Builds tolvar with its tests and runs the whole suite through ctest.
# TOLVAR_SANITIZE=1 builds with AddressSanitizer and UBSan, in build-asan.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build="$top/build"
# The tests are asked for by name: a build folder configured without them
# (by run-example.sh, say) must not give a suite of no tests.
flags=(-DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=ON)
if [ "${TOLVAR_SANITIZE:-0}" = 1 ]; then
  build="$top/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_SANITIZE=ON -DTOLVAR_TESTS=ON)
fi
configure "$build" "${flags[@]}"
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure --no-tests=error -j "$(nproc)"
