#!/usr/bin/env bash
# run_all.sh TOLVAR LABEL: runs every end-to-end case, source-error
# fixture and language-server transcript against TOLVAR (which may be a command with arguments, such as an
# emulator or valgrind and a binary), then prints one line
# "LABEL: N passed, N skipped, N failed" and fails if any case failed.
# TOLVAR_CRLF is passed on to the cases.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tolvar_command=$1
label=$2
passed=0 skipped=0
failed=()
run() {  # name command...
  local status=0
  "${@:2}" || status=$?
  case $status in
  0) passed=$((passed + 1)) ;;
  77) skipped=$((skipped + 1)) ;;
  *) failed+=("$1") ;;
  esac
}
for case_dir in "$here"/cases/*/; do
  run "e2e.$(basename "$case_dir")" \
    bash "$here/run_case.sh" "$tolvar_command" "$case_dir"
done
for fixture in "$here"/errors/*.asm; do
  run "error.$(basename "$fixture" .asm)" \
    bash "$here/run_error.sh" "$tolvar_command" "$fixture"
done
# The language server's transcripts, with the replay helper of a build of
# the tests (TOLVAR_LSP_HELPER) and FileCheck.
helper=${TOLVAR_LSP_HELPER:-$here/../build/tests/lsp_transcript}
filecheck=${FILECHECK:-/usr/lib/llvm-14/bin/FileCheck}
for transcript in "$here"/lsp/transcripts/*.txt; do
  run "lsp.$(basename "$transcript" .txt)" \
    bash "$here/lsp/run_transcript.sh" "$tolvar_command" "$helper" "$filecheck" "$transcript"
done
echo "$label: $passed passed, $skipped skipped, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { printf 'failed: %s\n' "${failed[@]}"; exit 1; }
