#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed binary:
# the manual page (rendering without warnings) and the copyright file are in
# place, --version answers, the program refuses a bad drive map with its
# message and exit status 2, and the README's cron line works as cron runs it.
set -euo pipefail
build=$1
fixture_env=$(cd "$(dirname "$0")/../common" && pwd)/fixture_env.sh
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/talvikon"
test -s "$prefix/share/man/man1/talvikon.1.gz"
test -s "$prefix/share/doc/talvikon/copyright"
man -l "$prefix/share/man/man1/talvikon.1.gz" 2>/dev/null | grep -q TALVIKON_DRIVES
# The manual page renders at 80 columns without a troff warning.
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/talvikon.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
"$prefix/bin/talvikon" --version | grep -qx 'talvikon [0-9.]*'
set +e
out=$(TALVIKON_DRIVES='C=/tmp,bogus' "$prefix/bin/talvikon" --batch --id X 2>&1 </dev/null)
status=$?
set -e
echo "$out"
[ "$status" -eq 2 ] || { echo "exit status $status, wanted 2"; exit 1; }
[ "$out" = "TALVIKON_DRIVES: bad entry \"C=/tmp,bogus\": unknown option 'bogus'" ] ||
  { echo "message: $out"; exit 1; }

# A build with a container library installs its reader where the installed
# program looks for it, and the installed program reads a container with it.
if [ -x "$build/talvikon-reader" ]; then
  test -x "$prefix/lib/talvikon/talvikon-reader"
  if command -v qemu-img >/dev/null && command -v mformat >/dev/null; then
    disk="$prefix/disk"
    mkdir -p "$disk"
    (cd "$disk" && . "$fixture_env" && printf 'MZ' >INSIDE.EXE &&
      mformat -i hd.img -C -T 8192 -h 2 -s 32 -v INSIDE :: && mcopy -i hd.img INSIDE.EXE ::/ &&
      qemu-img convert -O qcow2 hd.img hd.qcow2) >/dev/null 2>&1 ||
      { echo "the container fixture could not be made"; exit 1; }
    (cd "$disk" && "$prefix/bin/talvikon" --batch --drives "C=$disk/hd.qcow2" --id X \
      --output INSIDE.TK! </dev/null) || { echo "the installed program could not read hd.qcow2"; exit 1; }
    grep -q 'INSIDE   EXE' "$disk/INSIDE.TK!" || { echo "hd.qcow2's listing: $(cat "$disk/INSIDE.TK!")"; exit 1; }
  fi
fi

# The README's cron line runs as cron runs it (PATH=/usr/bin:/bin, nothing
# else in the environment), with the install prefix in place of /usr/local
# where `make install` puts the program, on a small tree.
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
cron=$(grep -m1 '^15 2 \* \* \* ' "$readme") || { echo "no cron line in README.md"; exit 1; }
command=${cron#15 2 \* \* \* }
case $command in
  *" /usr/local/bin/talvikon "*) ;;
  *) echo "the cron line does not name /usr/local/bin/talvikon: $command"; exit 1 ;;
esac
audit="$prefix/audit" tree="$prefix/tree"
mkdir -p "$audit" "$tree/DOS" && printf 'MZ' >"$tree/DOS/TOOL.EXE"
command=${command//\/usr\/local/$prefix}
command=${command//\/var\/lib\/audit/$audit}
env -i PATH=/usr/bin:/bin SHELL=/bin/sh HOME="$audit" LOGNAME=cron "TALVIKON_DRIVES=C=$tree" \
  /bin/sh -c "$command" </dev/null || { echo "the cron line failed: $command"; exit 1; }
grep -q '^No of disks=1, directories=2, files=1$' "$audit/totals.txt" ||
  { echo "the cron line's totals: $(cat "$audit/totals.txt")"; exit 1; }
grep -q "TOOL.EXE\$" <(tr -d '\r' <"$audit/tonight.csv") || { echo "the cron line's CSV"; exit 1; }
test -s "$audit/TONIGHT.TK!"
