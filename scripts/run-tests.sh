#!/usr/bin/env bash
# Builds tolvar with its tests and runs the whole suite through ctest.
# TOLVAR_SANITIZE=1 builds with AddressSanitizer and UBSan, in build-asan.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build"
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${TOLVAR_SANITIZE:-0}" = 1 ]; then
  build="$top/build-asan"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_SANITIZE=ON)
fi
cmake -S "$top" -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
