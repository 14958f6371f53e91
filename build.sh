#!/usr/bin/env bash
# One entry point for building and testing on a Debian machine.
#
#   ./build.sh test      install what is missing, check the format, build the
#                        debug and release presets and run every test
#   ./build.sh demo      install what is missing, build, and profile the
#                        bundled sample image into out/
#   ./build.sh format    rewrite the sources in the project's format
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

jobs="${JOBS:-$(nproc)}"

setup() { bash scripts/setup.sh; }

sources() { git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp'; }

check_format() {
  echo "== format"
  sources | xargs -r clang-format --dry-run --Werror
}

build_and_test() {
  local preset="$1"
  shift
  echo "== $preset"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

case "${1:-test}" in
test)
  setup
  check_format
  build_and_test debug
  build_and_test release
  build_and_test earlier
  # Further checks (sanitizers, fuzzing, cross builds, ...), one script each.
  for step in scripts/ci/*.sh; do
    [ -e "$step" ] || continue
    echo "== $step"
    bash "$step"
  done
  ;;
demo)
  setup
  if [ ! -x scripts/demo.sh ]; then
    echo "build.sh: the demo is not available in this checkout" >&2
    exit 1
  fi
  bash scripts/demo.sh
  ;;
format)
  sources | xargs -r clang-format -i
  ;;
*)
  echo "usage: ./build.sh [test|demo|format]" >&2
  exit 2
  ;;
esac
