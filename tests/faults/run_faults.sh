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
#               not be written there), no object file and no map that
#               passes for complete (absent, empty, or the clean run's),
#               and the source untouched; when memory ran out, no listing
#               that passes for complete either, in its file or (with -lo)
#               on standard output, a file here.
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
  "--check=other.hack -q" "--warn --max-errors=0 --diagnostics=json")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only tolvar runs with the wrappers, not timeout. The control library
# goes first: its start-up arms the point before the wrappers see their
# first call.
faulty() {  # point nth count-file args...
  timeout 30 env FAULT_POINT="$1" FAULT_NTH="$2" FAULT_COUNT_FILE="$3" \
    LD_PRELOAD="$fail_nth $posix_preload" "$tolvar" "${@:4}"
}

# A run's results, comparable across runs: the clock is masked.
run_in() {  # dir point nth args...
  local dir=$1
  (cd "$dir" && faulty "$2" "$3" "$dir/count" "${@:4}" prog.asm \
    >"$dir/stdout" 2>"$dir/stderr" </dev/null)
  local status=$?
  mask_elapsed "$dir/stdout"
  return $status
}

same() { cmp -s "$1" "$2" || { [ ! -e "$1" ] && [ ! -e "$2" ]; }; }

# Checks one run against the clean run in $ref; prints a finding or nothing.
check_run() {  # ref point nth source args...
  local ref=$1 point=$2 nth=$3 source=$4 dir status
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp "$source" "$dir/prog.asm"
  cp "$ref/ref.hack" "$ref/other.hack" "$dir/"
  run_in "$dir" "$point" "$nth" "${@:5}"
  status=$?
  local finding="" lines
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
    local unsaid=0 memory=0
    [[ $point == libc/* ]] && unsaid=1 memory=1
    [[ " ${*:5} " == *" --diagnostics=json "* && $point == posix/stdio/* ]] && unsaid=1
    # A listing cut by a failed write says so in its message; one cut
    # when memory ran out would have nothing to say it.
    local listing_out=""
    [[ " ${*:5} " == *" -lo "* ]] && listing_out=stdout
    if [ "$lines" != 1 ] && ! { [ "$lines" = 0 ] && [ $unsaid = 1 ]; }; then
      finding="$lines lines on standard error: $(head -c 300 "$dir/stderr")"
    elif [ -s "$dir/prog.hack" ] && ! cmp -s "$dir/prog.hack" "$ref/prog.hack"; then
      finding="a partial object file was left"
    elif [ -s "$dir/prog.json" ] && ! cmp -s "$dir/prog.json" "$ref/prog.json"; then
      finding="a partial map was left"
    elif [ $memory = 1 ] && [ -s "$dir/prog.lst" ] && ! cmp -s "$dir/prog.lst" "$ref/prog.lst"; then
      finding="memory ran out and a partial listing was left"
    elif [ $memory = 1 ] && [ -n "$listing_out" ] && [ -s "$dir/stdout" ] &&
      ! cmp -s "$dir/stdout" "$ref/stdout"; then
      finding="memory ran out and a partial listing was left on standard output"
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
export -f check_run run_in faulty same mask_elapsed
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
    run_in "$ref" none 0 $args
    echo $? >"$ref/status"
    [ "$(cat "$ref/status")" -le 1 ] || echo "FAIL the clean run of tolvar $args failed"
    for point in $points; do
      count_dir=$(mktemp -d "$work/count.XXXXXX")
      cp "$source" "$count_dir/prog.asm"
      cp "$ref/ref.hack" "$ref/other.hack" "$count_dir/"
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
