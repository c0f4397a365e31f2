#!/usr/bin/env bash
# Start-up of the program: `talvikon --version`, and a run under --batch that
# audits an empty directory, for this build and the build without container
# libraries (and, with TALVIKON_BASE set, another build), side by side in one
# run: ROUNDS rounds, each timing every contender in turn with hyperfine (no
# shell in between, a short warm-up, RUNS runs), so that a load that comes
# and goes falls on all alike; the medians of all their runs are compared.
# Usage: [ROUNDS=50] [RUNS=6] [BUILD=build] [PLAIN_BUILD=build-no-containers]
#        [TALVIKON_BASE=/path/to/talvikon] bench/startup/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
build=${BUILD:-build}
plain=${PLAIN_BUILD:-build-no-containers}
rounds=${ROUNDS:-50}
runs=${RUNS:-6}
work=${BENCH_DIR:-/tmp/talvikon-bench}/startup
mkdir -p "$work/empty" "$work/out"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target talvikon >/dev/null
cmake -S . -B "$plain" -DTALVIKON_CONTAINERS=OFF >/dev/null
cmake --build "$plain" -j "${JOBS:-4}" --target talvikon >/dev/null

names=(this plain)
binaries=("$PWD/$build/talvikon" "$PWD/$plain/talvikon")
if [ -n "${TALVIKON_BASE:-}" ]; then
  names+=(base)
  binaries+=("$TALVIKON_BASE")
fi
for i in "${!names[@]}"; do
  loaded=$(ldd "${binaries[$i]}" | awk '/=>/ {print $1}')
  echo "${names[$i]}: ${binaries[$i]}: $(wc -l <<<"$loaded") libraries loaded;" \
    "container libraries: $(grep -E '^lib(vhdi|vmdk|qcow|ewf|bfio)' <<<"$loaded" | tr '\n' ' ')"
done

# Each round times every contender in turn, for each kind of start.
rm -f "$work"/out/*.json
for round in $(seq "$rounds"); do
  for i in "${!names[@]}"; do
    binary=${binaries[$i]}
    hyperfine -N --warmup 3 --runs "$runs" --style none \
      --export-json "$work/out/version-$i-$round.json" "$binary --version" >/dev/null
    hyperfine -N --warmup 3 --runs "$runs" --style none \
      --export-json "$work/out/batch-$i-$round.json" \
      "$binary --batch --drives C=$work/empty --id START --output $work/out/START.TK! --overwrite" \
      >/dev/null
  done
done

python3 - "$work/out" "$rounds" "${names[@]}" <<'PY'
import json, statistics, sys
out, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def median_ms(label, i):
    times = []
    for r in range(1, rounds + 1):
        times += json.load(open(f"{out}/{label}-{i}-{r}.json"))["results"][0]["times"]
    return statistics.median(times) * 1000, len(times)
print(f"{'build':8} {'--version':>10} {'/ plain':>8} {'--batch':>10} {'/ plain':>8}   runs")
plain = {label: median_ms(label, 1)[0] for label in ("version", "batch")}
for i, name in enumerate(names):
    (v, n), (b, _) = median_ms("version", i), median_ms("batch", i)
    print(f"{name:8} {v:8.2f}ms {v / plain['version']:8.2f} {b:8.2f}ms "
          f"{b / plain['batch']:8.2f}   {n}")
PY
