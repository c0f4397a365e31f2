#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed binary:
# the manual page is in place and the program refuses a bad drive map with
# its message and exit status 2 (the one run that needs no terminal).
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/talvikon"
test -s "$prefix/share/man/man1/talvikon.1"
man -l "$prefix/share/man/man1/talvikon.1" 2>/dev/null | grep -q TALVIKON_DRIVES
set +e
out=$(TALVIKON_DRIVES='C=relative/dir' "$prefix/bin/talvikon" 2>&1 </dev/null)
status=$?
set -e
echo "$out"
[ "$status" -eq 2 ] || { echo "exit status $status, wanted 2"; exit 1; }
echo "$out" | grep -q 'C=relative/dir'
