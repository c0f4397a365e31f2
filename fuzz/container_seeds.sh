#!/usr/bin/env bash
# Writes small QCOW, QCOW2 and VHD containers into the directory $1 as seeds
# for container_fuzz: a 64 KiB disk with a few written sectors, made by
# qemu-img (nothing is written when it is missing; under CI=true that fails).
# A VHDX is at least 8 MiB and a dynamic VHD with data holds a 2 MiB block,
# too large to fuzz well; the dynamic VHD seed is an empty disk (headers and
# block table only).
set -euo pipefail
out=$1
mkdir -p "$out"
. "$(dirname "$0")/../tests/common/skip.sh"
command -v qemu-img >/dev/null || { warn_or_fail "qemu-img missing: no container seeds"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
truncate -s 64K "$work/disk.img"
printf '\353\074\220MSDOS5.0' | dd of="$work/disk.img" conv=notrunc status=none
printf 'MZ' | dd of="$work/disk.img" bs=512 seek=40 conv=notrunc status=none
qemu-img convert -O qcow2 -o cluster_size=512 "$work/disk.img" "$out/disk.qcow2"
qemu-img convert -c -O qcow2 -o cluster_size=4096 "$work/disk.img" "$out/packed.qcow2"
qemu-img convert -O qcow -o cluster_size=512 "$work/disk.img" "$out/old.qcow" 2>/dev/null ||
  qemu-img convert -O qcow "$work/disk.img" "$out/old.qcow"
truncate -s 64K "$work/empty.img"
qemu-img convert -O vpc "$work/empty.img" "$out/dynamic.vhd"
qemu-img convert -O vpc -o subformat=fixed "$work/disk.img" "$out/fixed.vhd"
