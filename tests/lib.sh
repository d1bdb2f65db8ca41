# Sourced by the case runners: what a Windows build's line ends are, the
# one figure of a run that changes from run to run, and whether the
# conformance programs kept beside the repository are there.

# Real programs kept beside the repository (../shared/conformance), for
# the cases that read one; a clone elsewhere has none.
TOLVAR_CONFORMANCE=${TOLVAR_CONFORMANCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/../shared/conformance}
export TOLVAR_CONFORMANCE
SHARED_CONFORMANCE_MISSING="no conformance programs beside the repository (../shared/conformance)"
# The course's test scripts, each with a program that passes it.
TOLVAR_SHARED_TST=${TOLVAR_SHARED_TST:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/../shared/tst}
export TOLVAR_SHARED_TST
SHARED_TST_MISSING="no course test scripts beside the repository (../shared/tst)"

# have_shared_conformance [PROGRAM...]: whether the conformance folder is
# there, with each program named. A case that reads them skips without:
#   have_shared_conformance Pong.asm || skip "$SHARED_CONFORMANCE_MISSING"
have_shared_conformance() {
  [ -d "$TOLVAR_CONFORMANCE" ] || return 1
  local program
  for program in "$@"; do
    [ -f "$TOLVAR_CONFORMANCE/$program" ] || return 1
  done
}

# have_shared_test_scripts: whether the course's test scripts are there.
have_shared_test_scripts() {
  [ -f "$TOLVAR_SHARED_TST/Mult/Mult.tst" ]
}

# to_crlf: standard input with each line ended in CR LF, as a Windows
# build writes its lines, when TOLVAR_CRLF=1; unchanged otherwise.
to_crlf() {
  if [ "${TOLVAR_CRLF:-0}" = 1 ]; then sed 's/$/\r/'; else cat; fi
}

# from_crlf FILE COMPLAINT: the file with its lines as on Linux. When
# TOLVAR_CRLF=1 every line must end in CR LF; COMPLAINT goes to standard
# error for a file where one does not.
from_crlf() {
  if [ "${TOLVAR_CRLF:-0}" != 1 ]; then
    cat "$1"
    return
  fi
  LC_ALL=C grep -q -v $'\r$' "$1" && echo "$2" >&2
  sed 's/\r$//' "$1"
}

# mask_elapsed FILE: the statistics' clock, which differs from run to run,
# masked in place.
mask_elapsed() {
  sed -i 's/^Elapsed time [0-9.]* ms/Elapsed time X ms/' "$1"
}

