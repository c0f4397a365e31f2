#!/usr/bin/env bash
# talvikon-report on a large estate: MACHINES machines of ROWS rows each
# (default 1,000 x 10,000: ten million rows), the CSV files made once by
# make_estate.py and kept in $BENCH_DIR (/tmp/talvikon-bench). Times, side by
# side in one run, RUNS rounds (default 3) of: the page from an in-memory
# inventory; the page with a new inventory file (--db); the same files again
# into that file (every audit already held, nothing loaded); and, once,
# headless Chromium opening the page (--dump-dom). Medians of wall time and
# of peak resident memory (/usr/bin/time -v), the page's size.
#
#   bash bench/estate/run.sh [MACHINES ROWS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib.sh
source "$here/../lib.sh"
machines=${1:-1000}
rows=${2:-10000}
runs=${RUNS:-3}
report=${TALVIKON_REPORT:-$here/../../build/talvikon-report}
base=${BENCH_DIR:-/tmp/talvikon-bench}
data="$base/estate-${machines}x${rows}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the CSV files in $data (once)..."
python3 "$here/make_estate.py" "$data" "$machines" "$rows" "$(nproc | awk '{print ($1 > 4) ? 4 : $1}')"
echo "$(ls "$data"/*.csv | wc -l) files, $(du -sh "$data" | cut -f1), $((machines * rows)) rows"

# One timed run: its wall seconds and peak MB, on one line.
timed() {
  local t0 t1
  t0=$(seconds)
  /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  t1=$(seconds)
  echo "$(elapsed "$t0" "$t1") $(peak_mb "$work/time")"
}

declare -a memory_s memory_mb file_s file_mb again_s again_mb
for ((round = 1; round <= runs; round++)); do
  rm -f "$work/page.html" "$work/inventory.db"
  read -r s mb < <(timed "$report" -o "$work/page.html" "$data"/*.csv)
  memory_s+=("$s") memory_mb+=("$mb")
  grep -q "^$machines audits loaded ($((machines * rows)) rows)" "$work/out" ||
    { echo "the run did not load every row: $(cat "$work/out")" >&2; exit 1; }
  read -r s mb < <(timed "$report" --db "$work/inventory.db" -o "$work/page.html" "$data"/*.csv)
  file_s+=("$s") file_mb+=("$mb")
  read -r s mb < <(timed "$report" --db "$work/inventory.db" -o "$work/page.html" "$data"/*.csv)
  again_s+=("$s") again_mb+=("$mb")
  echo "round $round: in memory ${memory_s[-1]} s, into a file ${file_s[-1]} s, again ${again_s[-1]} s"
done
page_mb=$(du -m "$work/page.html" | cut -f1)
db_mb=$(du -m "$work/inventory.db" | cut -f1)

chromium_s="(no chromium)"
if command -v chromium >/dev/null; then
  sandbox=()
  [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  t0=$(seconds)
  chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" \
    --dump-dom "file://$work/page.html" >"$work/dom" 2>/dev/null
  t1=$(seconds)
  chromium_s="$(elapsed "$t0" "$t1") s"
fi

echo
echo "| Run | wall (median of $runs) | peak RSS (median) |"
echo "|---|---:|---:|"
echo "| page, inventory in memory | $(median "${memory_s[@]}") s | $(median "${memory_mb[@]}") MB |"
echo "| page, new inventory file | $(median "${file_s[@]}") s | $(median "${file_mb[@]}") MB |"
echo "| the same files again (all held) | $(median "${again_s[@]}") s | $(median "${again_mb[@]}") MB |"
echo
echo "page ${page_mb} MB, inventory file ${db_mb} MB, Chromium --dump-dom of the page $chromium_s"
