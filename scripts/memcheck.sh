#!/usr/bin/env bash
# Runs every end-to-end case and source-error fixture with the release
# build under valgrind's memcheck: any invalid read or write or use of an
# uninitialised value fails the case (status 125). Memory still held at
# exit is not reported: tolvar frees nothing on its way out, by design.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" valgrind
configure "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$(nproc)" --target tolvar lsp_transcript
make_scratch
logs=$scratch
export TOLVAR_MEMCHECK=1  # for the cases that valgrind itself would disturb
memcheck="valgrind -q --error-exitcode=125 --leak-check=no --log-file=$logs/%p.log $top/build/tolvar"
status=0
bash "$top/tests/run_all.sh" "$memcheck" "under memcheck" || status=$?
# valgrind writes its findings to the logs, and an empty log means none.
find "$logs" -type f -size +0 -exec cat {} +
if [ $status != 0 ] || [ -n "$(find "$logs" -type f -size +0)" ]; then
  echo "memcheck failed"
  exit 1
fi
echo "memcheck: no errors"
