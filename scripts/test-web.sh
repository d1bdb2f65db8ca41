#!/usr/bin/env bash
# Builds the browser build and the native one, and tests the first against
# the second: the module in Node on every source of the end-to-end cases,
# the error cases and the conformance programs beside the repository, its
# test scripts and machine on the course's scripts and the cases, the
# page's reading of lines and records and its worker's answer in Node, then
# the page and its Run tab in Debian's Chromium, headless, with screenshots
# left in build-web/screenshots.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" chromium
bash "$top/scripts/build-web.sh"
configure "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$(nproc)" --target tolvar
conformance="$top/../shared/conformance"
node "$top/tests/web/module.mjs" "$top/build-web/tolvar.mjs" "$top/build/tolvar" \
  "$top/tests/cases" "$top/tests/errors" "$conformance"
node "$top/tests/web/script.mjs" "$top/build-web/tolvar.mjs" "$top/build/tolvar" \
  "$top/../shared/tst" "$top/tests/cases" "$conformance"
node --test "$top/web/test/lines.test.mjs" "$top/web/test/reply.test.mjs"
node "$top/web/test/page.mjs" "$top/build-web" "$conformance/Pong.asm"
node "$top/web/test/run.mjs" "$top/build-web" "$conformance/Fill-kingnak.asm" "$top/../shared/tst"
