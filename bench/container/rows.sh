#!/usr/bin/env bash
# The container rows of the speed goals, side by side in one run: a 1 GiB
# disk with a FAT32 partition of 50,000 files in 200 directories of two or
# three clusters each (150 or 350 files), audited as the raw image and inside
# QCOW2, VMDK, dynamic VHD and E01 containers made from it, through a
# terminal in display mode N; and the VHD also against what a user could do
# instead: qemu-img convert -O raw, then an audit of the raw image. Every
# listing must equal the raw image's. Prints each container's ratio to the
# raw image (medians of RUNS rounds, the contenders in turn in each round),
# and, from the same rounds, container_bench's walk of the drive alone with
# Find First / Find Next (none of the program's per-file work to hide the
# container's cost): the drive map's opening (the reader's start) and the
# walk after it, apart.
# With TALVIKON_BASE set to another build's talvikon, that build audits every
# image in the same rounds too, and its listings must be the same bytes; its
# container_bench (bench/container beside it) walks them too.
# Usage: [RUNS=7] [BUILD=build] [TALVIKON_BASE=...] bench/container/rows.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
build=${BUILD:-build}
runs=${RUNS:-7}
work=${BENCH_DIR:-/tmp/talvikon-bench}/container-rows
# shellcheck source=../../tests/common/fixture_env.sh
. "$here/../../tests/common/fixture_env.sh"
mkdir -p "$work/out"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 4 --target talvikon talvikon_reader container_bench >/dev/null
binary=$PWD/$build/talvikon
driver=$PWD/$build/bench/container/container_bench

# Made once. mcopy writes each directory's files before the directory grows,
# so its second and third clusters lie apart from its first, after files.
if [ ! -f "$work/.complete" ]; then
  rm -rf "$work/tree" "$work"/disk*
  python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
kinds = ["EXE", "TXT", "DAT", "DOC", "HLP", "COM", "INI", "BMP", "CFG", "LOG"]
n = 0
for d in range(200):
    path = f"{root}/G{d // 10:02}/D{d:04}"
    os.makedirs(path)
    for f in range(150 if d % 2 == 0 else 350):
        with open(f"{path}/F{f:04}.{kinds[f % 10]}", "wb") as out:
            out.write(bytes([65 + (d + f) % 26]) * (10 + n * 37 % 4000))
        n += 1
PY
  truncate -s 1G "$work/disk.img"
  echo 'start=2048, type=c' | sfdisk -q "$work/disk.img"
  mkfs.fat -F 32 -s 8 -n MANYFILES --offset 2048 "$work/disk.img" $((1024 * 1024 - 1024)) >/dev/null
  mcopy -s -m -i "$work/disk.img@@1048576" "$work/tree"/* ::/
  qemu-img convert -O qcow2 "$work/disk.img" "$work/disk.qcow2"
  qemu-img convert -O vmdk "$work/disk.img" "$work/disk.vmdk"
  qemu-img convert -O vpc -o force_size=on "$work/disk.img" "$work/disk.vhd"
  ewfacquire -u -q -c deflate:fast -t "$work/disk" "$work/disk.img" >/dev/null
  touch "$work/.complete"
fi

# shellcheck source=../lib.sh
. "$here/../lib.sh"
contenders=(disk.img disk.qcow2 disk.vmdk disk.vhd disk.E01)
rm -f "$work"/out/*
base=${TALVIKON_BASE:-}
# The base build's own walk driver, beside its talvikon as in a build tree.
base_driver=${base:+$(dirname "$base")/bench/container/container_bench}
audit() { # BINARY NAME TAG: appends "start-up audit" seconds to out/times-TAGNAME.txt
  rm -f "$work/out/LIST.TK!"
  BENCH_TIMES="$work/out/times-$3$2.txt" python3 "$here/../walk/drive_run.py" "$1" \
    "$work/$2" N "$work/out/LIST.TK!" "$work/out/time.txt" >/dev/null
  sed -e 's/^ [0-9][0-9]\/[0-9][0-9]\/[0-9][0-9] / DD\/MM\/YY /' \
    -e 's/Snapshot taken: .*/Snapshot taken/' "$work/out/LIST.TK!" >"$work/out/list-$3$2.txt"
  cmp -s "$work/out/list-disk.img.txt" "$work/out/list-$3$2.txt" ||
    { echo "$3$2: the listing differs from the raw image's"; exit 1; }
}
for _ in $(seq "$runs"); do
  for name in "${contenders[@]}"; do
    audit "$binary" "$name" ""
    "$driver" --times "$work/$name" | tail -1 >>"$work/out/walk-$name.txt"
    if [ -n "$base" ]; then
      audit "$base" "$name" base-
      "$base_driver" --times "$work/$name" | tail -1 >>"$work/out/walk-base-$name.txt"
    fi
  done
  # The other way for a VHD: convert it, then audit the raw image.
  rm -f "$work/converted.img"
  wall qemu-img convert -O raw "$work/disk.vhd" "$work/converted.img" >>"$work/out/convert.txt"
done

column_median() { awk -v c="$2" '{print $c}' "$1" | median; }
whole() { awk '{print $1 + $2}' "$work/out/times-$1.txt" | median; }
raw_audit=$(column_median "$work/out/times-disk.img.txt" 2)
echo "1 GiB disk, FAT32, $(grep -o 'Files: [0-9]*' "$work/out/list-disk.img.txt"), 200 directories" \
  "of 2-3 clusters, $runs rounds, medians; audit: from the last answer to End of run"
printf '| %-11s | %9s | %8s | %9s | %7s | %s |\n' Image Start-up Audit "vs raw" Goal "Base: audit, vs raw"
printf '|%s' :--- ---: ---: ---: ---: ---:; echo '|'
for name in "${contenders[@]}"; do
  goal=$(case $name in disk.img) echo "" ;; disk.E01) echo "<= 3x" ;; *) echo "<= 1.5x" ;; esac)
  audit_s=$(column_median "$work/out/times-$name.txt" 2)
  before=""
  if [ -n "$base" ]; then
    b=$(column_median "$work/out/times-base-$name.txt" 2)
    before="${b}s, $(ratio "$b" "$(column_median "$work/out/times-base-disk.img.txt" 2)")x"
  fi
  printf '| %-11s | %8.3fs | %7.3fs | %8sx | %7s | %s |\n' "$name" \
    "$(column_median "$work/out/times-$name.txt" 1)" "$audit_s" "$(ratio "$audit_s" "$raw_audit")" \
    "$goal" "$before"
done
convert=$(median <"$work/out/convert.txt")
vhd=$(whole disk.vhd)
other=$(python3 -c "print(f'{$convert + $(whole disk.img):.4f}')")
echo
echo "disk.vhd start-up and audit: ${vhd}s; qemu-img convert -O raw ${convert}s then the raw" \
  "image's start-up and audit: ${other}s; ratio $(ratio "$vhd" "$other")x (goal <= 1.5x)"

walk_row() { # NAME TAG: "walk vs-raw both-vs-raw" of out/walk-TAGNAME.txt
  local raw_open raw_walk open_s walk_s
  raw_open=$(column_median "$work/out/walk-${2}disk.img.txt" 1)
  raw_walk=$(column_median "$work/out/walk-${2}disk.img.txt" 2)
  open_s=$(column_median "$work/out/walk-$2$1.txt" 1)
  walk_s=$(column_median "$work/out/walk-$2$1.txt" 2)
  echo "$open_s $walk_s $(ratio "$walk_s" "$raw_walk")" \
    "$(python3 -c "print(f'{($open_s + $walk_s) / ($raw_open + $raw_walk):.2f}')")"
}
echo
echo "The walk of the drive alone (container_bench --times), medians:"
printf '| %-11s | %8s | %8s | %8s | %12s | %7s | %s |\n' Image Opening Walk "vs raw" \
  "Both, vs raw" Goal "Base: walk vs raw, both vs raw"
printf '|%s' :--- ---: ---: ---: ---: ---: ---:; echo '|'
for name in "${contenders[@]}"; do
  goal=$(case $name in disk.img) echo "" ;; disk.E01) echo "<= 3x" ;; *) echo "<= 1.5x" ;; esac)
  read -r open_s walk_s vs both <<<"$(walk_row "$name" "")"
  before=""
  if [ -n "$base" ]; then
    read -r _ _ bvs bboth <<<"$(walk_row "$name" base-)"
    before="${bvs}x, ${bboth}x"
  fi
  printf '| %-11s | %7.4fs | %7.4fs | %7sx | %11sx | %7s | %s |\n' "$name" "$open_s" "$walk_s" \
    "$vs" "$both" "$goal" "$before"
done
