#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed binary:
# the manual page (rendering without warnings) and the copyright file are in
# place, --version answers, and the program refuses a bad drive map with its
# message and exit status 2.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/talvikon"
test -s "$prefix/share/man/man1/talvikon.1.gz"
test -s "$prefix/share/doc/talvikon/copyright"
man -l "$prefix/share/man/man1/talvikon.1.gz" 2>/dev/null | grep -q TALVIKON_DRIVES
# The manual page renders at 80 columns without a troff warning.
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/talvikon.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
"$prefix/bin/talvikon" --version | grep -qx 'talvikon [0-9.]*'
set +e
out=$(TALVIKON_DRIVES='C=/tmp,bogus' "$prefix/bin/talvikon" --batch --id X 2>&1 </dev/null)
status=$?
set -e
echo "$out"
[ "$status" -eq 2 ] || { echo "exit status $status, wanted 2"; exit 1; }
[ "$out" = "TALVIKON_DRIVES: bad entry \"C=/tmp,bogus\": unknown option 'bogus'" ] ||
  { echo "message: $out"; exit 1; }
