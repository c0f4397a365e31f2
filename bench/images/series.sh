#!/usr/bin/env bash
# A diskette series of COUNT images (default 1,000 360K diskettes, a few
# program files and a ZIP each) audited through a terminal in display mode N;
# reports the analysis time and the time per image.
# Usage: bench/images/series.sh [COUNT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=${TALVIKON:-$top/build/talvikon}
work=${BENCH_WORK:-/tmp/talvikon-bench}
count=${1:-1000}
disks="$work/series-$count"
export MTOOLS_SKIP_CHECK=1 TZ=UTC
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
mkdir -p "$work/out" && rm -f "$work/out/SERIES.TK!"
read -r seconds images < <(python3 "$here/series_run.py" "$binary" N "$work/out/SERIES.TK!" "$disks"/d*.img)
printf '%d diskette images: analysis %.2fs, %.1f ms per image (key presses included)\n' \
  "$images" "$seconds" "$(python3 -c "print($seconds * 1000 / $images)")"
