#!/usr/bin/env bash
# Builds the libFuzzer target with ASan and UBSan and fuzzes the core and
# every writer for SECONDS (default 60), seeded with the repository's own
# sources. Fails when the fuzzer finds a crash, a hang or a sanitizer
# report; the input that shows it is left in build-fuzz/ as crash-*,
# timeout-* or oom-*.
#
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -eu
source "$(dirname "$0")/lib.sh"
seconds=${1:-60}
shift || true
install_packages cmake make clang libclang-rt-14-dev uthash-dev rapidjson-dev
build="$top/build-fuzz"
CC=clang CXX=clang++ configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAR_FUZZ=ON -DTOLVAR_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target fuzz_source
seeds="$build/seeds"
mkdir -p "$seeds" "$build/corpus"
find "$top/tests" "$top/examples" -name '*.asm' -exec cp {} "$seeds/" \;
cd "$build"
# Leaks are not looked for here: the core keeps the last run's records
# until the next, by design, and the leak check at exit needs /proc, which
# a loaded machine can deny it. The unit tests hold the core's memory flat.
./fuzz/fuzz_source -max_total_time="$seconds" -max_len=8192 -timeout=10 -detect_leaks=0 \
  -rss_limit_mb=2048 -dict="$top/fuzz/hack.dict" -close_fd_mask=3 \
  -print_final_stats=1 "$@" corpus "$seeds"
