#!/usr/bin/env bash
# Fails when a function of the given sources has a body of more than 60
# lines (clang-tidy's readability-function-size), naming each one.
# Usage: check_function_size.sh BUILD_DIR SOURCE...
#   BUILD_DIR holds compile_commands.json (CMAKE_EXPORT_COMPILE_COMMANDS).
# Without clang-tidy it is skipped (status 77), or fails under CI=true.
set -euo pipefail
. "$(dirname "$0")/../tests/common/skip.sh"
build=$1
shift
tidy=$(command -v clang-tidy || true)
[ -n "$tidy" ] || skip_or_fail "clang-tidy is not installed (Debian package clang-tidy)"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "$build/compile_commands.json is missing" >&2
  exit 2
fi
config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 60}]}'
# Four at a time: the machine is shared. Functions of the program's own
# headers count too.
report=$(printf '%s\n' "$@" | xargs -P 4 -n 8 "$tidy" -p "$build" --quiet \
  --header-filter='/src/' --checks='-*,readability-function-size' --config="$config" \
  2>&1 || true)
faults=$(printf '%s\n' "$report" | grep -E 'warning: function|note: [0-9]+ lines|error:' |
  awk '!seen[$0]++' || true)
if [ -n "$faults" ]; then
  printf '%s\n' "$faults" >&2
  exit 1
fi
