# Sourced by the case runners: what a Windows build's line ends are, and
# the one figure of a run that changes from run to run.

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

# have_shared_conformance: whether the course's test scripts, with a
# program that passes each, lie beside the repository: in
# TOLVAR_SHARED_TST, which run_case.sh sets to ../shared/tst unless given.
have_shared_conformance() {
  [ -n "${TOLVAR_SHARED_TST:-}" ] && [ -f "$TOLVAR_SHARED_TST/Mult/Mult.tst" ]
}
