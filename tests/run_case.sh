#!/usr/bin/env bash
# run_case.sh TOLVAR CASE: runs one end-to-end case in a scratch folder and
# compares standard output, standard error, the exit status and every file
# left behind with the case's expectations, byte for byte.
#
# A case folder holds:
#   cmd       shell lines run in the scratch folder; `tolvar` runs the binary
#   in/       files copied into the scratch folder first (optional)
#   out/      files the run must leave besides in/, or in place of them
#   stdout, stderr, status   expected; missing means empty, empty, 0
# "Elapsed time N ms" is masked, since the clock differs from run to run.
# Commands that read a file tolvar wrote use `written FILE`.
# A case that cannot be checked here calls `skip REASON`: the reason is
# printed and the status is 77, which ctest reports as skipped.
#
# TOLVAR may be a command with arguments (an emulator and a binary).
# With TOLVAR_CRLF=1 every line tolvar writes, to a file or to standard
# output or error, must end in CR LF, as a Windows build writes them; the
# expectations are the same texts with that line end. A case whose result
# differs on Windows for a reason of the platform's own holds a windows/
# folder: its stdout, stderr or status take the place of the case's, and
# its file "why" says what differs and why.
set -u
source "$(dirname "$0")/lib.sh"
tolvar_command=$1
case_dir=$(cd "$2" && pwd)
# Real programs kept beside the repository, for the cases that read one.
TOLVAR_CONFORMANCE=${TOLVAR_CONFORMANCE:-$(cd "$(dirname "$0")/.." && pwd)/../shared/conformance}
export TOLVAR_CONFORMANCE
# The course's test scripts beside it, for the cases that run them.
TOLVAR_SHARED_TST=${TOLVAR_SHARED_TST:-$(cd "$(dirname "$0")/.." && pwd)/../shared/tst}
export TOLVAR_SHARED_TST
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/expected"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/run/"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/expected/"

windows=0
[ "${TOLVAR_CRLF:-0}" = 1 ] && windows=1
# The expectation of one kind (stdout, stderr, status), from windows/ when
# the platform changes it.
expected() {
  if [ "$windows" = 1 ] && [ -f "$case_dir/windows/$1" ]; then
    cat "$case_dir/windows/$1"
  elif [ -f "$case_dir/$1" ]; then
    cat "$case_dir/$1"
  fi
}
if [ "$windows" = 1 ] && [ -f "$case_dir/windows/why" ]; then
  echo "differs on Windows: $(cat "$case_dir/windows/why")"
fi

if [ -d "$case_dir/out" ]; then
  (cd "$case_dir/out" && find . -type f) | while read -r f; do
    mkdir -p "$(dirname "$work/expected/$f")"
    to_crlf <"$case_dir/out/$f" >"$work/expected/$f"
  done
fi

(
  cd "$work/run" || exit 99
  # On Windows the CR LF line ends are checked here, then taken off, so
  # that the case's own commands see the lines as on Linux.
  checked_crlf() { from_crlf "$1" "$2" 2>>"$work/crlf-errors"; }
  # A file tolvar wrote, as the case's commands read it.
  written() { checked_crlf "$1" "$1 has a line without CR LF"; }
  skip() {
    echo "$*" >"$work/skipped"
    exit 77
  }
  tolvar() {
    if [ "$windows" = 0 ]; then
      $tolvar_command "$@"
      return
    fi
    local status
    $tolvar_command "$@" >"$work/out.raw" 2>"$work/err.raw"
    status=$?
    checked_crlf "$work/out.raw" "standard output has a line without CR LF"
    checked_crlf "$work/err.raw" "standard error has a line without CR LF" >&2
    return $status
  }
  source "$case_dir/cmd"
) >"$work/stdout" 2>"$work/stderr" </dev/null
echo $? >"$work/status"
if [ -f "$work/skipped" ]; then
  echo "skipped $(basename "$case_dir"): $(cat "$work/skipped")"
  exit 77
fi

failed=0
check() {  # name actual expected
  if ! cmp -s "$2" "$3"; then
    echo "--- $1 differs (expected, actual):"
    diff <(od -c "$3" | head -40) <(od -c "$2" | head -40) | head -40
    failed=1
  fi
}
mask_elapsed "$work/stdout"
expected stdout >"$work/expected.stdout"
expected stderr >"$work/expected.stderr"
expected status >"$work/expected.status"
[ -s "$work/expected.status" ] || echo 0 >"$work/expected.status"
check stdout "$work/stdout" "$work/expected.stdout"
check stderr "$work/stderr" "$work/expected.stderr"
check status "$work/status" "$work/expected.status"
if [ -s "$work/crlf-errors" ]; then
  sort -u "$work/crlf-errors"
  failed=1
fi

list_files() { (cd "$1" && find . -type f | sort); }
if [ "$(list_files "$work/run")" != "$(list_files "$work/expected")" ]; then
  echo "--- files differ (expected, actual):"
  diff <(list_files "$work/expected") <(list_files "$work/run")
  failed=1
else
  while read -r f; do
    check "$f" "$work/run/$f" "$work/expected/$f"
  done < <(list_files "$work/expected")
fi
[ "$failed" = 0 ] && echo "ok $(basename "$case_dir")"
exit "$failed"
