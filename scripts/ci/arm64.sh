#!/usr/bin/env bash
# CI step: the libraries and their unit tests for 64-bit ARM Linux, built by
# Debian's cross compiler with the arm64 preset into build/arm64 and run under
# qemu's user-mode emulator (the digest of the samples among them). Nothing
# else is built: no tools, no Python module, no benchmarks.
#
# Installs what is missing (the cross compiler with its sysroot, qemu-user).
# Cost with the packages installed, measured: the build 2.5 minutes of CPU
# (about 80 s on 2 cores), the tests 11 s on 2 cores (the digest 3.5 s of it).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs="${JOBS:-$(nproc)}"

packages=()
while read -r name; do
  [ -n "$name" ] && [ "${name#\#}" = "$name" ] && packages+=("$name")
done <scripts/packages/arm64.txt
bash scripts/apt-install.sh "${packages[@]}"

cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs"
