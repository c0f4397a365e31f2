#!/usr/bin/env bash
# Runs every benchmark under bench/ (never part of the tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for script in "$here"/*/run.sh "$here"/*_bench.sh; do
  [ -f "$script" ] || continue
  echo "== ${script#$here/}"
  bash "$script"
done
