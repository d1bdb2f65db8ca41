#!/usr/bin/env bash
# run_error.sh TOLVAR FIXTURE: assembles a source that must fail. The
# fixture's "// expect-error: TEXT" comment is the one line expected on
# standard error; the status must be 255 and no object file may be left.
set -u
source "$(dirname "$0")/lib.sh"
tolvar_command=$1
fixture=$2
name=$(basename "$fixture" .asm)
expected=$(sed -n 's|.*// expect-error: ||p' "$fixture")
[ -n "$expected" ] || { echo "$fixture has no expect-error comment"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$fixture" "$work/$name.asm"
cd "$work" || exit 1
$tolvar_command "$name.asm" >stdout 2>stderr </dev/null
status=$?
failed=0
[ "$status" = 255 ] || { echo "status $status, expected 255"; failed=1; }
printf '%s\n' "$expected" >want
# A Windows build ends its lines in CR LF; the text before them must match.
from_crlf stderr "stderr has a line without CR LF" >got 2>>crlf-errors
cmp -s got want || { echo "stderr: $(cat got)"; echo "wanted: $expected"; failed=1; }
printf 'Assembling %s.asm to %s.hack\n' "$name" "$name" >want
from_crlf stdout "stdout has a line without CR LF" >got 2>>crlf-errors
cmp -s got want || { echo "stdout: $(cat got)"; failed=1; }
[ -s crlf-errors ] && { cat crlf-errors; failed=1; }
[ -e "$name.hack" ] && { echo "$name.hack was written"; failed=1; }
[ "$failed" = 0 ] && echo "ok $name"
exit "$failed"
