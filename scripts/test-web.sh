#!/usr/bin/env bash
# Builds the browser build and the native one, and tests the first against
# the second: the module in Node on every source of the end-to-end cases,
# the error cases and the conformance programs beside the repository, the
# page's reading of lines and records and its worker's answer in Node, then
# the page in Debian's Chromium, headless, with screenshots left in
# build-web/screenshots.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" chromium
bash "$top/scripts/build-web.sh"
configure "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$(nproc)" --target tolvar
folders=("$top/tests/cases" "$top/tests/errors")
if have_shared_conformance; then
  folders+=("$shared_conformance")
else
  echo "module: the conformance programs skipped: $SHARED_CONFORMANCE_MISSING"
fi
node "$top/tests/web/module.mjs" "$top/build-web/tolvar.mjs" "$top/build/tolvar" "${folders[@]}"
node --test "$top/web/test/lines.test.mjs" "$top/web/test/reply.test.mjs"
# The page's large program is Pong.
if have_shared_conformance Pong.asm Pong.hack; then
  node "$top/web/test/page.mjs" "$top/build-web" "$shared_conformance/Pong.asm"
else
  echo "page: skipped: $SHARED_CONFORMANCE_MISSING"
fi
