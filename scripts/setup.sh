#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when
# any is missing. Run as root (or through sudo) on Debian 12 or later.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-format
)
# Feature groups add their packages from scripts/packages/*.txt (one a line).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for list in "$here"/packages/*.txt; do
  [ -e "$list" ] || continue
  while read -r name; do
    [ -n "$name" ] && [ "${name#\#}" = "$name" ] && packages+=("$name")
  done <"$list"
done

bash "$here/apt-install.sh" "${packages[@]}"
