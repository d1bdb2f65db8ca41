#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, its dependencies,
# that the installed tolvar runs, and that the man page renders without a
# warning. Also installs with DESTDIR and a prefix, as `cmake --install`
# does for an install from source.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh" cmake make g++ uthash-dev rapidjson-dev libgtest-dev \
  dpkg-dev man-db groff-base
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target tolvar
(cd "$build" && cpack -G DEB >/dev/null)
# The package is named after the version that CMake holds.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/tolvar_${version}_amd64.deb"
dpkg-deb --field "$deb" Package Version Maintainer Depends
dpkg-deb --contents "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
cp "$top/examples/sum.asm" "$work/"
"$work/root/usr/bin/tolvar" -q "$work/sum.asm"
warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/tolvar.1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man page warnings:"
  echo "$warnings"
  exit 1
fi

DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/tolvar >/dev/null
for f in /opt/tolvar/bin/tolvar /opt/tolvar/share/man/man1/tolvar.1; do
  [ -f "$work/staged$f" ] || { echo "not installed: $f"; exit 1; }
done
echo "package and install: ok ($(wc -l <"$work/sum.hack") instructions from the installed tolvar)"
