#!/usr/bin/env bash
# The skip helpers under CI=true and without it: skip.h's macros on the
# stand-in tests of skip_probe.cpp, built as a test of a build without the
# container libraries (PROBE_0) and of one that asked for them (PROBE_1), and
# skip.sh's functions.
# Usage: skip_test.sh PROBE_0 PROBE_1
set -uo pipefail
probe=("$1" "$2")
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CI ASKED TEST STATUS VERDICT LINE: the probe's test run with CI set to
# CI ("-" for unset) exits with STATUS, gtest's verdict on it is VERDICT
# (SKIPPED, FAILED or OK) and LINE is one of its output lines.
expect() {
  local ci=$1 asked=$2 test=$3 status=$4 verdict=$5 line=$6 out got
  local env=(env -u CI)
  [ "$ci" = - ] || env=(env "CI=$ci")
  out=$("${env[@]}" "${probe[$asked]}" --gtest_filter="Probe.$test" 2>&1)
  got=$?
  local what="CI=$ci, containers asked $asked, $test"
  [ "$got" -eq "$status" ] || fail "$what: exit status $got, wanted $status"
  grep -q "^\[ *$verdict *\] Probe\.$test " <<<"$out" || fail "$what: not $verdict: $out"
  grep -qxF -- "$line" <<<"$out" || fail "$what: no line '$line' in: $out"
  ! grep -q "went on after the skip" <<<"$out" || fail "$what: went on after the skip"
}

ci_fails="cannot run here, and CI=true:"
expect - 1 ToolMissing 0 SKIPPED "probe-tool is not installed"
expect false 1 ToolMissing 0 SKIPPED "probe-tool is not installed"
expect "" 1 ToolMissing 0 SKIPPED "probe-tool is not installed"
expect true 1 ToolMissing 1 FAILED "$ci_fails probe-tool is not installed"
expect - 1 LibraryMissing 0 SKIPPED "built without libprobe"
expect true 1 LibraryMissing 1 FAILED "$ci_fails built without libprobe"
expect - 0 LibraryMissing 0 SKIPPED "built without libprobe (no containers)"
expect true 0 LibraryMissing 0 SKIPPED "built without libprobe (no containers)"
expect - 1 PartLeftOut 0 OK "left out: probe part"
expect true 1 PartLeftOut 1 FAILED "$ci_fails probe part"
# The rest of a test runs on after a part left out, also when that fails.
expect - 1 PartLeftOut 0 OK "the rest ran"
expect true 1 PartLeftOut 1 FAILED "the rest ran"

# shell CI FUNCTION STATUS LINE: skip.sh's FUNCTION with CI set to CI ("-":
# unset) ends the script with STATUS, LINE among its output lines; the script
# goes on ("went on") only after a warning.
shell() {
  local ci=$1 function=$2 status=$3 line=$4 out got
  local env=(env -u CI)
  [ "$ci" = - ] || env=(env "CI=$ci")
  out=$("${env[@]}" bash -c '. "$1"; '"$function"' "probe tool missing"; echo went on' \
    _ "$here/skip.sh" 2>&1)
  got=$?
  local what="CI=$ci, $function"
  [ "$got" -eq "$status" ] || fail "$what: exit status $got, wanted $status"
  grep -qxF -- "$line" <<<"$out" || fail "$what: no line '$line' in: $out"
  if [ "$status" -eq 0 ]; then
    grep -qx "went on" <<<"$out" || fail "$what: stopped"
  else
    ! grep -qx "went on" <<<"$out" || fail "$what: went on"
  fi
}
shell - skip_or_fail 77 "skipped: probe tool missing"
shell false skip_or_fail 77 "skipped: probe tool missing"
shell true skip_or_fail 1 "$ci_fails probe tool missing"
shell - warn_or_fail 0 "left out: probe tool missing"
shell true warn_or_fail 1 "$ci_fails probe tool missing"

[ "$failures" -eq 0 ] || exit 1
echo "skip helpers: every case as wanted"
