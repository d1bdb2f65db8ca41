#!/usr/bin/env bash
# neovim.sh TOLVAR: runs neovim.lua in a headless Neovim (Debian's neovim)
# on a program written here, against TOLVAR's language server.
set -u
tolvar=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cat >prog.asm <<'PROGRAM'
(LOOP)
    @i
    @LOPP
    0;JMP
    @LOOP
    @screen
    D=m+1
PROGRAM
export HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work
TOLVAR=$tolvar timeout 60 nvim --headless -u NONE -i NONE -n \
  -c "luafile $here/neovim.lua" prog.asm 2>&1
