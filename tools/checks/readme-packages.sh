#!/usr/bin/env bash
# README.md's package list is the one tools/packages.sh writes from
# tools/packages.txt: the lines between its two marker comments.
# With --write (`make readme-packages`) it is written there instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
readme=README.md
begin='<!-- The package list, written from tools/packages.txt by `make readme-packages`. -->'
end='<!-- The end of the package list. -->'
if [ "$(grep -cxF -- "$begin" "$readme")" != 1 ] || [ "$(grep -cxF -- "$end" "$readme")" != 1 ]; then
  echo "$readme: wanted each of these lines once: $begin $end" >&2
  exit 1
fi
wanted=$(bash tools/packages.sh readme)
if [ "${1:-}" = --write ]; then
  awk -v begin="$begin" -v end="$end" -v list="$wanted" '
    $0 == begin { print; print list; skip = 1; next }
    $0 == end { skip = 0 }
    !skip' "$readme" >"$readme.new"
  mv "$readme.new" "$readme"
  exit 0
fi
have=$(awk -v begin="$begin" -v end="$end" '$0 == end { inside = 0 } inside; $0 == begin { inside = 1 }' "$readme")
if [ "$have" != "$wanted" ]; then
  echo "$readme: the package list is not tools/packages.txt's; \`make readme-packages\` writes it:" >&2
  diff <(echo "$have") <(echo "$wanted") >&2 || true
  exit 1
fi
