#!/usr/bin/env bash
# Installs, through apt-get, whichever of the packages named on the command
# line (or the build's own, by default) are missing; uses sudo when not root.
set -eu
source "$(dirname "$0")/lib.sh"
if [ $# -gt 0 ]; then
  install_packages "$@"
else
  install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
fi
