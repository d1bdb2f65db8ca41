#!/usr/bin/env bash
# Cross-compiles tolvar.exe with mingw-w64 and runs the end-to-end cases and
# the source-error fixtures against it under Wine, expecting the Linux
# results with CR LF line ends (see tests/run_case.sh).
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64
# The transcripts' replay helper runs here, beside Wine.
configure "$top/build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=ON
cmake --build "$top/build" -j "$(nproc)" --target lsp_transcript
build="$top/build-windows"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j "$(nproc)" --target tolvar
exe="$build/tolvar.exe"

# Debian's wine64 package keeps its program off PATH.
wine=$(command -v wine64 || dpkg -L wine64 | grep -m1 '/wine64$')
export WINEDEBUG=-all
make_scratch
export WINEPREFIX=$scratch
# Set up the Wine prefix first, so its messages stay out of the results.
"$wine" wineboot --init >/dev/null 2>&1 || true

TOLVAR_CRLF=1 bash "$top/tests/run_all.sh" "$wine $exe" "Windows build under Wine"
