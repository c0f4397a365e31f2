# shellcheck shell=bash
# Helpers the benchmark scripts share; sourced, never run.
seconds() { date +%s.%N; }
# The seconds from T0 to T1 (as seconds gives them), to PLACES decimals (2).
elapsed() { python3 -c "print(f'{$2-$1:.${3:-2}f}')"; }
# The seconds a command takes, its output dropped.
wall() { local t0 t1; t0=$(seconds); "$@" >/dev/null 2>&1; t1=$(seconds); elapsed "$t0" "$t1"; }
# The median of the arguments, or of the lines of standard input without any.
median() {
  if [ $# -gt 0 ]; then printf '%s\n' "$@"; else cat; fi |
    sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}
ratio() { python3 -c "print(f'{$1/max($2,0.001):.2f}')"; }
# The peak resident memory in MB of a /usr/bin/time -v report.
peak_mb() { awk -F: '/Maximum resident/ {printf "%.1f", $2/1024}' "$1"; }
