#!/usr/bin/env bash
# Audits one 1 GiB disk with a FAT32 partition of 50,000 files as a raw image
# and inside QCOW2 (plain and compressed), VHD, VMDK and E01 containers made
# from it, side by side in one run: the whole program through a terminal
# (start-up, audit, peak memory of the program and of its container reader;
# every listing must equal the raw image's), then container_bench's walk of
# the drive alone under hyperfine.
# Usage: [RUNS=5] [BUILD=build] bench/container/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
build=${BUILD:-build}
runs=${RUNS:-5}
work=${BENCH_DIR:-/tmp/talvikon-bench}/container
# shellcheck source=../../tests/common/fixture_env.sh
. "$here/../../tests/common/fixture_env.sh"
mkdir -p "$work/out"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target talvikon container_bench >/dev/null
binary=$PWD/$build/talvikon
driver=$PWD/$build/bench/container/container_bench

# The fixtures are made once: 500 directories of 100 files (8.3 names, one
# in five a program, 10 to 4,000 bytes) on a FAT32 partition of 4 KiB
# clusters filling a sparse 1 GiB disk, then converted by qemu-img and
# ewfacquire.
if [ ! -f "$work/.complete" ]; then
  rm -rf "$work/tree" "$work"/disk*
  python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
kinds = ["EXE", "TXT", "DAT", "DOC", "HLP", "COM", "INI", "BMP", "CFG", "LOG"]
for d in range(500):
    path = f"{root}/G{d // 50:02}/D{d:04}"
    os.makedirs(path)
    for f in range(100):
        with open(f"{path}/F{f:04}.{kinds[f % 10]}", "wb") as out:
            out.write(bytes([65 + (d + f) % 26]) * (10 + (d * 100 + f) * 37 % 4000))
PY
  truncate -s 1G "$work/disk.img"
  echo 'start=2048, type=c' | sfdisk -q "$work/disk.img"
  mkfs.fat -F 32 -s 8 -n MANYFILES --offset 2048 "$work/disk.img" $((1024 * 1024 - 1024)) >/dev/null
  mcopy -s -m -i "$work/disk.img@@1048576" "$work/tree"/* ::/
  qemu-img convert -O qcow2 "$work/disk.img" "$work/disk.qcow2"
  qemu-img convert -c -O qcow2 "$work/disk.img" "$work/disk-z.qcow2"
  qemu-img convert -O vpc -o force_size=on "$work/disk.img" "$work/disk.vhd"
  qemu-img convert -O vmdk "$work/disk.img" "$work/disk.vmdk"
  ewfacquire -u -q -c deflate:fast -t "$work/disk" "$work/disk.img" >/dev/null
  touch "$work/.complete"
fi

contenders=(disk.img disk.qcow2 disk-z.qcow2 disk.vhd disk.vmdk disk.E01)
rm -f "$work"/out/*
# The contenders in turn, RUNS rounds; medians per contender.
for round in $(seq "$runs"); do
  for name in "${contenders[@]}"; do
    rm -f "$work/out/LIST.TK!"
    BENCH_TIMES="$work/out/times-$name.txt" python3 "$here/peak_memory.py" talvikon \
      "$work/out/memory-$name.txt" python3 "$here/../walk/drive_run.py" "$binary" \
      "$work/$name" N "$work/out/LIST.TK!" "$work/out/time-$name.txt" \
      >>"$work/out/own-$name.txt"
    # Every container's listing is the raw image's.
    sed -e 's/^ [0-9][0-9]\/[0-9][0-9]\/[0-9][0-9] / DD\/MM\/YY /' \
      -e 's/Snapshot taken: .*/Snapshot taken/' "$work/out/LIST.TK!" >"$work/out/list-$name.txt"
    cmp -s "$work/out/list-disk.img.txt" "$work/out/list-$name.txt" ||
      { echo "$name: the listing differs from the raw image's"; exit 1; }
  done
done

# shellcheck source=../lib.sh
. "$here/../lib.sh"
column_median() { awk -v c="$2" '{print $c}' "$1" | median; }
column_max() { awk -v c="$2" '$c > m {m = $c} END {print m + 0}' "$1"; }
raw_audit=$(column_median "$work/out/times-disk.img.txt" 2)
echo "1 GiB disk, FAT32, $(grep -o 'Files: [0-9]*' "$work/out/list-disk.img.txt"), $runs rounds, medians:"
printf '| %-12s | %7s | %8s | %8s | %6s | %10s | %8s | %8s | %8s |\n' Image "On host" Start-up \
  Audit Ratio "Own figure" Program Reader Together
printf '|%s' :--- ---: ---: ---: ---: ---: ---: ---: ---:; echo '|'

for name in "${contenders[@]}"; do
  start=$(column_median "$work/out/times-$name.txt" 1)
  audit=$(column_median "$work/out/times-$name.txt" 2)
  own=$(median <"$work/out/own-$name.txt")
  program=$(column_max "$work/out/memory-$name.txt" 1)
  reader=$(column_max "$work/out/memory-$name.txt" 2)
  together=$(column_max "$work/out/memory-$name.txt" 3)
  mb() { python3 -c "print(f'{$1 / 1024:.1f} MB')"; }
  printf '| %-12s | %6sM | %7.3fs | %7.3fs | %5.2fx | %9ss | %8s | %8s | %8s |\n' "$name" \
    "$(du -m "$work/$name" | cut -f1)" "$start" "$audit" \
    "$(python3 -c "print($audit/max($raw_audit,1e-6))")" "$own" \
    "$(mb "$program")" "$(mb "$reader")" "$(mb "$together")"
done

echo
echo "The walk of the drive alone (container_bench, hyperfine):"
commands=()
for name in "${contenders[@]}"; do commands+=("$driver $work/$name"); done
hyperfine -N --warmup 2 --runs "${HYPERFINE_RUNS:-20}" --style basic \
  --export-markdown "$work/out/walk.md" "${commands[@]}" >/dev/null
sed -e "s|$driver |container_bench |" -e "s|$work/||" "$work/out/walk.md"

echo
# The container rows of the speed goals, on directories of several clusters.
bash "$here/rows.sh"
