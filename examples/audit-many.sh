#!/usr/bin/env bash
# Audits many machines or disk collections at once with GNU parallel: one
# talvikon --batch run per machine, each writing its own listing and CSV
# file, then one CSV of them all (the header once; every row names its
# machine and its run's start).
#
#   Local trees, N at a time (-j N; default: one per processor core):
#     audit-many.sh -o OUT [-j N] NAME=DIR...
#   Each DIR is audited as drive C: under the machine identification NAME,
#   into OUT/NAME.TK! and OUT/NAME.csv.
#
#   Hosts, over ssh (talvikon installed on each, every local hard disk):
#     audit-many.sh -o OUT -S host1,user@host2,...
#   into OUT/HOST.TK! and OUT/HOST.csv, the host's name as identification.
#
#   -a 'OPTIONS'  more talvikon options for every run, e.g. '--no-explode'
#
# Exit status: 0 when every audit succeeded, otherwise the number of failed
# audits (as parallel counts them; a host that sent nothing back counts as
# failed), at most 101; the joined CSV then holds the machines that
# succeeded. OUT/all.csv is the joined file; OUT/report.html the page of
# the whole estate that talvikon-report makes of every OUT/*.csv (beside
# the talvikon run, or on PATH; TALVIKON_REPORT names another). 2 for a
# usage error.
set -uo pipefail

me=audit-many.sh
refuse() { echo "$me: $*" >&2; exit 2; }

out="" jobs="" hosts="" extra=""
while getopts ":o:j:S:a:h" flag; do
  case $flag in
    o) out=$OPTARG ;;
    j) jobs=$OPTARG ;;
    S) hosts=$OPTARG ;;
    a) extra=$OPTARG ;;
    h) sed -n '2,22s/^# \{0,1\}//p' "$0"; exit 0 ;;
    :) refuse "option -$OPTARG needs a value (try -h)" ;;
    *) refuse "unknown option -$OPTARG (try -h)" ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$out" ] || refuse "-o OUT, the folder of the results, is needed (try -h)"
[ -n "$hosts" ] || [ $# -gt 0 ] || refuse "no machines: NAME=DIR... or -S HOSTS (try -h)"
[ -z "$hosts" ] || [ $# -eq 0 ] || refuse "-S HOSTS and NAME=DIR arguments exclude each other"
# parallel's own forms: a count, +N or -N from the cores, or N% of them.
[[ -z "$jobs" || "$jobs" =~ ^[+-]?[0-9]+%?$ ]] ||
  refuse "-j takes a number of jobs (N, +N, -N or N%), not '$jobs'"
for pair in "$@"; do
  case $pair in
    ?*=*) ;;
    *) refuse "'$pair' is not NAME=DIR" ;;
  esac
done
command -v parallel >/dev/null || { echo "$me: GNU parallel is needed" >&2; exit 2; }
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
talvikon=${TALVIKON:-talvikon}

status=0
joined_names=()  # the machines whose audit succeeded, in the order given
if [ -n "$hosts" ]; then
  # On each host: the audit in a temporary directory, then its exit status,
  # a colon and the listing and the CSV as one line of base64 (a tar
  # archive), which --tag prefixes with the host's login. An audit that could
  # not read everything (status 1) sends back what it wrote all the same.
  remote='d=$(mktemp -d) && cd "$d" || exit 1
    talvikon --batch --id "$(hostname | cut -c1-30)" --output AUDIT.TK! --csv AUDIT.CSV '"$extra"' >/dev/null
    s=$?
    if [ -e AUDIT.TK! ] && [ -e AUDIT.CSV ]; then
      printf "%s:" "$s"; tar -cf - AUDIT.TK! AUDIT.CSV | base64 -w0 || s=1; echo
    fi
    cd / && rm -rf "$d"; exit $s'
  parallel ${jobs:+-j "$jobs"} --sshlogin "$hosts" --nonall --tag "$remote" >"$out/.returned"
  status=$?
  got=" "
  while IFS=$'\t' read -r login data; do
    [ -n "$data" ] || continue
    host=${login##*@}
    host=${host##*/}
    code=${data%%:*} data=${data#*:}
    mkdir -p "$out/.$host" &&
      base64 -d <<<"$data" | tar -xf - -C "$out/.$host" &&
      mv "$out/.$host/AUDIT.TK!" "$out/$host.TK!" &&
      mv "$out/.$host/AUDIT.CSV" "$out/$host.csv" &&
      got="$got${login#*/} " &&
      if [ "$code" = 0 ]; then
        joined_names+=("$host")
      else
        # Counted as failed by parallel's status; its files are kept, not joined.
        echo "$me: ${login#*/}: the audit ended with status $code; its listing and CSV are in $out" >&2
      fi
    rm -rf "$out/.$host"
  done <"$out/.returned"
  rm -f "$out/.returned"
  # A host that sent nothing back (its shell ran nothing, the transfer was
  # cut short) is a failed audit too, even when parallel saw no error.
  missing=0
  IFS=, read -ra logins <<<"$hosts"
  for login in "${logins[@]}"; do
    login=${login#*/}
    case $got in
      *" $login "*) ;;
      *) echo "$me: $login: no listing came back" >&2; missing=$((missing + 1)) ;;
    esac
  done
  [ "$missing" -le "$status" ] || status=$((missing > 101 ? 101 : missing))
else
  # The names and the drive maps, NUL-separated: a directory may hold any
  # character, and the map's own ones (\ , ;) are quoted with a backslash.
  names=() maps=()
  for pair in "$@"; do
    name=${pair%%=*} dir=${pair#*=}
    dir=${dir//\\/\\\\} dir=${dir//,/\\,} dir=${dir//;/\\;}
    names+=("$name") maps+=("C=$dir")
    rm -f "$out/$name.totals"
  done
  # Each run works in OUT and keeps its totals there, only when it
  # succeeded; its error lines are named after the machine.
  # shellcheck disable=SC2016
  parallel -0 --link ${jobs:+-j "$jobs"} -a <(printf '%s\0' "${names[@]}") \
    -a <(printf '%s\0' "${maps[@]}") \
    'cd '"$(printf %q "$out")"' || exit 1
     '"$(printf %q "$talvikon")"' --batch --drives {2} --id {1} --output {1}.TK! --csv {1}.csv \
       --overwrite '"$extra"' >{1}.totals 2>.{1}.err
     s=$?
     while IFS= read -r line; do printf "%s: %s: %s\n" '"$me"' {1} "$line"; done <.{1}.err >&2
     rm -f .{1}.err
     [ $s = 0 ] || rm -f {1}.totals
     exit $s'
  status=$?
  for name in "${names[@]}"; do
    [ -e "$out/$name.totals" ] && joined_names+=("$name")
  done
fi

# One CSV of all machines that succeeded: the header once (the first
# physical line of each file; a row may span lines), then every file's rows
# as they stand.
joined="$out/all.csv"
header=""
: >"$joined"
for name in "${joined_names[@]}"; do
  csv="$out/$name.csv"
  if [ ! -s "$csv" ]; then
    echo "$me: $name: no CSV file came of the audit; not joined" >&2
    status=$((status < 101 ? status + 1 : 101))
    continue
  fi
  IFS= read -r first <"$csv"
  if [ -z "$header" ]; then
    header=$first
    printf '%s\n' "$header" >>"$joined"
  elif [ "$first" != "$header" ]; then
    echo "$me: $name: $name.csv has other columns than the first file; not joined" >&2
    status=$((status < 101 ? status + 1 : 101))
    continue
  fi
  tail -n +2 "$csv" >>"$joined"
done

# One page of the whole estate from the machines' own files (each names its
# machine, and an audit loaded twice counts once), OUT/report.html, replaced
# each run. talvikon-report stands beside the talvikon used, or on PATH.
report=${TALVIKON_REPORT:-}
if [ -z "$report" ]; then
  case $talvikon in
    */*) report=$(dirname "$talvikon")/talvikon-report ;;
    *) report=talvikon-report ;;
  esac
fi
csvs=()
for csv in "$out"/*.csv; do [ "$csv" = "$joined" ] || [ ! -s "$csv" ] || csvs+=("$csv"); done
if [ ${#csvs[@]} -gt 0 ]; then
  "$report" -o "$out/report.html" "${csvs[@]}" >/dev/null ||
    { echo "$me: $out/report.html could not be written" >&2; [ "$status" -ne 0 ] || status=1; }
fi
exit "$status"
