#!/usr/bin/env bash
# Times tolvar against a program that only reads the source and writes 17
# bytes per line, on generated sources of 100k, 1M and 5M lines.
#
#   bench.sh TOLVAR GENERATOR FLOOR DATA_DIR [LSP_CLIENT]
#
# BENCH_ROUNDS (default 7) sets the rounds; BENCH_SIZES the line counts.
# A second table holds the options that read a finished run, each against
# `tolvar -q` in paired rounds. `tolvar --test` is timed against the plain
# interpreter built beside FLOOR (bench/plain_interpreter).
# Without arguments it builds everything in build/ and runs from there.
set -eu
source "$(dirname "$0")/lib.sh"
if [ $# -eq 0 ]; then
  install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" time valgrind
  configure "$top/build" -DCMAKE_BUILD_TYPE=Release
  exec cmake --build "$top/build" --target bench
fi
mkdir -p "$4"
[ -n "${5:-}" ] && set -- "$1" "$2" "$3" "$4" "$(realpath "$5")"
tolvar=$(realpath "$1") generator=$(realpath "$2") floor=$(realpath "$3")
data=$(realpath "$4")
rounds=${BENCH_ROUNDS:-7}
sizes=${BENCH_SIZES:-100000 1000000 5000000}
cd "$data"

# Sources are kept between runs, and made again when the generator changes.
for n in $sizes; do
  [ "p$n.asm" -nt "$generator" ] || "$generator" "$n" >"p$n.asm"
done

# Wall time of one run in milliseconds; the warnings that --warn prints
# about these programs (they run past the ROM) go to /dev/null too.
wall_ms() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.3f\n", ($2 - $1) * 1000 }'
}

peak_kib() {
  /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1
  cat peak.txt
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A q_median
printf '%9s %9s %9s %8s %9s %8s %10s %10s\n' lines "floor ms" "-q ms" "-q/flr" \
  "-q -l ms" "-l/flr" "-q KiB" "-q -l KiB"
for n in $sizes; do
  : >floor.ms; : >q.ms; : >ql.ms; : >q.ratio; : >ql.ratio
  for ((round = 0; round < rounds; round++)); do
    f=$(wall_ms "$floor" "p$n.asm" floor.hack)
    q=$(wall_ms "$tolvar" -q "p$n.asm")
    l=$(wall_ms "$tolvar" -q -l "p$n.asm")
    echo "$f" >>floor.ms; echo "$q" >>q.ms; echo "$l" >>ql.ms
    awk -v a="$q" -v b="$f" 'BEGIN { print a / b }' >>q.ratio
    awk -v a="$l" -v b="$f" 'BEGIN { print a / b }' >>ql.ratio
  done
  q_median[$n]=$(median <q.ms)
  printf '%9d %9.1f %9.1f %8.2f %9.1f %8.2f %10d %10d\n' "$n" \
    "$(median <floor.ms)" "${q_median[$n]}" "$(median <q.ratio)" \
    "$(median <ql.ms)" "$(median <ql.ratio)" \
    "$(peak_kib "$tolvar" -q "p$n.asm")" "$(peak_kib "$tolvar" -q -l "p$n.asm")"
done

if [ -n "${q_median[1000000]:-}" ] && [ -n "${q_median[5000000]:-}" ]; then
  awk -v a="${q_median[5000000]}" -v b="${q_median[1000000]}" \
    'BEGIN { printf "growth 1M -> 5M lines (-q): %.2f times\n", a / b }'
fi

# The options that read a finished run, each as a command line after -q.
option_rows=("--warn" "--map=bench.json" "--profile")

# Wall-time medians and the median of the per-round ratios to -q.
option_table() {
  printf '\n%9s %-22s %9s %9s %8s %10s\n' lines option "-q ms" "opt ms" "opt/-q" \
    "opt KiB"
  for n in $sizes; do
    for row in "${option_rows[@]}"; do
      : >q.ms; : >opt.ms; : >opt.ratio
      for ((round = 0; round < rounds; round++)); do
        q=$(wall_ms "$tolvar" -q "p$n.asm")
        o=$(wall_ms "$tolvar" -q $row "p$n.asm")
        echo "$q" >>q.ms; echo "$o" >>opt.ms
        awk -v a="$o" -v b="$q" 'BEGIN { print a / b }' >>opt.ratio
      done
      printf '%9d %-22s %9.1f %9.1f %8.2f %10d\n' "$n" "$row" "$(median <q.ms)" \
        "$(median <opt.ms)" "$(median <opt.ratio)" \
        "$(peak_kib "$tolvar" -q $row "p$n.asm")"
    done
  done
}
option_table

# The search for the label a misspelt name means, on the two programs
# that make it work hardest: long names, and many labels with as many
# misspelt jumps. --warn is timed against -q on each.
awk 'BEGIN { srand(1); for (i = 0; i < 20; i++) { n = ""; for (j = 0; j < 5000; j++) n = n sprintf("%c", 97 + int(rand() * 26)); name[i] = n; print "(" n ")"; print "@1" }
             for (i = 0; i < 20; i++) { print "@" substr(name[i], 1, 2500) "X" substr(name[i], 2502); print "0;JMP" } }' >long-names.asm
awk 'BEGIN { for (i = 0; i < 20000; i++) { printf "(L%05d)\n@1\n", i }
             for (i = 0; i < 20000; i++) { printf "@L%05dx\n0;JMP\n", i } }' >many-names.asm
printf '\n%-16s %9s %12s %8s\n' program "-q ms" "--warn ms" "warn/-q"
for program in long-names many-names; do
  : >q.ms; : >opt.ms; : >opt.ratio
  for ((round = 0; round < rounds; round++)); do
    q=$(wall_ms "$tolvar" -q "$program.asm")
    o=$(wall_ms "$tolvar" -q --warn "$program.asm")
    echo "$q" >>q.ms; echo "$o" >>opt.ms
    awk -v a="$o" -v b="$q" 'BEGIN { print a / b }' >>opt.ratio
  done
  printf '%-16s %9.1f %12.1f %8.2f\n' "$program" "$(median <q.ms)" "$(median <opt.ms)" \
    "$(median <opt.ratio)"
done

# The language server, driven by a client of its own (bench/lsp_client):
# from a change of one line of Pong to its diagnostics, and a program of a
# million lines opened, against `tolvar -q --warn` on the same text.
# Pong is one of the conformance programs kept beside the repository.
lsp_client=${5:-}
pong=$shared_conformance/Pong.asm
if [ -n "$lsp_client" ] && ! have_shared_conformance Pong.asm; then
  echo
  echo "language server: skipped, $SHARED_CONFORMANCE_MISSING"
elif [ -n "$lsp_client" ]; then
  echo
  echo "language server, Pong ($(wc -l <"$pong") lines), 200 changes of one line:"
  "$lsp_client" "$tolvar" "$pong" 200
  if [ -f p1000000.asm ]; then
    : >lsp.ratio
    for ((round = 0; round < rounds; round++)); do
      opened=$("$lsp_client" "$tolvar" p1000000.asm 0 | sed 's/^open \([0-9.]*\) ms.*/\1/')
      cli=$(wall_ms "$tolvar" -q --warn p1000000.asm)
      awk -v a="$opened" -v b="$cli" 'BEGIN { print a / b }' >>lsp.ratio
    done
    echo "language server, 1000000 lines opened to their diagnostics, against -q --warn: $(median <lsp.ratio) times"
  fi
fi

instructions() {  # label, args...
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out \
    "${@:2}" >/dev/null 2>&1
  awk -v n="$first" -v label="$1" '/^(summary|totals):/ { total = $2 }
    END { printf "instructions per line (%s, %d lines): %.1f\n", label, n, total / n }' \
    callgrind.out
}

first=${sizes%% *}
if command -v valgrind >/dev/null; then
  instructions "floor" "$floor" "p$first.asm" floor.hack
  instructions "-q" "$tolvar" -q "p$first.asm"
  instructions "-q -l" "$tolvar" -q -l "p$first.asm"
  for row in "${option_rows[@]}"; do
    instructions "-q $row" "$tolvar" -q $row "p$first.asm"
  done
  instructions "-q --warn --diagnostics=gnu" "$tolvar" -q --warn --diagnostics=gnu "p$first.asm"
fi

# The machine of `tolvar --test`: Pong's object code run by a script of one
# loop, against bench/plain_interpreter, which decodes every word on every
# tick. Ticks per second over 10,000,000 ticks, each round's ratio taken
# side by side; and the instructions per tick under callgrind as a marginal
# cost, those of 5,000,000 ticks less those of 1,000,000 over 4,000,000, so
# that starting, reading and loading count for nothing.
machine_script() {  # ticks: the script's name
  printf 'load Pong.hack,\nrepeat %d {\n  ticktock;\n}\n' "$1" >"$scratch/pong$1.tst"
  echo "$scratch/pong$1.tst"
}
total_instructions() {
  valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$@" >/dev/null 2>&1
  awk '/^(summary|totals):/ { total = $2 } END { print total }' callgrind.out
}
plain=$(dirname "$floor")/plain_interpreter
echo
if ! have_shared_conformance Pong.hack; then
  echo "machine: skipped, $SHARED_CONFORMANCE_MISSING"
elif [ ! -x "$plain" ]; then
  echo "machine: skipped, no plain interpreter ($plain)"
else
  make_scratch
  cp "$shared_conformance/Pong.hack" "$scratch/Pong.hack"
  if ! "$tolvar" --test -q "$(machine_script 1)" >/dev/null 2>&1; then
    echo "machine: skipped, this tolvar runs no test scripts (--test)"
  else
    ticks=10000000
    script=$(machine_script $ticks)
    : >test.ms; : >plain.ms; : >machine.ratio
    for ((round = 0; round < rounds; round++)); do
      t=$(wall_ms "$tolvar" --test -q "$script")
      p=$(wall_ms "$plain" "$scratch/Pong.hack" $ticks)
      echo "$t" >>test.ms; echo "$p" >>plain.ms
      awk -v a="$p" -v b="$t" 'BEGIN { print a / b }' >>machine.ratio
    done
    awk -v n=$ticks -v t="$(median <test.ms)" -v p="$(median <plain.ms)" \
      -v r="$(median <machine.ratio)" 'BEGIN {
      printf "machine, Pong.hack, %d ticks: --test %.1f M ticks/s, plain interpreter %.1f M ticks/s, --test %.2f times as fast\n",
        n, n / t / 1000, n / p / 1000, r }'
    if command -v valgrind >/dev/null; then
      low=$(total_instructions "$tolvar" --test -q "$(machine_script 1000000)")
      high=$(total_instructions "$tolvar" --test -q "$(machine_script 5000000)")
      plain_low=$(total_instructions "$plain" "$scratch/Pong.hack" 1000000)
      plain_high=$(total_instructions "$plain" "$scratch/Pong.hack" 5000000)
      awk -v l="$low" -v h="$high" -v pl="$plain_low" -v ph="$plain_high" 'BEGIN {
        t = (h - l) / 4000000; p = (ph - pl) / 4000000
        printf "machine, instructions per tick (5M less 1M ticks, over 4M): --test %.2f, plain interpreter %.2f, ratio %.3f\n",
          t, p, t / p }'
    fi
  fi
fi

# The browser module in a worker thread of Node against the native -q
# --warn, when the browser build is there (scripts/build-web.sh).
if [ -f "$top/build-web/tolvar.mjs" ] && command -v node >/dev/null; then
  echo
  node "$top/web/bench.mjs" "$top/build-web/tolvar.mjs" "$tolvar" "p$first.asm" "$rounds"
fi
