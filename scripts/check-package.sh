#!/usr/bin/env bash
# Builds the Debian package and checks it: its file list, its dependencies,
# that lintian finds no error in it, that its changelog is of its version,
# that the installed tolvar runs, and that the man page renders without a
# warning. Also installs with DESTDIR and a prefix, as `cmake --install`
# does for an install from source.
set -eu
source "$(dirname "$0")/lib.sh"
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" dpkg-dev man-db groff-base lintian
build="$top/build"
configure "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target tolvar
(cd "$build" && cpack -G DEB >/dev/null)
# The package is named after the version that CMake holds.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/tolvar_${version}_amd64.deb"
dpkg-deb --field "$deb" Package Version Maintainer Depends
dpkg-deb --contents "$deb"
# Errors fail the check; warnings and notes are shown. That lintian runs
# as root is no matter of the package's.
lint=0
lintian --fail-on error "$deb" >"$build/lintian.txt" 2>&1 || lint=$?
grep -v '^running with root privileges' "$build/lintian.txt" || true
[ $lint = 0 ] || { echo "lintian: the package has errors"; exit 1; }

make_scratch
dpkg-deb -x "$deb" "$scratch/root"
changed=$(zcat "$scratch/root/usr/share/doc/tolvar/changelog.gz" | sed -n '1s/^tolvar (\([^)]*\)).*/\1/p')
[ "$changed" = "$version" ] ||
  { echo "package/changelog's last entry is for $changed, not $version"; exit 1; }
cp "$top/examples/sum.asm" "$scratch/"
"$scratch/root/usr/bin/tolvar" -q "$scratch/sum.asm"
warnings=$(MANWIDTH=80 man --warnings -l "$scratch/root/usr/share/man/man1/tolvar.1.gz" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man page warnings:"
  echo "$warnings"
  exit 1
fi

DESTDIR="$scratch/staged" cmake --install "$build" --prefix /opt/tolvar >/dev/null
for f in /opt/tolvar/bin/tolvar /opt/tolvar/share/man/man1/tolvar.1.gz \
  /opt/tolvar/share/doc/tolvar/copyright; do
  [ -f "$scratch/staged$f" ] || { echo "not installed: $f"; exit 1; }
done
echo "package and install: ok ($(wc -l <"$scratch/sum.hack") instructions from the installed tolvar)"
