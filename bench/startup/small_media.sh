#!/usr/bin/env bash
# The smallest audits, where start-up is nearly all of the time: a 1.44 MB
# diskette image against `mdir -/ -a` of the same image, and a directory
# holding one ZIP of five programs (exploded) against `zipinfo` of that ZIP.
# Side by side in one run: ROUNDS rounds, each timing every contender in turn
# with hyperfine (no shell in between, a short warm-up, RUNS runs), so that a
# load that comes and goes falls on all alike; the medians of all their runs
# are compared. Each audit writes a new listing (the one before is removed
# untimed): ext4 takes a millisecond to truncate a file written a moment
# before, which would be timed as the program's. With TALVIKON_BASE (another build) its two audits are timed
# in the same rounds.
# Usage: [ROUNDS=20] [RUNS=10] [TALVIKON=build/talvikon] [TALVIKON_BASE=...]
#        bench/startup/small_media.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=$(realpath "${TALVIKON:-$top/build/talvikon}")
base=${TALVIKON_BASE:+$(realpath "$TALVIKON_BASE")}
rounds=${ROUNDS:-20}
runs=${RUNS:-10}
work=${BENCH_DIR:-/tmp/talvikon-bench}/small-media
for tool in hyperfine mformat mcopy mmd mdir zip zipinfo; do
  command -v "$tool" >/dev/null || { echo "small_media.sh: $tool is needed" >&2; exit 1; }
done

# The fixtures, made once: a diskette of two directories, eight programs and
# a ZIP, and a directory with the ZIP alone.
if [ ! -f "$work/DISK.IMG" ] || [ ! -f "$work/zipdir/FIVE.ZIP" ]; then
  rm -rf "$work" && mkdir -p "$work/files" "$work/zipdir" "$work/empty"
  (
    cd "$work/files"
    for i in 1 2 3 4 5; do head -c $((i * 700)) /dev/urandom >"PROG$i.EXE"; done
    zip -q -X FIVE.ZIP PROG1.EXE PROG2.EXE PROG3.EXE PROG4.EXE PROG5.EXE
    printf 'readme\r\n' >README.TXT
    mformat -C -f 1440 -v SMALL -i ../DISK.IMG ::
    mmd -i ../DISK.IMG ::UTIL ::GAMES
    mcopy -i ../DISK.IMG PROG1.EXE PROG2.EXE README.TXT FIVE.ZIP ::
    mcopy -i ../DISK.IMG PROG3.EXE PROG4.EXE ::UTIL
    mcopy -i ../DISK.IMG PROG5.EXE ::GAMES
    cp FIVE.ZIP ../zipdir/
  )
fi
mkdir -p "$work/out"

names=(mdir "diskette" zipinfo "zip-dir")
commands=("mdir -/ -a -i $work/DISK.IMG ::"
  "$binary --batch --drives A=$work/DISK.IMG;C=$work/empty --drive A --display N --explode --id SMALL --output $work/out/A.TK! --overwrite"
  "zipinfo $work/zipdir/FIVE.ZIP"
  "$binary --batch --drives C=$work/zipdir --drive C --display N --explode --id SMALL --output $work/out/Z.TK! --overwrite")
if [ -n "$base" ]; then
  names+=("base-disk" "base-zip")
  commands+=("${commands[1]//$binary/$base}" "${commands[3]//$binary/$base}")
fi
# Each audit must have listed what the fixtures hold.
for i in 1 3; do ${commands[$i]} >/dev/null; done
grep -aq 'PROG5    EXE.*A:\\GAMES' "$work/out/A.TK!" && grep -aq 'PROG5    EXE.*FIVE.ZIP' "$work/out/Z.TK!" ||
  { echo "small_media.sh: an audit missed a program" >&2; exit 1; }

rm -f "$work"/out/*.json
for round in $(seq "$rounds"); do
  for i in "${!names[@]}"; do
    hyperfine -N --warmup 3 --runs "$runs" --style none --prepare "rm -f $work/out/A.TK! $work/out/Z.TK!" \
      --export-json "$work/out/$i-$round.json" "${commands[$i]}" >/dev/null 2>&1
  done
done

python3 - "$work/out" "$rounds" "${names[@]}" <<'PY'
import json, statistics, sys
out, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def median_ms(i):
    times = []
    for r in range(1, rounds + 1):
        times += json.load(open(f"{out}/{i}-{r}.json"))["results"][0]["times"]
    return statistics.median(times) * 1000, len(times)
ms = {name: median_ms(i) for i, name in enumerate(names)}
for name, against in (("diskette", "mdir"), ("zip-dir", "zipinfo"),
                      ("base-disk", "mdir"), ("base-zip", "zipinfo")):
    if name in ms:
        (t, n), (a, _) = ms[name], ms[against]
        print(f"{name:10} {t:6.2f} ms   {against:8} {a:6.2f} ms   ratio {t / a:5.2f}   ({n} runs each)")
PY
