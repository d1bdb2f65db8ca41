#!/usr/bin/env bash
# Builds the libFuzzer target with ASan and UBSan and fuzzes the assembler's
# passes for SECONDS (default 60), seeded with the repository's own sources.
# Fails when the fuzzer finds a crash, a hang or a sanitizer report; the
# input that shows it is left in build-fuzz/ as crash-*, timeout-* or oom-*.
#
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
bash "$top/scripts/install-deps.sh" cmake make clang libclang-rt-14-dev uthash-dev rapidjson-dev
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAR_FUZZ=ON -DTOLVAR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_source
seeds="$build/seeds"
mkdir -p "$seeds" "$build/corpus"
find "$top/tests" "$top/examples" -name '*.asm' -exec cp {} "$seeds/" \;
cd "$build"
# Leaks are not looked for: a run keeps what it allocated until it ends, by
# design, and the leak check at exit needs /proc, which a loaded machine can
# deny it.
./fuzz/fuzz_source -max_total_time="$seconds" -max_len=8192 -timeout=10 -detect_leaks=0 \
  -rss_limit_mb=2048 -dict="$top/fuzz/hack.dict" -close_fd_mask=3 \
  -print_final_stats=1 "$@" corpus "$seeds"
