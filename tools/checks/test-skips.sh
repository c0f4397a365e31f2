#!/usr/bin/env bash
# Every test that cannot run here stops through tests/common/skip.h or
# tests/common/skip.sh, so that CI=true turns its skip into a failure: no
# GTEST_SKIP in a C++ file of tests/, fuzz/ or bench/ outside skip.h, and no
# bare `exit 77` in a shell script there outside skip.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
files() { find tests fuzz bench -type f | grep -E "$1" | grep -vxF "$2"; }
found=$(
  files '\.(cpp|h|hpp|c)$' tests/common/skip.h | xargs -r grep -nE 'GTEST_SKIP'
  files '\.sh$' tests/common/skip.sh | xargs -r grep -nE '\bexit 77\b'
) || true
if [ -n "$found" ]; then
  echo "skips that CI=true would not turn into failures (use SKIP_OR_FAIL, skip_or_fail):" >&2
  echo "$found" >&2
  exit 1
fi
