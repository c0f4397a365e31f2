#!/usr/bin/env bash
# The cost of where the listing goes: one small batch audit (a single
# diskette image, as in a series of single-image audits) writing its listing
# and CSV into a directory of FILES files (default 10,000) and, side by
# side in the same rounds, into an empty one. Each run is timed whole, from
# exec to exit; the medians of RUNS rounds (default 21) and their ratio are
# printed, the goal being at most 1.1. A third line times the same run with
# no --output, its listing the offered TALVIKON.TK! in the full directory
# (a DOS name, looked up through the directory's DOS view). With
# TALVIKON_BASE set to another build, that build is timed in the same rounds.
# Usage: [RUNS=21] [TALVIKON_BASE=other/talvikon] bench/output_dir/run.sh [FILES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=${TALVIKON:-$top/build/talvikon}
base=${TALVIKON_BASE:-}
work=${BENCH_WORK:-/tmp/talvikon-bench}
files=${1:-10000}
# shellcheck source=../lib.sh
. "$here/../lib.sh"
full="$work/outdir-$files" empty="$work/outdir-empty" disk="$work/outdir-disk.img"
# shellcheck source=../../tests/common/fixture_env.sh
. "$here/../../tests/common/fixture_env.sh"
if [ ! -f "$full/f$files" ]; then
  rm -rf "$full" && mkdir -p "$full"
  (cd "$full" && seq -f 'f%g' "$files" | xargs touch)
fi
if [ ! -f "$disk" ]; then
  printf 'MZ program' >"$work/outdir-P.EXE"
  mformat -i "$disk" -C -f 1440 -v DISK ::
  mcopy -i "$disk" "$work/outdir-P.EXE" ::/SETUP.EXE
fi
rm -rf "$empty" && mkdir -p "$empty"

# The seconds a command takes, to the tenth of a millisecond.
timed() {
  local t0 t1
  t0=$(seconds)
  "$@" >/dev/null 2>&1
  t1=$(seconds)
  elapsed "$t0" "$t1" 4
}

# One audit of the diskette by BINARY into DIR (--output given, or "" for
# the offered name in DIR as the current directory).
audit() {
  local binary=$1 dir=$2 given=$3
  if [ -n "$given" ]; then
    timed "$binary" --batch --drive A --display N --id BENCH --output "$dir/AUDIT.TK!" \
      --csv "$dir/audit.csv" --overwrite "$disk"
  else
    (cd "$dir" && timed "$binary" --batch --drive A --display N --id BENCH --overwrite "$disk")
  fi
}

declare -A times
for round in $(seq "${RUNS:-21}"); do
  for build in new ${base:+base}; do
    b=$binary
    [ "$build" = base ] && b=$base
    times[$build-full]+="$(audit "$b" "$full" 1) "
    times[$build-empty]+="$(audit "$b" "$empty" 1) "
    times[$build-default]+="$(audit "$b" "$full" "") "
  done
done
for build in new ${base:+base}; do
  # shellcheck disable=SC2086
  f=$(median ${times[$build-full]}) e=$(median ${times[$build-empty]}) \
    d=$(median ${times[$build-default]})
  name=$binary
  [ "$build" = base ] && name=$base
  printf '%s: --output into %d files %.1f ms, into an empty directory %.1f ms: ratio %s\n' \
    "$name" "$files" "$(python3 -c "print($f*1000)")" "$(python3 -c "print($e*1000)")" \
    "$(ratio "$f" "$e")"
  printf '%s: the offered name in the %d-file directory %.1f ms: ratio %s to the empty one\n' \
    "$name" "$files" "$(python3 -c "print($d*1000)")" "$(ratio "$d" "$e")"
done
