#!/usr/bin/env bash
# Builds tolvar and assembles the bundled example with a listing, in a
# scratch folder, then shows what it wrote.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}"
configure "$top/build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF
cmake --build "$top/build" --target tolvar -j "$(nproc)" >/dev/null
make_scratch
cp "$top/examples/sum.asm" "$scratch/"
cd "$scratch"
"$top/build/tolvar" -l sum.asm
echo "--- sum.hack"
cat sum.hack
echo "--- sum.lst"
cat sum.lst
