#!/usr/bin/env bash
# Fails when a C++ source or header of the project is not formatted as
# .clang-format says (clang-format 14).
set -eu
source "$(dirname "$0")/lib.sh"
install_packages clang-format-14
cd "$top"
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "format: $(git ls-files '*.cc' '*.h' | wc -l) files as .clang-format says"
