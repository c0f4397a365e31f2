#!/usr/bin/env bash
# Audits generated trees through a terminal in display modes N and A, side by
# side with find(1) and a minimal walker (min_walk.c) on the same tree, and
# without the screen (--batch, mode N, with and without --csv); reports
# times, ratios and peak memory. With TALVIKON_BASE (another build of the
# program) its mode N run is timed too, and every listing of both builds must
# be the same bytes but for the run's date and clock.
# Usage: [RUNS=5] [TALVIKON_BASE=...] bench/walk/run.sh [FILES ...]   (default: 20000 200000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
binary=$(realpath "${TALVIKON:-$top/build/talvikon}")
base=${TALVIKON_BASE:+$(realpath "$TALVIKON_BASE")}
work=${BENCH_WORK:-/tmp/talvikon-bench}
mkdir -p "$work/out"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 200000)
cc -O2 -o "$work/min_walk" "$here/min_walk.c"

# shellcheck source=../lib.sh
. "$here/../lib.sh"
# A listing without the header dates, the snapshot's clock and the free space.
masked() { sed -E 's#[0-9]{2}/[0-9]{2}/[0-9]{2}#DD/MM/YY#g; s#[0-9]{2}:[0-9]{2}:[0-9]{2}#hh:mm:ss#g; s#Free Space: +[0-9]+#Free Space: n#' "$1"; }

for files in "${sizes[@]}"; do
  tree="$work/tree-$files"
  [ -L "$tree" ] && tree=$(realpath "$tree")  # a tree kept elsewhere
  [ -d "$tree" ] || python3 "$here/make_tree.py" "$tree" "$files" >/dev/null
  sync
  # Warm the caches once, then time the contenders in turn, RUNS rounds,
  # and take each one's median: the machines are shared and noisy.
  find "$tree" -printf '%s %T@ %p\n' >/dev/null
  finds=(); walks=(); ns=(); as=(); bs=(); cs=(); bases=()
  for round in $(seq "${RUNS:-5}"); do
    finds+=("$(wall find "$tree" -printf '%s %T@ %p\n')")
    walks+=("$(wall "$work/min_walk" "$tree")")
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
    if [ -n "$base" ]; then
      rm -f "$work/out/BASE.TK!"
      bases+=("$(python3 "$here/drive_run.py" "$base" "$tree" N "$work/out/BASE.TK!" "$work/out/time-base.txt")")
    fi
  done
  find_s=$(median "${finds[@]}"); walk_s=$(median "${walks[@]}")
  n_s=$(median "${ns[@]}"); a_s=$(median "${as[@]}")
  printf '%7d files: find %.2fs | min_walk %.2fs | mode N %.2fs (%sx find, %sx min_walk) | mode A %.2fs (%sx mode N) | peak RSS N %s MB, A %s MB\n' \
    "$files" "$find_s" "$walk_s" "$n_s" "$(ratio "$n_s" "$find_s")" "$(ratio "$n_s" "$walk_s")" \
    "$a_s" "$(ratio "$a_s" "$n_s")" "$(peak_mb "$work/out/time-N.txt")" "$(peak_mb "$work/out/time-A.txt")"
  b_s=$(median "${bs[@]}"); c_s=$(median "${cs[@]}")
  printf '%7d files: --batch N %.2fs (%sx mode N) | --batch N --csv %.2fs (%sx --batch N) | peak RSS %s MB, with CSV %s MB\n' \
    "$files" "$b_s" "$(ratio "$b_s" "$n_s")" "$c_s" "$(ratio "$c_s" "$b_s")" \
    "$(peak_mb "$work/out/time-batch.txt")" "$(peak_mb "$work/out/time-csv.txt")"
  if [ -n "$base" ]; then
    base_s=$(median "${bases[@]}")
    same=different
    if cmp -s <(masked "$work/out/BASE.TK!") <(masked "$work/out/LISTN.TK!") &&
       cmp -s <(masked "$work/out/BASE.TK!") <(masked "$work/out/LISTA.TK!"); then same=same; fi
    printf '%7d files: base build mode N %.2fs (%sx find), peak RSS %s MB; listings of both builds: %s (%s bytes)\n' \
      "$files" "$base_s" "$(ratio "$base_s" "$find_s")" "$(peak_mb "$work/out/time-base.txt")" "$same" \
      "$(wc -c <"$work/out/LISTN.TK!")"
  fi
done
