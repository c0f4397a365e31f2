#!/usr/bin/env bash
# A diskette series of COUNT images (default 1,000 360K diskettes, a few
# program files and a ZIP each) audited in display mode N in one batch run
# (--batch --drive A, with its CSV) and, side by side, through a terminal,
# where every image is one key press; reports each run's time and the time
# per image, and the batch run's peak memory.
# Usage: [RUNS=3] bench/images/series.sh [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=${TALVIKON:-$top/build/talvikon}
work=${BENCH_WORK:-/tmp/talvikon-bench}
count=${1:-1000}
disks="$work/series-$count"
# shellcheck source=../../tests/common/fixture_env.sh
. "$here/../../tests/common/fixture_env.sh"
if [ ! -f "$disks/d$(printf %04d "$count").img" ]; then
  rm -rf "$disks" && mkdir -p "$disks/in"
  printf 'MZ program' >"$disks/in/P.EXE" && printf 'text' >"$disks/in/README.TXT"
  (cd "$disks/in" && zip -qX ../tools.zip P.EXE README.TXT)
  for n in $(seq -f %04g "$count"); do
    mformat -i "$disks/d$n.img" -C -f 360 -v "DISK$n" ::
    mcopy -i "$disks/d$n.img" "$disks/in/P.EXE" ::/SETUP.EXE
    mcopy -i "$disks/d$n.img" "$disks/in/README.TXT" ::/README.TXT
    mcopy -i "$disks/d$n.img" "$disks/tools.zip" ::/TOOLS.ZIP
  done
fi
out="$work/out"
mkdir -p "$out"
# shellcheck source=../lib.sh
. "$here/../lib.sh"
batch=(); terminal=()
for round in $(seq "${RUNS:-3}"); do
  rm -f "$out/SERIES.TK!" "$out/series.csv" "$out/TERM.TK!"
  t0=$(seconds)
  (cd "$out" && /usr/bin/time -v -o time-series.txt "$binary" --batch --drives "C=$out" \
    --drive A --display N --id BENCH --output SERIES.TK! --csv series.csv \
    "../series-$count"/d*.img >series-totals.txt)
  t1=$(seconds)
  batch+=("$(elapsed "$t0" "$t1" 3)")
  read -r analysis images < <(python3 "$here/series_run.py" "$binary" N "$out/TERM.TK!" \
    "$disks"/d*.img)
  terminal+=("$analysis")
done
grep -q "^No of disks=$count," "$out/series-totals.txt" || {
  echo "the batch run did not audit $count diskettes" >&2
  exit 1
}
rows=$(($(wc -l <"$out/series.csv") - 1))
b=$(median "${batch[@]}"); t=$(median "${terminal[@]}")
peak=$(peak_mb "$out/time-series.txt")
printf '%d diskette images, %d CSV rows: batch %.2fs (%.2f ms per image, peak RSS %s MB) | ' \
  "$count" "$rows" "$b" "$(python3 -c "print($b * 1000 / $count)")" "$peak"
printf 'terminal analysis %.2fs (%.2f ms per image, a key press each)\n' \
  "$t" "$(python3 -c "print($t * 1000 / $images)")"
