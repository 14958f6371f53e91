#!/usr/bin/env bash
# Installs the Debian packages of the named lists in scripts/packages/ (one
# package a line, # starts a comment), those of them that are missing. Run as
# root (or through sudo) on Debian 12 or later.
#
#   scripts/setup.sh              every list: all that the build, the tests,
#                                 the tools and the further checks need
#   scripts/setup.sh LIST...      those lists alone, e.g. `tool` (what the
#                                 demo needs) or `tool dev python`
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=()
if [ $# -eq 0 ]; then
  for list in "$here"/packages/*.txt; do
    [ -e "$list" ] && lists+=("$list")
  done
else
  for name in "$@"; do
    list="$here/packages/$name.txt"
    if [ ! -e "$list" ]; then
      echo "setup.sh: no package list $name (scripts/packages/$name.txt)" >&2
      exit 2
    fi
    lists+=("$list")
  done
fi

packages=()
for list in "${lists[@]}"; do
  while read -r name; do
    [ -n "$name" ] && [ "${name#\#}" = "$name" ] && packages+=("$name")
  done <"$list"
done
[ ${#packages[@]} -gt 0 ] || exit 0

bash "$here/apt-install.sh" "${packages[@]}"
