#!/usr/bin/env bash
# Builds the archive reader fuzz targets with clang into build-fuzz and runs
# each for FUZZ_SECONDS (default 60). Fails on any crash, sanitizer report,
# broken promise or input slower than 5 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVIKON_FUZZ=ON -DTALVIKON_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target zip_fuzz arc_fuzz make_fuzz_seeds
"$build/fuzz/make_fuzz_seeds" "$build/fuzz/seeds"

for reader in zip arc; do
  corpus="$build/fuzz/corpus/$reader"
  mkdir -p "$corpus"
  echo "== $reader: ${seconds} s"
  # Stored names and extra fields run to 65,535 bytes.
  "$build/fuzz/${reader}_fuzz" -max_total_time="$seconds" -timeout=5 -max_len=140000 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/$reader-" \
    "$corpus" "$build/fuzz/seeds/$reader"
done

# The container path, seeded with small containers that qemu-img makes.
if cmake --build "$build" --target help | grep container_fuzz >/dev/null; then
  cmake --build "$build" -j "$(nproc)" --target container_fuzz
  bash fuzz/container_seeds.sh "$build/fuzz/seeds/container"
  mkdir -p "$build/fuzz/corpus/container"
  echo "== container: ${seconds} s"
  "$build/fuzz/container_fuzz" -max_total_time="$seconds" -timeout=5 -max_len=80000 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/container-" \
    "$build/fuzz/corpus/container" "$build/fuzz/seeds/container"
fi
echo "fuzzing clean"
