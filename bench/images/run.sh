#!/usr/bin/env bash
# Audits a FAT32 image of FILES files in DIRS directories (default 50,000 in
# 2,000, in a 1 GiB image) through a terminal in display mode N, side by side
# with find(1) over the same tree unpacked on the host; reports times, the
# ratio and the program's peak memory.
# Usage: [RUNS=5] bench/images/run.sh [FILES DIRS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=${TALVIKON:-$top/build/talvikon}
work=${BENCH_WORK:-/tmp/talvikon-bench}
files=${1:-50000}
dirs=${2:-2000}
tree="$work/image-tree-$files"
image="$work/fat32-$files.img"
mkdir -p "$work/out"
# shellcheck source=../../tests/common/fixture_env.sh
. "$here/../../tests/common/fixture_env.sh"

if [ ! -f "$image" ]; then
  rm -rf "$tree" && mkdir -p "$tree"
  # DIRS directories, 50 under each top folder, FILES files spread over them;
  # one file in 30 a program.
  python3 - "$tree" "$files" "$dirs" <<'PY'
import os, sys
root, files, dirs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
paths = []
for d in range(dirs):
    path = os.path.join(root, f"TOP{d // 50:03d}", f"SUB{d % 50:03d}")
    os.makedirs(path, exist_ok=True)
    paths.append(path)
for f in range(files):
    ext = "EXE" if f % 30 == 0 else "TXT"
    with open(os.path.join(paths[f % dirs], f"F{f:06d}.{ext}"), "wb") as out:
        out.write(b"MZ" if ext == "EXE" else b"x" * (f % 100))
PY
  mkfs.fat -C -F 32 -s 8 -n BENCH "$image" 1048576 >/dev/null
  mcopy -s -i "$image" "$tree"/* ::/
fi

# shellcheck source=../lib.sh
. "$here/../lib.sh"

find "$tree" -printf '%s %T@ %p\n' >/dev/null
finds=(); ns=()
for round in $(seq "${RUNS:-5}"); do
  t0=$(seconds); find "$tree" -printf '%s %T@ %p\n' >/dev/null; t1=$(seconds)
  finds+=("$(elapsed "$t0" "$t1" 3)")
  rm -f "$work/out/IMAGE.TK!"
  # The program's own "Analysis ran for" figure: the scan, without the prompts.
  ns+=("$(python3 "$top/bench/walk/drive_run.py" "$binary" "$image" N "$work/out/IMAGE.TK!" \
    "$work/out/time-image.txt")")
done
find_s=$(median "${finds[@]}"); n_s=$(median "${ns[@]}")
printf '%d files in %d directories, %s MB image: find %.3fs | mode N %.2fs (%.2fx find) | peak RSS %s MB\n' \
  "$files" "$dirs" "$(( $(stat -c %s "$image") >> 20 ))" "$find_s" "$n_s" \
  "$(python3 -c "print($n_s/max($find_s,0.001))")" "$(peak_mb "$work/out/time-image.txt")"
