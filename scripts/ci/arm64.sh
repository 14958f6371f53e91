#!/usr/bin/env bash
# CI step: the libraries and their unit tests for 64-bit ARM Linux, built by
# Debian's cross compiler with the arm64 preset into build/arm64 and run under
# qemu's user-mode emulator (the digest of the samples among them). Nothing
# else is built: no tools, no Python module, no benchmarks.
#
# Installs what is missing (the cross compiler with its sysroot, qemu-user).
# Cost with the packages installed: about a minute on 2 cores.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs="${JOBS:-$(nproc)}"

packages=()
while read -r name; do
  [ -n "$name" ] && [ "${name#\#}" = "$name" ] && packages+=("$name")
done <scripts/packages/arm64.txt
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "arm64: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs"
