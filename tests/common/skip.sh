# shellcheck shell=bash
# How a shell test stops when it cannot run here, sourced by the tests,
# fuzz/ and the Makefile's checks; tests/common/skip.h says why CI=true turns
# a skip into a failure.
#   skip_or_fail REASON  ends the test: skipped (status 77, the tests'
#                        SKIP_RETURN_CODE), or failed under CI=true
#   warn_or_fail REASON  a part left out: a warning, or under CI=true a failure

skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "cannot run here, and CI=true: $*" >&2
    exit 1
  fi
  echo "skipped: $*"
  exit 77
}

warn_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "cannot run here, and CI=true: $*" >&2
    exit 1
  fi
  echo "left out: $*" >&2
}
