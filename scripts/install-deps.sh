#!/usr/bin/env bash
# Installs, through apt-get, whichever of the packages named on the command
# line (or the build's own, by default) are missing; uses sudo when not root.
set -eu
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(cmake make g++ uthash-dev rapidjson-dev libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
