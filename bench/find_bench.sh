#!/usr/bin/env bash
# Times Find First + Find Next over a directory of 100,000 entries (find_bench)
# side by side with `ls -f -l` on the same directory, and prints the ratio.
# The directory is made once and kept under $BENCH_DIR (default
# /tmp/talvikon-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
dir=${BENCH_DIR:-/tmp/talvikon-bench}/find100k
runs=${BENCH_RUNS:-10}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target find_bench >/dev/null
driver="$build/bench/find/find_bench"

# 100,000 entries: 8.3 names, long names that need aliases (many sharing a
# base), hidden files, subdirectories and symbolic links.
if [ ! -f "$dir/.complete" ]; then
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && python3 - <<'PY'
import os
for i in range(100000):
    kind = i % 10
    if kind < 5:
        name = f"F{i:07}.TXT"
    elif kind < 8:
        name = f"Long file name number {i}.document"
    elif kind == 8:
        name = f".hidden{i}"
    else:
        os.mkdir(f"dir{i}")
        continue
    with open(name, "w") as out:
        out.write("x" * (i % 100))
for i in range(0, 100, 10):
    os.remove(f"F{i:07}.TXT")
    os.symlink(f"F{i + 1:07}.TXT", f"F{i:07}.TXT")
PY
  )
  touch "$dir/.complete"
fi

echo "find_bench: $("$driver" "$dir")"
echo "ls -f -l:   $(ls -f -l "$dir" | wc -l) lines"

json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine -N --warmup 2 --runs "$runs" --style basic --export-json "$json" \
  -n "find_bench" "$driver $dir" \
  -n "ls -f -l" "ls -f -l $dir"
# Mean times in the order run: find_bench, then ls.
means=$(grep -o '"mean": *[0-9.e+-]*' "$json" | awk '{print $2}')
awk -v a="$(echo "$means" | sed -n 1p)" -v b="$(echo "$means" | sed -n 2p)" \
  'BEGIN { printf "find_bench %.1f ms, ls -f -l %.1f ms: ratio %.2f (limit 2.00)\n", a * 1000, b * 1000, a / b }'
