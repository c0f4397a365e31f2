#!/usr/bin/env bash
# What --hash and --known cost an audit, side by side in one run: the audit
# of a tree of FILES program files (and two other files for each) without
# --hash; rhash --crc32 --md5 --sha1 --sha256 over the same program files;
# the audit with --hash; and with --known against an RDS version 3 database
# of a million rows and more (bench/identify/make_sources.py's, with rows for
# every tenth program of the tree). With TALVIKON_BASE set to another build,
# its audit without --hash is timed in the same rounds and its CSV compared
# with this build's. Warm page cache; medians of RUNS rounds.
# Usage: [FILES=5000] [RUNS=5] [TALVIKON=build/talvikon] [TALVIKON_BASE=...] bench/hash/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib.sh"
cd "$here/../.."
files=${FILES:-5000}
runs=${RUNS:-5}
talvikon=$(realpath "${TALVIKON:-build/talvikon}")
base=${TALVIKON_BASE:+$(realpath "$TALVIKON_BASE")}
bench=${BENCH_DIR:-/tmp/talvikon-bench}
work=$bench/hash-$files
sources=$bench/identify-1000000

if [ ! -f "$sources/.complete" ]; then
  python3 bench/identify/make_sources.py "$sources" 1000000 100000
  touch "$sources/.complete"
fi
if [ ! -f "$work/.complete" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  python3 "$here/make_programs.py" "$work" "$files"
  # The million rows, and the tree's hits in a package of their own.
  cp "$sources/rds.db" "$work/rds.db"
  python3 - "$work" <<'PY'
import sqlite3, sys
work = sys.argv[1]
db = sqlite3.connect(f"{work}/rds.db")
db.execute("INSERT INTO MFG VALUES (100001, 'Bench Maker')")
db.execute("INSERT INTO PKG VALUES (100001, 'Bench Product', '1.0', 1, 100001, 'English', 'Bench')")
with open(f"{work}/hits.txt") as hits:
    rows = [line.split() for line in hits]
db.executemany("INSERT INTO FILE VALUES ('', ?, '', ?, ?, ?, 100001)",
               ((sha1, crc, name, int(size)) for sha1, crc, size, name in rows))
db.commit()
PY
  touch "$work/.complete"
fi
rows=$(sqlite3 "$work/rds.db" 'SELECT count(*) FROM FILE')
bytes=$(xargs -a "$work/programs.txt" -d '\n' cat | wc -c)
out=$work/out
mkdir -p "$out"
cat "$work/rds.db" >/dev/null
xargs -a "$work/programs.txt" -d '\n' cat >/dev/null

audit() {
  local binary=$1 name=$2
  shift 2
  "$binary" --batch --drives "C=$work/tree" --drive C --display N --id Bench \
    --output "$out/$name.TK!" --csv "$out/$name.csv" --overwrite "$@"
}
declare -A times
for round in $(seq "$runs"); do
  times[plain]+=" $(wall audit "$talvikon" plain)"
  [ -n "$base" ] && times[base]+=" $(wall audit "$base" base)"
  times[rhash]+=" $(wall xargs -a "$work/programs.txt" -d '\n' rhash --crc32 --md5 --sha1 --sha256)"
  times[hash]+=" $(wall audit "$talvikon" hash --hash)"
  times[known]+=" $(wall audit "$talvikon" known --known "$work/rds.db")"
done
for k in "${!times[@]}"; do times[$k]=$(median ${times[$k]}); done

found=$(tr -d '\r' <"$out/known.csv" | awk -F, '$NF == "sha1"' | wc -l)
echo "Tree: $files program files ($(python3 -c "print(f'{$bytes/1e6:.0f}')") MB), $((files * 2)) other files;" \
  "database: $rows FILE rows; $found programs found by SHA-1 (expected $(wc -l <"$work/hits.txt"))"
printf '| %-34s | %7s |\n' "Run (median of $runs)" seconds
printf '|%s|%s|\n' "---" "---:"
printf '| %-34s | %7s |\n' "audit without --hash" "${times[plain]}"
[ -n "$base" ] && printf '| %-34s | %7s |\n' "base build, without --hash" "${times[base]}"
printf '| %-34s | %7s |\n' "rhash over the program files" "${times[rhash]}"
printf '| %-34s | %7s |\n' "audit with --hash" "${times[hash]}"
printf '| %-34s | %7s |\n' "audit with --known (RDS v3)" "${times[known]}"
sum=$(python3 -c "print(${times[plain]} + ${times[rhash]})")
echo "--hash / (rhash + audit without): $(ratio "${times[hash]}" "$sum")  (target <= 1.00)"
echo "--known / --hash: $(ratio "${times[known]}" "${times[hash]}")  (target <= 1.10)"
if [ -n "$base" ]; then
  echo "without --hash, this build / base: $(ratio "${times[plain]}" "${times[base]}")"
  # Start-up alone, where a library loaded for the digests would show.
  if command -v hyperfine >/dev/null; then
    hyperfine -N -w 5 -r 300 --export-json "$out/startup.json" "$base --version" \
      "$talvikon --version" >/dev/null 2>&1
    python3 - "$out/startup.json" <<'PY'
import json, sys
base, this = (r["mean"] * 1000 for r in json.load(open(sys.argv[1]))["results"])
print(f"start-up (--version, mean of 300): base {base:.2f} ms, this build {this:.2f} ms")
PY
  fi
  # The same rows but for the run's start.
  if cmp -s <(cut -d, -f1,3- "$out/plain.csv") <(cut -d, -f1,3- "$out/base.csv"); then
    echo "CSV without --hash: the same as the base build's ($(wc -c <"$out/plain.csv") bytes)"
  else
    echo "CSV without --hash: DIFFERS from the base build's"
  fi
fi
