#!/usr/bin/env bash
# The Debian packages of tools/packages.txt, by group.
#   packages.sh list [GROUP...]     their names, one a line (every group without one)
#   packages.sh install [GROUP...]  installs the missing ones as root; names them otherwise
#   packages.sh readme              the README's list, one line a group
# Under CI=true a package that is missing and cannot be installed fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$here/packages.txt

# "GROUP NAME" for every package, in the file's order.
entries() {
  awk '/^\[/ { group = substr($1, 2, length($1) - 2); next }
       { sub(/#.*/, "") } NF { print group, $1 }' "$list"
}

names() {
  local wanted=" $* "
  entries | while read -r group name; do
    if [ $# -eq 0 ] || [[ "$wanted" == *" $group "* ]]; then echo "$name"; fi
  done
}

check_groups() {
  local group
  for group in "$@"; do
    grep -q "^\[$group\]" "$list" || { echo "packages.sh: no group [$group] in $list" >&2; exit 2; }
  done
}

install() {
  local missing=() name
  for name in $(names "$@"); do
    dpkg-query -W -f '${Status}' "$name" 2>/dev/null | grep -q 'ok installed' || missing+=("$name")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    # Waits for another apt or dpkg run to end rather than failing at once.
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      "${missing[@]}" >/dev/null
  elif [ "${CI:-}" = true ]; then
    echo "Missing Debian packages: ${missing[*]} (CI=true needs them all; install them as root)" >&2
    exit 1
  else
    echo "Missing Debian packages: ${missing[*]} (install them as root)"
  fi
}

# "- GROUP (what it is for): `a b c`" for each group.
readme() {
  local group title
  grep '^\[' "$list" | while read -r group title; do
    group=${group#[}
    group=${group%]}
    echo "- $group ($title): \`$(names "$group" | tr '\n' ' ' | sed 's/ $//')\`"
  done
}

command=${1:-}
shift || true
case $command in
  list) check_groups "$@" && names "$@" ;;
  install) check_groups "$@" && install "$@" ;;
  readme) readme ;;
  *) sed -n '2,6s/^# \{0,1\}//p' "$0" >&2 && exit 2 ;;
esac
