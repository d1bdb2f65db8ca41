#!/usr/bin/env bash
# Builds the browser build and the native one, and tests the first against
# the second: the module in Node on every source of the end-to-end cases,
# the error cases and the conformance programs beside the repository (its
# texts, and its steps of the assembly against the object code), its
# test scripts and machine on the course's scripts and the cases, the
# page's reading of lines and records and its worker's answer in Node, then
# the page, its Run tab and its Steps tab in Debian's Chromium, headless,
# with screenshots left in build-web/screenshots.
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
# The steps of the assembly, against the command line's object code.
node "$top/tests/web/steps.mjs" "$top/build-web/tolvar.mjs" "$top/build/tolvar" "${folders[@]}"
# The machine and the test scripts, against --test; a folder that is not
# there is skipped with its reason.
node "$top/tests/web/script.mjs" "$top/build-web/tolvar.mjs" "$top/build/tolvar" \
  "$top/../shared/tst" "$top/tests/cases" "$shared_conformance"
node --test "$top/web/test/lines.test.mjs" "$top/web/test/reply.test.mjs"
# The page's large program is Pong; the Run tab's screen is Fill's.
if have_shared_conformance Pong.asm Pong.hack Fill-kingnak.asm; then
  node "$top/web/test/page.mjs" "$top/build-web" "$shared_conformance/Pong.asm"
  node "$top/web/test/run.mjs" "$top/build-web" "$shared_conformance/Fill-kingnak.asm" "$top/../shared/tst"
  node "$top/web/test/steps.mjs" "$top/build-web" "$shared_conformance/Pong.asm"
else
  echo "page: skipped: $SHARED_CONFORMANCE_MISSING"
fi
