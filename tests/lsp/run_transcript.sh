#!/usr/bin/env bash
# run_transcript.sh TOLVAR HELPER FILECHECK TRANSCRIPT: replays the
# transcript's messages through `TOLVAR --lsp` and checks the replies with
# FileCheck against the transcript's own CHECK lines (clangd's lit tests
# are the model). "# EXIT: N" sets the status the server must end with (0
# by default); each "# STDERR: text" must appear on its standard error.
# TOLVAR may be a command with arguments (an emulator and a binary).
set -u
tolvar_command=$1 helper=$2 filecheck=$3 transcript=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected_exit=$(sed -n 's/^# EXIT: //p' "$transcript")
"$helper" frame "$transcript" >"$work/input" || exit 1
$tolvar_command --lsp <"$work/input" >"$work/output" 2>"$work/stderr"
status=$?
failed=0
if [ "$status" != "${expected_exit:-0}" ]; then
  echo "the server ended with $status, not ${expected_exit:-0}"
  failed=1
fi
"$helper" unframe <"$work/output" >"$work/replies" || failed=1
"$filecheck" --input-file="$work/replies" "$transcript" || {
  echo "--- replies:"; head -c 4000 "$work/replies"; failed=1; }
while IFS= read -r text; do
  grep -qF -- "$text" "$work/stderr" || { echo "not on standard error: $text"; failed=1; }
done < <(sed -n 's/^# STDERR: //p' "$transcript")
[ "$failed" = 0 ] && echo "ok $(basename "$transcript")"
exit "$failed"
