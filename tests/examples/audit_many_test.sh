#!/usr/bin/env bash
# examples/audit-many.sh on a few local trees with parallel -j 4, and on two
# "hosts" reached through a stand-in for ssh: one listing and one CSV per
# machine, every CSV row in the joined file once, the header once, a file
# name with a newline, a comma and a quote joined whole (sqlite3 reads it
# back), a failed audit counted in the exit status and named after its
# machine, and the script's own options checked.
# Usage: audit_many_test.sh TALVIKON-BINARY     (skipped without parallel)
set -euo pipefail
binary=$1
script=$(cd "$(dirname "$0")/../../examples" && pwd)/audit-many.sh
. "$(dirname "$0")/../common/skip.sh"
command -v parallel >/dev/null || skip_or_fail "GNU parallel is not installed"
work=$(mktemp -d /tmp/talvikon-many-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Four machines' trees, with 1 to 4 program files each.
for n in 1 2 3 4; do
  mkdir -p "$work/trees/pc $n/DOS"
  for i in $(seq "$n"); do printf 'MZ' >"$work/trees/pc $n/DOS/TOOL$i.EXE"; done
  printf 'text' >"$work/trees/pc $n/README.TXT"
done
(cd "$work/trees/pc 4/DOS" && zip -q ../GAMES.ZIP TOOL1.EXE)

TALVIKON=$binary "$script" -o "$work/out" -j 4 \
  "PC1=$work/trees/pc 1" "PC2=$work/trees/pc 2" "PC3=$work/trees/pc 3" "PC4=$work/trees/pc 4" ||
  fail "audit-many.sh exit status $?"
header='machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,host_path'
total=0
for n in 1 2 3 4; do
  listing="$work/out/PC$n.TK!" csv="$work/out/PC$n.csv"
  grep -q $'\t\tAudit of Machine Id: PC'"$n"$'\r$' "$listing" || fail "PC$n: listing header"
  lines=$(grep -c $'  ---a     C:\\\\DOS\\\\\r$\|????  >  C:\\\\GAMES.ZIP\r$' "$listing" || true)
  want=$((n + (n == 4)))
  [ "$lines" = "$want" ] || fail "PC$n: $lines program lines, wanted $want"
  [ "$(head -n 1 "$csv" | tr -d '\r')" = "$header" ] || fail "PC$n: CSV header"
  [ "$(($(wc -l <"$csv") - 1))" = "$want" ] || fail "PC$n: CSV rows"
  [ "$(tail -n +2 "$csv" | cut -d, -f1 | sort -u)" = "PC$n" ] || fail "PC$n: machine column"
  grep -q "^No of disks=1, directories=2, files=$((n + 1 + (n == 4)))\$" "$work/out/PC$n.totals" ||
    fail "PC$n: totals"
  total=$((total + want))
done
joined="$work/out/all.csv"
[ "$(head -n 1 "$joined" | tr -d '\r')" = "$header" ] || fail "joined header"
[ "$(grep -c "^machine," "$joined")" = 1 ] || fail "the header more than once"
[ "$(($(wc -l <"$joined") - 1))" = "$total" ] || fail "joined rows"
for n in 1 2 3 4; do
  tail -n +2 "$work/out/PC$n.csv" | while IFS= read -r row; do
    grep -qxF -- "$row" "$joined" || fail "PC$n row not joined: $row"
  done
done

# A file name holding a newline, a comma and a quote gives a row over two
# physical lines; the join keeps it whole and sqlite3 reads every row back.
odd=$'we\nird,"1".EXE'
mkdir -p "$work/trees/odd"
printf 'MZ' >"$work/trees/odd/$odd"
printf 'MZ' >"$work/trees/odd/PLAIN.EXE"
TALVIKON=$binary "$script" -o "$work/odd" -j 2 "ODD=$work/trees/odd" "PC1=$work/trees/pc 1" ||
  fail "odd name: exit status $?"
if command -v sqlite3 >/dev/null; then
  db="$work/all.db"
  sqlite3 "$db" ".import --csv '$work/odd/all.csv' audit" 2>"$work/sqlite.err" ||
    fail "sqlite3 import: $(cat "$work/sqlite.err")"
  [ ! -s "$work/sqlite.err" ] || fail "sqlite3 import: $(cat "$work/sqlite.err")"
  [ "$(sqlite3 "$db" 'select count(*) from audit')" = 3 ] || fail "sqlite3: rows"
  [ "$(sqlite3 "$db" "select count(*) from audit where machine = 'ODD'")" = 2 ] ||
    fail "sqlite3: the odd machine's rows"
  got=$(sqlite3 "$db" "select host_path || '|' from audit where name like 'WE%'")
  # The CSV writes the line break of a host name as \x0A, the comma and quote as they are.
  [ "$got" = "$work/trees/odd/we\\x0Aird,\"1\".EXE|" ] || fail "sqlite3: host path $got"
  stamps=$(sqlite3 "$db" "select distinct length(audited_at) from audit")
  [ "$stamps" = 25 ] || fail "sqlite3: audited_at $stamps"
else
  warn_or_fail "sqlite3 is not installed: the import of the joined file is not checked"
fi

# Machines whose audit fails (identifications the field refuses) are counted
# in the exit status and named in their error lines, and leave no totals;
# the others are still joined.
set +e
TALVIKON=$binary "$script" -o "$work/out2" -j 4 "PC1=$work/trees/pc 1" "PC{2}=$work/trees/pc 2" \
  "café=$work/trees/pc 3" 2>"$work/out2.err"
status=$?
set -e
[ "$status" = 2 ] || fail "two failed audits gave exit status $status"
[ "$(($(wc -l <"$work/out2/all.csv") - 1))" = 1 ] || fail "the good machine's row"
field="characters from blank to 'z'"
expected="audit-many.sh: PC{2}: talvikon: option '--id' takes only $field
audit-many.sh: PC{2}: Try 'talvikon --help' for more information.
audit-many.sh: café: talvikon: option '--id' takes only $field
audit-many.sh: café: Try 'talvikon --help' for more information."
[ "$(sort "$work/out2.err")" = "$(sort <<<"$expected")" ] ||
  fail "failed audits' messages: $(cat "$work/out2.err")"
[ ! -e "$work/out2/café.totals" ] && [ ! -e "$work/out2/PC{2}.totals" ] ||
  fail "a failed audit left its totals"
ls -A "$work/out2" | grep -q '\.err$' && fail "error files left behind"

# The script's own options are checked before parallel runs: status 2 and
# one line that says what is wrong.
usage_case() {
  local want=$1
  shift
  set +e
  TALVIKON=$binary "$script" "$@" >"$work/usage.out" 2>"$work/usage.err"
  local got=$?
  set -e
  [ "$got" = 2 ] || fail "$*: exit status $got"
  [ "$(cat "$work/usage.err")" = "audit-many.sh: $want" ] || fail "$*: $(cat "$work/usage.err")"
}
usage_case "-j takes a number of jobs (N, +N, -N or N%), not 'foo'" -o "$work/u" -j foo "A=/tmp"
usage_case "option -j needs a value (try -h)" -o "$work/u" -j
usage_case "unknown option -x (try -h)" -x -o "$work/u" "A=/tmp"
usage_case "-o OUT, the folder of the results, is needed (try -h)" "A=/tmp"
usage_case "'nodir' is not NAME=DIR" -o "$work/u" nodir
usage_case "no machines: NAME=DIR... or -S HOSTS (try -h)" -o "$work/u"
for jobs in 4 +2 -1 50% 0; do
  TALVIKON=$binary "$script" -o "$work/jobs" -j "$jobs" "PC1=$work/trees/pc 1" ||
    fail "-j $jobs refused"
done

# Hosts: a stand-in for ssh runs each host's command here, with the host's
# name as its hostname and the built talvikon as the installed one.
mkdir -p "$work/bin"
cat >"$work/bin/ssh" <<'SSH'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  case $1 in
    -l | -p | -o | -i) shift 2 ;;
    --) shift; break ;;
    -*) shift ;;
    *) host=$1; shift; break ;;
  esac
done
[ "${1:-}" = -- ] && shift
# sshd gives the command the login shell in SHELL, and parallel runs its
# jobs there with it. A "mute" host runs nothing and ends well, as a host
# whose shell is broken may.
[ "$host" = mute ] && exit 0
# A "halfway" host has a drive that cannot be read beside its good one.
[ "$host" = halfway ] && export TALVIKON_DRIVES="$TALVIKON_DRIVES;D=/nonexistent-talvikon-dir"
mkdir -p "$FAKE_HOMES/$host" && cd "$FAKE_HOMES/$host" &&
  FAKE_HOST=$host SHELL=/bin/bash exec bash -c "$*"
SSH
printf '#!/bin/sh\necho "$FAKE_HOST"\n' >"$work/bin/hostname"
ln -s "$binary" "$work/bin/talvikon"
ln -s "$(dirname "$binary")/talvikon-report" "$work/bin/talvikon-report"
chmod +x "$work/bin/ssh" "$work/bin/hostname"
PATH="$work/bin:$PATH" PARALLEL_SSH="$work/bin/ssh" FAKE_HOMES="$work/homes" \
  TALVIKON_DRIVES="C=$work/trees/pc 2" "$script" -o "$work/hosts" -S alpha,user@beta ||
  fail "hosts: exit status $?"
for host in alpha beta; do
  grep -q $'\t\tAudit of Machine Id: '"$host"$'\r$' "$work/hosts/$host.TK!" || fail "$host listing"
  [ "$(($(wc -l <"$work/hosts/$host.csv") - 1))" = 2 ] || fail "$host CSV"
done
[ "$(($(wc -l <"$work/hosts/all.csv") - 1))" = 4 ] || fail "hosts joined"
# The estate's page: both machines, in the text a browser shows.
if command -v w3m >/dev/null; then
  page=$(w3m -dump -cols 80 "$work/hosts/report.html")
  for host in alpha beta; do
    grep -qw "$host" <<<"$page" || fail "report.html does not name $host"
  done
else
  grep -q '<html' "$work/hosts/report.html" || fail "no report.html"
fi

# A host that sends nothing back is a failed audit, named on standard error,
# though its command ended well; the other host is still joined.
set +e
PATH="$work/bin:$PATH" PARALLEL_SSH="$work/bin/ssh" FAKE_HOMES="$work/homes" \
  TALVIKON_DRIVES="C=$work/trees/pc 2" "$script" -o "$work/hosts2" -S 2/alpha,user@mute \
  2>"$work/hosts2.err"
status=$?
set -e
[ "$status" = 1 ] || fail "a mute host gave exit status $status"
[ "$(cat "$work/hosts2.err")" = "audit-many.sh: user@mute: no listing came back" ] ||
  fail "mute host message: $(cat "$work/hosts2.err")"
[ "$(($(wc -l <"$work/hosts2/all.csv") - 1))" = 2 ] || fail "the answering host's rows"

# A host whose audit could not read everything (status 1) is a failed audit,
# named, but its listing and CSV come back all the same; only the complete
# audit is joined.
set +e
PATH="$work/bin:$PATH" PARALLEL_SSH="$work/bin/ssh" FAKE_HOMES="$work/homes" \
  TALVIKON_DRIVES="C=$work/trees/pc 2" "$script" -o "$work/hosts3" -S alpha,halfway \
  2>"$work/hosts3.err"
status=$?
set -e
[ "$status" = 1 ] || fail "a halfway host gave exit status $status"
# The host's own lines come through, tagged with its name, then the script's.
grep -qFx $'halfway\ttalvikon: D: (/nonexistent-talvikon-dir): No such file or directory; the drive was not audited' "$work/hosts3.err" &&
  [ "$(tail -1 "$work/hosts3.err")" = "audit-many.sh: halfway: the audit ended with status 1; its listing and CSV are in $work/hosts3" ] ||
  fail "halfway host message: $(cat "$work/hosts3.err")"
grep -q $'\t\tAudit of Machine Id: halfway\r$' "$work/hosts3/halfway.TK!" || fail "halfway listing"
[ "$(($(wc -l <"$work/hosts3/halfway.csv") - 1))" = 2 ] || fail "halfway CSV"
[ "$(($(wc -l <"$work/hosts3/all.csv") - 1))" = 2 ] || fail "only the complete audit joined"
echo "audit-many.sh: 4 trees, an odd name, failed audits, bad options, 2 hosts, a mute and a halfway one as expected"
