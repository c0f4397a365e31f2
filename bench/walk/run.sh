#!/usr/bin/env bash
# Audits generated trees through a terminal in display modes N and A, side by
# side with find(1) on the same tree, and without the screen (--batch, mode N,
# with and without --csv); reports times, ratios and peak memory.
# Usage: [RUNS=5] bench/walk/run.sh [FILES ...]   (default: 20000 200000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=${TALVIKON:-$top/build/talvikon}
work=${BENCH_WORK:-/tmp/talvikon-bench}
mkdir -p "$work/out"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 200000)

seconds() { date +%s.%N; }
peak_mb() { awk -F: '/Maximum resident/ {printf "%.1f", $2/1024}' "$1"; }

for files in "${sizes[@]}"; do
  tree="$work/tree-$files"
  [ -d "$tree" ] || python3 "$here/make_tree.py" "$tree" "$files" >/dev/null
  sync
  # Warm the caches once, then time the three contenders in turn, RUNS
  # rounds, and take each one's median: the machines are shared and noisy.
  find "$tree" -printf '%s %T@ %p\n' >/dev/null
  finds=(); ns=(); as=(); bs=(); cs=()
  for round in $(seq "${RUNS:-5}"); do
    t0=$(seconds); find "$tree" -printf '%s %T@ %p\n' >/dev/null; t1=$(seconds)
    finds+=("$(python3 -c "print(f'{$t1-$t0:.2f}')")")
    for mode in N A; do
      rm -f "$work/out/LIST$mode.TK!"
      # The program's own "Analysis ran for" figure: the scan, without the prompts.
      t=$(python3 "$here/drive_run.py" "$binary" "$tree" "$mode" "$work/out/LIST$mode.TK!" "$work/out/time-$mode.txt")
      if [ "$mode" = N ]; then ns+=("$t"); else as+=("$t"); fi
    done
    # The run without the screen in mode N, alone and with its CSV companion.
    for variant in batch csv; do
      (cd "$work/out" && /usr/bin/time -v -o "time-$variant.txt" "$binary" --batch --drives "C=$tree" \
        --display N --id BENCH --output "LIST$variant.TK!" --overwrite \
        $([ "$variant" = csv ] && echo --csv LIST.CSV) >"totals-$variant.txt" 2>/dev/null)
      t=$(sed -n 's/^Analysis ran for \(.*\) seconds$/\1/p' "$work/out/totals-$variant.txt")
      if [ "$variant" = batch ]; then bs+=("$t"); else cs+=("$t"); fi
    done
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
  find_s=$(median "${finds[@]}"); n_s=$(median "${ns[@]}"); a_s=$(median "${as[@]}")
  printf '%7d files: find %6.2fs | mode N %6.2fs (%.2fx find) | mode A %6.2fs (%.2fx mode N) | peak RSS N %s MB, A %s MB\n' \
    "$files" "$find_s" "$n_s" "$(python3 -c "print($n_s/max($find_s,0.001))")" \
    "$a_s" "$(python3 -c "print($a_s/max($n_s,0.001))")" \
    "$(peak_mb "$work/out/time-N.txt")" "$(peak_mb "$work/out/time-A.txt")"
  b_s=$(median "${bs[@]}"); c_s=$(median "${cs[@]}")
  printf '%7d files: --batch N %6.2fs (%.2fx mode N) | --batch N --csv %6.2fs (%.2fx --batch N) | peak RSS %s MB, with CSV %s MB\n' \
    "$files" "$b_s" "$(python3 -c "print($b_s/max($n_s,0.001))")" \
    "$c_s" "$(python3 -c "print($c_s/max($b_s,0.001))")" \
    "$(peak_mb "$work/out/time-batch.txt")" "$(peak_mb "$work/out/time-csv.txt")"
done
