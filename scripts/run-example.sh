#!/usr/bin/env bash
# Builds tolvar and assembles the bundled example with a listing, in a
# scratch folder, then shows what it wrote.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" cmake make g++ uthash-dev rapidjson-dev
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF >/dev/null
cmake --build "$top/build" --target tolvar -j "$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$top/examples/sum.asm" "$work/"
cd "$work"
"$top/build/tolvar" -l sum.asm
echo "--- sum.hack"
cat sum.hack
echo "--- sum.lst"
cat sum.lst
