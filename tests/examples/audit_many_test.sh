#!/usr/bin/env bash
# examples/audit-many.sh on a few local trees with parallel -j 4, and on two
# "hosts" reached through a stand-in for ssh: one listing and one CSV per
# machine, every CSV row in the joined file once after its machine, the
# header once, and a failed audit counted in the exit status.
# Usage: audit_many_test.sh TALVIKON-BINARY     (exit 77: skipped, no parallel)
set -euo pipefail
binary=$1
script=$(cd "$(dirname "$0")/../../examples" && pwd)/audit-many.sh
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }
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
header='drive,directory,name,extension,size,date,time,attributes,archive,host_path'
total=0
for n in 1 2 3 4; do
  listing="$work/out/PC$n.TK!" csv="$work/out/PC$n.csv"
  grep -q $'\t\tAudit of Machine Id: PC'"$n"$'\r$' "$listing" || fail "PC$n: listing header"
  lines=$(grep -c $'  ---a     C:\\\\DOS\\\\\r$\|????  >  C:\\\\GAMES.ZIP\r$' "$listing" || true)
  want=$((n + (n == 4)))
  [ "$lines" = "$want" ] || fail "PC$n: $lines program lines, wanted $want"
  [ "$(head -n 1 "$csv" | tr -d '\r')" = "$header" ] || fail "PC$n: CSV header"
  [ "$(($(wc -l <"$csv") - 1))" = "$want" ] || fail "PC$n: CSV rows"
  grep -q "^No of disks=1, directories=2, files=$((n + 1 + (n == 4)))\$" "$work/out/PC$n.totals" ||
    fail "PC$n: totals"
  total=$((total + want))
done
joined="$work/out/all.csv"
[ "$(head -n 1 "$joined" | tr -d '\r')" = "machine,$header" ] || fail "joined header"
[ "$(grep -c "^machine," "$joined")" = 1 ] || fail "the header more than once"
[ "$(($(wc -l <"$joined") - 1))" = "$total" ] || fail "joined rows"
for n in 1 2 3 4; do
  for row in $(tail -n +2 "$work/out/PC$n.csv" | tr -d '\r' | tr ' ' '#'); do
    grep -qxF "\"PC$n\",$(tr '#' ' ' <<<"$row")"$'\r' "$joined" || fail "PC$n row not joined: $row"
  done
done

# A machine whose audit fails (an identification its field refuses) is
# counted in the exit status; the others are still joined.
set +e
TALVIKON=$binary "$script" -o "$work/out2" -j 4 "PC1=$work/trees/pc 1" "PC{2}=$work/trees/pc 2" \
  2>/dev/null
status=$?
set -e
[ "$status" = 1 ] || fail "one failed audit gave exit status $status"
[ "$(($(wc -l <"$work/out2/all.csv") - 1))" = 1 ] || fail "the good machine's row"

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
mkdir -p "$FAKE_HOMES/$host" && cd "$FAKE_HOMES/$host" &&
  FAKE_HOST=$host SHELL=/bin/bash exec bash -c "$*"
SSH
printf '#!/bin/sh\necho "$FAKE_HOST"\n' >"$work/bin/hostname"
ln -s "$binary" "$work/bin/talvikon"
chmod +x "$work/bin/ssh" "$work/bin/hostname"
PATH="$work/bin:$PATH" PARALLEL_SSH="$work/bin/ssh" FAKE_HOMES="$work/homes" \
  TALVIKON_DRIVES="C=$work/trees/pc 2" "$script" -o "$work/hosts" -S alpha,user@beta ||
  fail "hosts: exit status $?"
for host in alpha beta; do
  grep -q $'\t\tAudit of Machine Id: '"$host"$'\r$' "$work/hosts/$host.TK!" || fail "$host listing"
  [ "$(($(wc -l <"$work/hosts/$host.csv") - 1))" = 2 ] || fail "$host CSV"
done
[ "$(($(wc -l <"$work/hosts/all.csv") - 1))" = 4 ] || fail "hosts joined"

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
echo "audit-many.sh: 4 trees, a failed audit, 2 hosts and a mute one as expected"
