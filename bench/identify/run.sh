#!/usr/bin/env bash
# Lookups per second in known-software sources of ROWS file rows (default a
# million): an RDS version 3 database with its indexes and an RDS 2.x folder
# of the same rows, hits and misses, programs and archive members, side by
# side in one run with the digests of a 64 KB file; the 2.x folder's index
# build time and size (built afresh), then its reuse by the next open.
# Usage: [ROWS=1000000] [KEYS=100000] [BUILD=build] bench/identify/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
build=${BUILD:-build}
rows=${ROWS:-1000000}
keys=${KEYS:-100000}
work=${BENCH_DIR:-/tmp/talvikon-bench}/identify-$rows
mkdir -p "$work/out"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 4 --target identify_bench >/dev/null
driver=$PWD/$build/bench/identify/identify_bench

if [ ! -f "$work/.complete" ]; then
  start=$EPOCHREALTIME
  python3 "$here/make_sources.py" "$work" "$rows" "$keys"
  touch "$work/.complete"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "sources made in %.1f s\n", b - a}'

fi
ls -l "$work/rds.db" "$work/rds2/NSRLFile.txt" | awk '{printf "  %-40s %6.1f MB\n", $NF, $5 / 1e6}'

# Cold for the index build, warm page cache for the lookups.
cat "$work/rds.db" "$work"/rds2/* >/dev/null
echo "RDS version 3 database, $rows rows:"
"$driver" "$work/rds.db" "$work/keys.txt" "$work/out"
rm -f "$work"/out/talvikon-rds2-*
echo "RDS 2.x folder, $rows rows, index built:"
"$driver" "$work/rds2" "$work/keys.txt" "$work/out"
echo "RDS 2.x folder, the index reused:"
"$driver" "$work/rds2" "$work/keys.txt" "$work/out"
ls -l "$work"/out/talvikon-rds2-* | awk '{printf "  index %s: %.1f MB\n", $NF, $5 / 1e6}'
