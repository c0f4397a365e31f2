#!/usr/bin/env bash
# Builds the archive and disk-image reader fuzz targets with clang into
# build-fuzz (JOBS compile jobs, default one a core) and runs each for
# FUZZ_SECONDS (default 60). Fails on any crash, sanitizer report, broken
# promise or input slower than 5 seconds, and under CI=true on any target or
# seed left out for a missing tool or library.
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/common/skip.sh
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVIKON_FUZZ=ON -DTALVIKON_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target zip_fuzz arc_fuzz make_fuzz_seeds \
  fat_fuzz partition_fuzz iso_fuzz
"$build/fuzz/make_fuzz_seeds" "$build/fuzz/seeds"

# Runs READER's target for the time given, inputs up to MAX_LEN bytes, from
# its corpus and the SEEDS directory.
fuzz() {
  local reader=$1 max_len=$2 seeds=$3 corpus="$build/fuzz/corpus/$1"
  mkdir -p "$corpus"
  echo "== $reader: ${seconds} s"
  "$build/fuzz/${reader}_fuzz" -max_total_time="$seconds" -timeout=5 -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/$reader-" "$corpus" "$seeds"
}

# Stored names and extra fields run to 65,535 bytes.
for reader in zip arc; do fuzz "$reader" 140000 "$build/fuzz/seeds/$reader"; done

# Image seeds made by the real tools: small diskettes, a partitioned disk
# with a FAT12 logical drive, a CD. Their trees have directories two deep
# and a file of a few clusters, for the walk and the chains to go wrong in.
images="$build/fuzz/seeds/images"
rm -rf "$images" && mkdir -p "$images"/{fat,partition,iso,tree/DOS/SUB}
(
  # shellcheck source=../tests/common/fixture_env.sh
  . tests/common/fixture_env.sh
  cd "$images"
  printf 'MZ' >tree/DOS/EDIT.COM && printf 'text' >tree/README && printf '@' >tree/DOS/SUB/GO.BAT
  head -c 2600 /dev/zero | tr '\0' z >tree/SETUP.ZIP
  for kb in 160 360; do
    mformat -i fat/fd$kb.img -C -f $kb -v FUZZ :: && mcopy -s -i fat/fd$kb.img tree/* ::/
  done
  truncate -s 300K partition/disk.img &&
    printf 'label: dos\nstart=1, size=100, type=6\nstart=101, size=400, type=5\nstart=102, size=300, type=1\n' |
      sfdisk -q partition/disk.img &&
    mkfs.fat -F 12 --offset 102 partition/disk.img 150 >/dev/null &&
    mcopy -i partition/disk.img@@$((102 * 512)) tree/README ::/
  cp fat/fd160.img partition/
  genisoimage -quiet -V FUZZ -o iso/cd.iso tree
) >/dev/null 2>&1 || warn_or_fail "some image seeds could not be made (mtools, dosfstools, fdisk, genisoimage)"

for reader in fat partition iso; do fuzz "$reader" 400000 "$images/$reader"; done

# The container path, seeded with small containers that qemu-img makes.
if cmake --build "$build" --target help | grep container_fuzz >/dev/null; then
  cmake --build "$build" -j "$jobs" --target container_fuzz
  bash fuzz/container_seeds.sh "$build/fuzz/seeds/container"
  fuzz container 80000 "$build/fuzz/seeds/container"
else
  warn_or_fail "neither libqcow nor libvhdi was found: the container path is not fuzzed"
fi
echo "fuzzing clean"
