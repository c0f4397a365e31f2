#!/usr/bin/env bash
# The Debian package that `make deb` left in BUILD: it depends on the
# container libraries the program reads with; installed with its
# dependencies, its manual page and copyright file are in place, and the
# installed program gives its version and refuses a malformed drive map with
# status 2. Then it is removed again, also when a check fails or the run is
# stopped. Installing needs root: without it the rest is left out (under
# CI=true that fails). An installed talvikon is not replaced, except under
# CI=true, where it can only be one that an ended run left behind.
# Usage: check-package.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/common/skip.sh
build=$1
debs=("$build"/talvikon_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "check-package.sh: wanted one talvikon_*.deb in $build, found: ${debs[*]}" >&2
  exit 1
fi
deb=$(realpath "${debs[0]}")

depends=$(dpkg-deb -f "$deb" Depends)
# The names alone, one a line: "libmount1, libbfio1 (>= 20120425)" gives
# libmount1 and libbfio1.
depends_names=$(tr ',' '\n' <<<"$depends" | sed -e 's/^ *//' -e 's/[ (].*//')
for lib in libvhdi1 libvmdk1 libqcow1 libewf2 libmount1 libblkid1 'libssl3|libssl3t64'; do
  grep -qxE "$lib" <<<"$depends_names" ||
    { echo "talvikon.deb does not depend on $lib: $depends" >&2; exit 1; }
done

if [ "$(id -u)" != 0 ]; then
  warn_or_fail "not root: the package is not installed and checked"
  exit 0
fi
if dpkg-query -W -f '${Status}' talvikon 2>/dev/null | grep -q 'ok installed'; then
  if [ "${CI:-}" != true ]; then
    echo "check-package.sh: talvikon $(dpkg-query -W -f '${Version}' talvikon) is installed;" \
      "remove it first (dpkg -r talvikon) for this check to install its own" >&2
    exit 1
  fi
  echo "talvikon $(dpkg-query -W -f '${Version}' talvikon) was left installed: replaced and removed"
fi

# From here on the package goes again however the script ends.
finish() {
  local status=$?
  if ! dpkg -r talvikon >/dev/null; then
    echo "check-package.sh: talvikon could not be removed" >&2
    status=1
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >/dev/null
test -s /usr/share/man/man1/talvikon.1.gz || { echo "no manual page installed" >&2; exit 1; }
test -s /usr/share/doc/talvikon/copyright || { echo "no copyright file installed" >&2; exit 1; }
version="talvikon $(dpkg-query -W -f '${Version}' talvikon)"
[ "$(/usr/bin/talvikon --version)" = "$version" ] ||
  { echo "installed talvikon --version: $(/usr/bin/talvikon --version), wanted $version" >&2; exit 1; }
report="talvikon-report $(dpkg-query -W -f '${Version}' talvikon)"
[ "$(/usr/bin/talvikon-report --version)" = "$report" ] ||
  { echo "installed talvikon-report --version: $(/usr/bin/talvikon-report --version), wanted $report" >&2; exit 1; }
test -s /usr/share/man/man1/talvikon-report.1.gz || { echo "no talvikon-report manual page" >&2; exit 1; }
# A malformed drive map (an option no entry takes) is refused with status 2,
# under --batch so that no missing terminal gives that status instead.
set +e
TALVIKON_DRIVES='C=/tmp,bogus' /usr/bin/talvikon --batch --id CI </dev/null
status=$?
set -e
[ "$status" -eq 2 ] || { echo "installed talvikon: exit status $status, wanted 2" >&2; exit 1; }
echo "the package installs, its program runs, and it is removed again"
