#!/usr/bin/env bash
# Builds the browser build: Debian's Emscripten compiles the core into
# build-web/tolvar.mjs (an ES module with its WebAssembly inlined, for Node
# and for pages), and the page build-web/tolvar.html is put together from
# it, the page's own scripts and the editor component bundled from npm.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages emscripten node-acorn nodejs uthash-dev rapidjson-dev cmake make
# em++ runs its JavaScript optimizer with the Node on the PATH, which finds
# acorn only where Debian's node-acorn package puts it.
NODE_PATH=$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn/package.json$')")/..
export NODE_PATH
build="$top/build-web"
emcmake cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVAR_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tolvar_web
echo "module: $build/tolvar.mjs ($(du -k "$build/tolvar.mjs" | cut -f1) KiB)"
# The page's editor component and bundler, at the versions of the lock
# file. npm comes with a Node from outside Debian, and Debian's npm
# package conflicts with it, so it is installed only when missing.
command -v npm >/dev/null || install_packages npm
(cd "$top/web" && npm ci --no-audit --no-fund --loglevel=error)
node "$top/web/build.mjs" "$build"
