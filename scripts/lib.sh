# Sourced by the scripts: where the project is, what it needs from Debian,
# how a build folder is configured, a scratch folder that goes away, and
# whether the conformance programs kept beside the repository are there.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Real programs kept beside the repository; a clone elsewhere has none,
# and what reads them is skipped with this reason.
shared_conformance="$top/../shared/conformance"
SHARED_CONFORMANCE_MISSING="no conformance programs beside the repository (../shared/conformance)"

# have_shared_conformance [FILE...]: whether the conformance folder is
# there, with each file named.
have_shared_conformance() {
  [ -d "$shared_conformance" ] || return 1
  local file
  for file in "$@"; do
    [ -e "$shared_conformance/$file" ] || return 1
  done
}

# What every build needs, and what the test suite adds.
BUILD_PACKAGES=(cmake make g++ uthash-dev rapidjson-dev)
TEST_PACKAGES=(libgtest-dev time llvm-14-tools)

# Installs, through apt-get, whichever of the packages are missing; uses
# sudo when not root.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# configure DIR [CMAKE FLAGS...]: a build folder for the project.
configure() {
  cmake -S "$top" -B "$1" "${@:2}" >/dev/null
}

# Whether the conformance programs kept beside the repository are there:
# what reads them skips without them, and says so.
# Sets scratch to a new folder, removed when the script ends.
make_scratch() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
}
