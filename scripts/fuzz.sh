#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan and fuzzes, for SECONDS
# each (default 60) shared among them, the core and every writer, seeded
# with the repository's own sources, the language server's framing and
# dispatcher, seeded with its transcripts, and the test scripts' reader and
# runner, seeded with the repository's scripts. Fails when the fuzzer finds a
# crash, a hang or a sanitizer report; the input that shows it is left in
# build-fuzz/ as crash-*, timeout-* or oom-*.
#
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -eu
source "$(dirname "$0")/lib.sh"
seconds=${1:-60}
shift || true
# Three targets share the time two had: the whole run takes as long.
share=$((seconds * 2 / 3))
[ "$share" -ge 1 ] || share=1
install_packages cmake make clang libclang-rt-14-dev uthash-dev rapidjson-dev
build="$top/build-fuzz"
CC=clang CXX=clang++ configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAR_FUZZ=ON -DTOLVAR_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_source fuzz_lsp fuzz_script
seeds="$build/seeds"
mkdir -p "$seeds" "$build/corpus"
find "$top/tests" "$top/examples" -name '*.asm' -exec cp {} "$seeds/" \;
# The transcripts, framed as a client sends them.
lsp_seeds="$build/lsp-seeds"
mkdir -p "$lsp_seeds" "$build/lsp-corpus"
c++ -std=c++17 -O1 -o "$build/lsp_transcript" "$top/tests/lsp/lsp_transcript.cc"
for transcript in "$top"/tests/lsp/transcripts/*.txt; do
  "$build/lsp_transcript" frame "$transcript" >"$lsp_seeds/$(basename "$transcript" .txt)"
done
# Each script seeds the fuzzer with a program after its byte 0.
script_seeds="$build/script-seeds"
mkdir -p "$script_seeds" "$build/script-corpus"
n=0
while IFS= read -r -d '' script; do
  n=$((n + 1))
  { cat "$script"; printf '\0'; cat "$top/examples/sum.asm"; } >"$script_seeds/$n"
done < <(find "$top/tests" -name '*.tst' -print0)
cd "$build"
# Leaks are not looked for here: the core keeps the last run's records
# until the next, by design, and the leak check at exit needs /proc, which
# a loaded machine can deny it. The unit tests hold the core's memory flat.
./fuzz/fuzz_source -max_total_time="$share" -max_len=8192 -timeout=10 -detect_leaks=0 \
  -rss_limit_mb=2048 -dict="$top/fuzz/hack.dict" -close_fd_mask=3 \
  -print_final_stats=1 "$@" corpus "$seeds"
./fuzz/fuzz_lsp -max_total_time="$share" -max_len=16384 -timeout=10 -detect_leaks=0 \
  -rss_limit_mb=2048 -dict="$top/fuzz/lsp.dict" -close_fd_mask=3 \
  -print_final_stats=1 "$@" lsp-corpus "$lsp_seeds"
./fuzz/fuzz_script -max_total_time="$share" -max_len=8192 -timeout=10 -detect_leaks=0 \
  -rss_limit_mb=2048 -dict="$top/fuzz/tst.dict" -close_fd_mask=3 \
  -print_final_stats=1 "$@" script-corpus "$script_seeds"
