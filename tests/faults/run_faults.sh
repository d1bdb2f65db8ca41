#!/usr/bin/env bash
# run_faults.sh TOLVAR FAIL_NTH_LIB SMALL.asm LARGE.asm: makes each C
# library call that tolvar makes fail in turn, through libfiu's POSIX
# wrappers. For every failure point that a run calls, for N = 1 up to the
# number of its calls, for both sources and each command line below, the
# run must end by exit, never by a signal or a hang, and:
#   status 0    (or 1, when the compare differs) the clean run's status,
#               and the object file, the map, the listing, standard output
#               (and standard error, in the JSON form) exactly a clean
#               run's;
#   status 255  one message on standard error besides any warnings (none
#               only when memory ran out, or when the JSON document could
#               not be written there), no object file that passes for
#               complete (absent, empty, or the clean run's), and the
#               source untouched.
# The --test command lines run prog.tst (which passes) or fail.tst (whose
# compare file differs) over the same sources, loaded by the script; for
# them the files are the output file, the results and the JUnit file, and
# under status 255 a results or JUnit file may also be a whole document
# of the run that had the error.
# Prints one line per finding and ends with "fault injection: N passed,
# N failed".
set -u
source "$(dirname "$0")/../lib.sh"
tolvar=$(realpath "$1")
fail_nth=$(realpath "$2")
sources=("$(realpath "$3")" "$(realpath "$4")")
posix_preload=${FIU_POSIX_PRELOAD:-/usr/lib/fiu/fiu_posix_preload.so}
command_lines=("" "-q" "-l" "-lo" "-s" "--warn -l" "--warn --diagnostics=gnu -lo"
  "--check=ref.hack --map=prog.json --profile -s" "--map=prog.json" "--profile"
  "--check=other.hack -q" "--warn --max-errors=0 --diagnostics=json"
  "--test prog.tst" "--test -q --results=prog.json --junit=prog.xml prog.tst"
  "--test --diagnostics=gnu --junit=prog.xml fail.tst prog.tst"
  "--test --diagnostics=json --results=prog.json fail.tst")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only tolvar runs with the wrappers, not timeout. The control library
# goes first: its start-up arms the point before the wrappers see their
# first call.
faulty() {  # point nth count-file args...
  timeout 30 env FAULT_POINT="$1" FAULT_NTH="$2" FAULT_COUNT_FILE="$3" \
    LD_PRELOAD="$fail_nth $posix_preload" "$tolvar" "${@:4}"
}

is_test() { [[ " $* " == *" --test "* ]]; }

# A run's results, comparable across runs: the clock is masked. A test
# run names its scripts itself.
run_in() {  # dir point nth args...
  local dir=$1 source=(prog.asm)
  is_test "${@:4}" && source=()
  (cd "$dir" && faulty "$2" "$3" "$dir/count" "${@:4}" "${source[@]}" \
    >"$dir/stdout" 2>"$dir/stderr" </dev/null)
  local status=$?
  mask_elapsed "$dir/stdout"
  return $status
}

same() { cmp -s "$1" "$2" || { [ ! -e "$1" ] && [ ! -e "$2" ]; }; }

# The scripts of the test runs and their compare files, beside prog.asm:
# few rows, but wide enough for the output file to be written in more
# than one block.
add_scripts() {  # dir
  local wide=""
  for i in 0 1 2 3 4 5; do wide="$wide RAM[$i]%D100.1.100"; done
  printf 'load prog.asm, output-file prog.out, compare-to %s,\noutput-list%s time%%S1.8.1;\nrepeat 60 { ticktock; output; }\n' \
    prog.cmp "$wide" >"$1/prog.tst"
  sed 's/prog\.cmp/other.cmp/' "$1/prog.tst" >"$1/fail.tst"
}

# A document that is whole: the one a clean run writes, or one of the run
# that had the error, to its last line.
whole_document() {  # file reference
  [ ! -s "$1" ] || cmp -s "$1" "$2" ||
    tail -n 1 "$1" | grep -q -E '("errors":[0-9]+}|</testsuites>)$'
}

# Checks a test run against the clean run in $ref; prints a finding or
# nothing.
check_test_run() {  # ref dir status source args...
  local ref=$1 dir=$2 status=$3 source=$4 finding="" lines
  case $status in
  0|1)
    [ "$status" = "$(cat "$ref/status")" ] || finding="status $status, not the clean run's"
    local files="prog.out prog.json prog.xml stdout"
    [[ " ${*:5} " == *" --diagnostics=json "* ]] && files="$files stderr"
    for f in $files; do
      same "$dir/$f" "$ref/$f" || finding="status $status but $f differs"
    done ;;
  255)
    if [[ " ${*:5} " == *" --diagnostics=json "* ]]; then
      lines=$(grep -o '"severity":"error"' "$dir/stderr" | wc -l)
    else
      lines=$(grep -c -E '(^|: )error: |^Could not |^prog\.asm: Line ' "$dir/stderr")
    fi
    local unsaid=0
    [[ $point == libc/* ]] && unsaid=1
    [[ " ${*:5} " == *" --diagnostics=json "* && $point == posix/stdio/* ]] && unsaid=1
    if [ "$lines" != 1 ] && ! { [ "$lines" = 0 ] && [ $unsaid = 1 ]; }; then
      finding="$lines lines on standard error: $(head -c 300 "$dir/stderr")"
    elif [ -s "$dir/prog.out" ] && ! cmp -s "$dir/prog.out" "$ref/prog.out"; then
      finding="a partial output file was left"
    elif ! whole_document "$dir/prog.json" "$ref/prog.json" ||
      ! whole_document "$dir/prog.xml" "$ref/prog.xml"; then
      finding="a partial results or JUnit file was left"
    elif ! cmp -s "$dir/prog.asm" "$source" || ! cmp -s "$dir/prog.cmp" "$ref/prog.cmp"; then
      finding="a file the script reads was changed"
    fi ;;
  *)
    finding="status $status $(head -c 300 "$dir/stderr")" ;;
  esac
  echo "$finding"
}

# Checks one run against the clean run in $ref; prints a finding or nothing.
check_run() {  # ref point nth source args...
  local ref=$1 point=$2 nth=$3 source=$4 dir status
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp "$source" "$dir/prog.asm"
  cp "$ref/ref.hack" "$ref/other.hack" "$dir/"
  cp "$ref"/*.tst "$ref"/*.cmp "$dir/"
  run_in "$dir" "$point" "$nth" "${@:5}"
  status=$?
  local finding="" lines
  if is_test "${@:5}"; then
    finding=$(point=$point check_test_run "$ref" "$dir" "$status" "$source" "${@:5}")
    [ -n "$finding" ] &&
      echo "FAIL $point #$nth, tolvar ${*:5} $(basename "$source"): $finding"
    rm -rf "$dir"
    return
  fi
  case $status in
  0|1)
    [ "$status" = "$(cat "$ref/status")" ] || finding="status $status, not the clean run's"
    # Standard error holds the diagnostics document in the JSON form;
    # otherwise it holds only messages, which a failed write may lose.
    local files="prog.lst prog.hack prog.json stdout"
    [[ " ${*:5} " == *" --diagnostics=json "* ]] && files="$files stderr"
    for f in $files; do
      same "$dir/$f" "$ref/$f" || finding="status $status but $f differs"
    done ;;
  255)
    # Warnings about the source may come first and are not counted. A gnu
    # message is three lines (the message, the echo and the caret), counted
    # as one.
    if [[ " ${*:5} " == *" --diagnostics=gnu "* ]]; then
      lines=$(grep -c -E '^(prog\.asm:[0-9:]+|tolvar): error: ' "$dir/stderr")
    elif [[ " ${*:5} " == *" --diagnostics=json "* ]]; then
      lines=$(grep -o '"severity":"error"' "$dir/stderr" | wc -l)
    else
      lines=$(grep -c -v -E '^Line [0-9]+: warning: ' "$dir/stderr")
    fi
    # None only when memory ran out, or when the JSON document itself
    # could not be written to standard error.
    local unsaid=0
    [[ $point == libc/* ]] && unsaid=1
    [[ " ${*:5} " == *" --diagnostics=json "* && $point == posix/stdio/* ]] && unsaid=1
    if [ "$lines" != 1 ] && ! { [ "$lines" = 0 ] && [ $unsaid = 1 ]; }; then
      finding="$lines lines on standard error: $(head -c 300 "$dir/stderr")"
    elif [ -s "$dir/prog.hack" ] && ! cmp -s "$dir/prog.hack" "$ref/prog.hack"; then
      finding="a partial object file was left"
    elif ! cmp -s "$dir/prog.asm" "$source"; then
      finding="the source was changed"
    fi ;;
  *)
    finding="status $status $(head -c 300 "$dir/stderr")" ;;
  esac
  [ -n "$finding" ] &&
    echo "FAIL $point #$nth, tolvar ${*:5} $(basename "$source"): $finding"
  rm -rf "$dir"
}
export -f check_run check_test_run whole_document is_test run_in faulty same mask_elapsed
export tolvar fail_nth posix_preload work

points=$(strings "$posix_preload" | grep -E '^(posix|libc|linux)/' | sort -u)
jobs="$work/jobs"
: >"$jobs"
for source in "${sources[@]}"; do
  for args in "${command_lines[@]}"; do
    ref=$(mktemp -d "$work/ref.XXXXXX")
    cp "$source" "$ref/prog.asm"
    # References for --check: the object file of a clean run, so that the
    # compare finds every word equal, and one whose first word differs.
    (cd "$ref" && "$tolvar" -q prog.asm && mv prog.hack ref.hack &&
      { echo 1111111111111111; tail -n +2 ref.hack; } >other.hack)
    # The compare files: the output of a clean run, and one that differs
    # in its last row.
    : >"$ref/prog.cmp"
    add_scripts "$ref"
    (cd "$ref" && sed 's/, compare-to prog.cmp//' prog.tst >first.tst &&
      "$tolvar" --test -q first.tst >/dev/null && mv prog.out prog.cmp &&
      rm first.tst && sed '$s/|/#/' prog.cmp >other.cmp)
    run_in "$ref" none 0 $args
    echo $? >"$ref/status"
    [ "$(cat "$ref/status")" -le 1 ] || echo "FAIL the clean run of tolvar $args failed"
    for point in $points; do
      count_dir=$(mktemp -d "$work/count.XXXXXX")
      cp "$source" "$count_dir/prog.asm"
      cp "$ref/ref.hack" "$ref/other.hack" "$ref"/*.tst "$ref"/*.cmp "$count_dir/"
      run_in "$count_dir" "$point" 0 $args
      calls=$(cat "$count_dir/count" 2>/dev/null || echo 0)
      for ((nth = 1; nth <= calls; nth++)); do
        echo "$ref $point $nth $source $args" >>"$jobs"
      done
      rm -rf "$count_dir"
    done
  done
done

total=$(wc -l <"$jobs")
xargs -P "$(nproc)" -L 1 bash -c 'check_run "$@"' _ <"$jobs" >"$work/findings"
sort "$work/findings" | head -n 100
failed=$(wc -l <"$work/findings")
echo "fault injection: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
