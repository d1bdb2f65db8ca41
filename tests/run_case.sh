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
#
# TOLVAR may be a command with arguments (an emulator and a binary).
# With TOLVAR_CRLF=1, lines of standard output and of written files are
# expected to end in CR LF, as a Windows build writes them.
set -u
tolvar_command=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/expected"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/run/"
[ -d "$case_dir/in" ] && cp -a "$case_dir/in/." "$work/expected/"

crlf() { if [ "${TOLVAR_CRLF:-0}" = 1 ]; then sed 's/$/\r/'; else cat; fi; }
expect_text() { if [ -f "$1" ]; then crlf <"$1"; fi; }

if [ -d "$case_dir/out" ]; then
  (cd "$case_dir/out" && find . -type f) | while read -r f; do
    mkdir -p "$(dirname "$work/expected/$f")"
    crlf <"$case_dir/out/$f" >"$work/expected/$f"
  done
fi

(
  cd "$work/run" || exit 99
  tolvar() { $tolvar_command "$@"; }
  source "$case_dir/cmd"
) >"$work/stdout" 2>"$work/stderr" </dev/null
echo $? >"$work/status"

failed=0
check() {  # name actual expected
  if ! cmp -s "$2" "$3"; then
    echo "--- $1 differs (expected, actual):"
    diff <(od -c "$3" | head -40) <(od -c "$2" | head -40) | head -40
    failed=1
  fi
}
sed -i 's/^Elapsed time [0-9.]* ms/Elapsed time X ms/' "$work/stdout"
check stdout "$work/stdout" <(expect_text "$case_dir/stdout")
check stderr "$work/stderr" <(expect_text "$case_dir/stderr" | tr -d '\r')
check status "$work/status" <(cat "$case_dir/status" 2>/dev/null || echo 0)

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
