#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed
# talvikon-report: its manual page is in place and renders at 80 columns
# without a warning, --version names the package's version, and it writes a
# page from a CSV file and refuses a usage error with status 2.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
report="$prefix/bin/talvikon-report"
test -x "$report"
man_page="$prefix/share/man/man1/talvikon-report.1.gz"
test -s "$man_page"
man -l "$man_page" 2>/dev/null | grep -q 'latest_audits'
warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "manual page warnings: $warnings"; exit 1; }
[ "$("$report" --version)" = "talvikon-report $("$prefix/bin/talvikon" --version | cut -d' ' -f2)" ]
cd "$prefix"
printf 'drive,directory,name,extension,size,date,time,attributes,archive,host_path\r\n' >pc.csv
printf 'C:,C:\\,COMMAND,COM,47845,1991-04-09,05:00:00,---a,,/pc/command.com\r\n' >>pc.csv
"$report" -o page.html pc.csv >/dev/null 2>&1
grep -q '<td>COMMAND</td>' page.html
set +e
"$report" --no-such-option pc.csv 2>/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || { echo "exit status $status, wanted 2"; exit 1; }
