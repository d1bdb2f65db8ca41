#!/usr/bin/env bash
# The language server in the editors people use: Debian's Neovim, run
# headless, drives `tolvar --lsp` through its own client (see
# tests/editors/neovim.lua); the VS Code extension in editors/vscode gets
# its grammar tested on a few sources (vscode-tmgrammar-test) and is
# packaged as a .vsix (@vscode/vsce), both installed from npm here.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" neovim unzip
configure "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$(nproc)" --target tolvar
bash "$top/tests/editors/neovim.sh" "$top/build/tolvar"

cd "$top/editors/vscode"
npm ci --no-audit --no-fund --loglevel=error
npm test
npm run package --silent
for file in extension/extension.js extension/package.json \
    extension/syntaxes/hack-asm.tmLanguage.json \
    extension/language-configuration.json \
    extension/node_modules/vscode-languageclient/package.json; do
  unzip -l tolvar-hack.vsix | grep -q " $file\$" || { echo "not packaged: $file"; exit 1; }
done
echo "vscode extension: packaged as $(du -k tolvar-hack.vsix | cut -f1) KiB, grammar tests passed"
