#!/usr/bin/env bash
# Audits many machines or disk collections at once with GNU parallel: one
# talvikon --batch run per machine, each writing its own listing and CSV
# file, then one CSV of them all (the header once, a machine column first).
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
# succeeded. OUT/all.csv is the joined file.
set -uo pipefail

usage() { sed -n '2,21s/^# \{0,1\}//p' "$0" >&2; exit 2; }

out="" jobs="" hosts="" extra=""
while getopts "o:j:S:a:h" flag; do
  case $flag in
    o) out=$OPTARG ;;
    j) jobs=$OPTARG ;;
    S) hosts=$OPTARG ;;
    a) extra=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$out" ] || usage
[ -n "$hosts" ] || [ $# -gt 0 ] || usage
command -v parallel >/dev/null || { echo "audit-many.sh: GNU parallel is needed" >&2; exit 2; }
mkdir -p "$out" && out=$(cd "$out" && pwd) || exit 2
talvikon=${TALVIKON:-talvikon}

status=0
if [ -n "$hosts" ]; then
  # On each host: the audit in a temporary directory, then the listing and
  # the CSV back on standard output as one line of base64 (a tar archive),
  # which --tag prefixes with the host's login.
  remote='d=$(mktemp -d) && cd "$d" &&
    talvikon --batch --id "$(hostname | cut -c1-30)" --output AUDIT.TK! --csv AUDIT.CSV '"$extra"' >/dev/null &&
    tar -cf - AUDIT.TK! AUDIT.CSV | base64 -w0; s=$?; echo; cd / && rm -rf "$d"; exit $s'
  parallel ${jobs:+-j "$jobs"} --sshlogin "$hosts" --nonall --tag "$remote" >"$out/.returned"
  status=$?
  got=" "
  while IFS=$'\t' read -r login data; do
    [ -n "$data" ] || continue
    host=${login##*@}
    host=${host##*/}
    mkdir -p "$out/.$host" &&
      base64 -d <<<"$data" | tar -xf - -C "$out/.$host" &&
      mv "$out/.$host/AUDIT.TK!" "$out/$host.TK!" &&
      mv "$out/.$host/AUDIT.CSV" "$out/$host.csv" &&
      got="$got${login#*/} "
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
      *) echo "audit-many.sh: $login: no listing came back" >&2; missing=$((missing + 1)) ;;
    esac
  done
  [ "$missing" -le "$status" ] || status=$((missing > 101 ? 101 : missing))
else
  for pair in "$@"; do
    case $pair in
      *=*) ;;
      *) echo "audit-many.sh: '$pair' is not NAME=DIR" >&2; exit 2 ;;
    esac
  done
  # Each run works in OUT, so the listing's name stays short (the field
  # takes 58 characters); its totals are kept beside it.
  # shellcheck disable=SC2016
  printf '%s\0' "$@" | parallel -0 ${jobs:+-j "$jobs"} --colsep '=' \
    'cd '"$(printf %q "$out")"' && '"$(printf %q "$talvikon")"' --batch --drives C={2} --id {1} \
       --output {1}.TK! --csv {1}.csv --overwrite '"$extra"' >{1}.totals'
  status=$?
fi

# One CSV of all machines: the header once, each row after its machine.
joined="$out/all.csv"
first=1
: >"$joined"
for csv in "$out"/*.csv; do
  [ "$csv" = "$joined" ] && continue
  [ -s "$csv" ] || continue
  machine=$(basename "$csv" .csv)
  quoted="\"${machine//\"/\"\"}\""
  if [ $first = 1 ]; then
    printf 'machine,' >>"$joined"
    head -n 1 "$csv" >>"$joined"
    first=0
  fi
  tail -n +2 "$csv" | sed "s/^/$(printf '%s' "$quoted" | sed 's/[\/&]/\\&/g'),/" >>"$joined"
done
exit "$status"
