#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing; the one
# installer that scripts/setup.sh and the other scripts call.
#
#   scripts/apt-install.sh PACKAGE...     e.g. libopencv-dev, wine32:i386
#
# Does nothing when every package is installed. Otherwise runs apt-get (as
# root, or through sudo) once to update the lists and once to install, each
# waiting up to 10 minutes for another apt or dpkg (an unattended upgrade, a
# second build) to release its lock instead of failing at once. A package of
# a foreign architecture (NAME:i386) adds that architecture first.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: scripts/apt-install.sh PACKAGE..." >&2; exit 2; }

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "apt-install: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
for p in "${missing[@]}"; do
  case "$p" in
  *:*)
    arch="${p##*:}"
    if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
    ;;
  esac
done
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
