#!/usr/bin/env bash
# Times exploding large archives with the program's readers (archive_bench)
# side by side with zipinfo -1 and nomarch -l on the same files. The archives
# are made once and kept under $BENCH_DIR (default /tmp/talvikon-bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
dir=${BENCH_DIR:-/tmp/talvikon-bench}
runs=${BENCH_RUNS:-20}
mkdir -p "$dir"

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target archive_bench >/dev/null
driver="$build/bench/archive/archive_bench"

# 50,000 small files in 50 directories, one in five a program.
if [ ! -f "$dir/MANY.ZIP" ]; then
  rm -rf "$dir/tree" && mkdir -p "$dir/tree"
  (cd "$dir/tree" && python3 - <<'PY'
import os
kinds = ["EXE", "TXT", "DAT", "DOC", "HLP", "COM", "INI", "BMP", "CFG", "LOG"]
for d in range(50):
    os.mkdir(f"D{d:02}")
    for f in range(1000):
        with open(f"D{d:02}/F{f:04}.{kinds[f % 10]}", "w") as out:
            out.write(f"file {d} {f}\n")
PY
  )
  (cd "$dir/tree" && zip -q -r -D "$dir/MANY.ZIP" .)
fi

# The same 50,000 files written by zip to a pipe: every member streamed, its
# sizes in a data descriptor and the central directory.
if [ ! -f "$dir/STREAM.ZIP" ]; then
  (cd "$dir/tree" && zip -q -r -D - . | cat >"$dir/STREAM.ZIP.new")
  mv "$dir/STREAM.ZIP.new" "$dir/STREAM.ZIP"
fi

# 5,000 members in one ARC. arc asks about names over 12 characters and
# loops on an empty standard input, so the names are short and stdin is null.
if [ ! -f "$dir/MANY.ARC" ]; then
  rm -rf "$dir/arctree" && mkdir -p "$dir/arctree"
  (cd "$dir/arctree" && for i in $(seq -w 0 4999); do
    case $((10#$i % 10)) in 0) e=EXE ;; 5) e=COM ;; *) e=TXT ;; esac
    echo "member $i" >"F$i.$e"
  done)
  (cd "$dir/arctree" && arc a "$dir/MANY.ARC" ./*.* </dev/null >/dev/null)
fi

# Three members of 200 MB each, stored: the readers seek over the data.
if [ ! -f "$dir/LARGE.ZIP" ]; then
  rm -rf "$dir/large" && mkdir -p "$dir/large"
  for n in 1 2 3; do truncate -s 200M "$dir/large/BIG$n.EXE"; done
  (cd "$dir/large" && zip -q -0 "$dir/LARGE.ZIP" BIG1.EXE BIG2.EXE BIG3.EXE)
  rm -rf "$dir/large"
fi

ls -l "$dir"/*.ZIP "$dir"/*.ARC
for archive in MANY.ZIP STREAM.ZIP MANY.ARC LARGE.ZIP; do
  echo "$archive: $("$driver" "$dir/$archive" "$dir/BENCH.TK!")"
done
echo "zipinfo MANY.ZIP: $(zipinfo -1 "$dir/MANY.ZIP" | wc -l) names"
echo "zipinfo STREAM.ZIP: $(zipinfo -1 "$dir/STREAM.ZIP" | wc -l) names"
echo "nomarch MANY.ARC: $(nomarch -l "$dir/MANY.ARC" | wc -l) names"

hyperfine -N --warmup 3 --runs "$runs" --style basic --export-markdown "$dir/results.md" \
  -n "talvikon MANY.ZIP" "$driver $dir/MANY.ZIP $dir/BENCH.TK!" \
  -n "zipinfo -1 MANY.ZIP" "zipinfo -1 $dir/MANY.ZIP" \
  -n "talvikon STREAM.ZIP" "$driver $dir/STREAM.ZIP $dir/BENCH.TK!" \
  -n "zipinfo -1 STREAM.ZIP" "zipinfo -1 $dir/STREAM.ZIP" \
  -n "talvikon MANY.ARC" "$driver $dir/MANY.ARC $dir/BENCH.TK!" \
  -n "nomarch -l MANY.ARC" "nomarch -l $dir/MANY.ARC" \
  -n "talvikon LARGE.ZIP" "$driver $dir/LARGE.ZIP $dir/BENCH.TK!" \
  -n "zipinfo -1 LARGE.ZIP" "zipinfo -1 $dir/LARGE.ZIP"
cat "$dir/results.md"
