#!/usr/bin/env bash
# One entry point for building and testing on a Debian machine.
#
#   ./build.sh check     the inner loop: format check, debug build (the Python
#                        bindings included), its unit and Python tests
#                        (about 80 s on 2 cores from a clean tree)
#   ./build.sh test      the full run, as CI: install what is missing, check
#                        the format, build the debug, release and earlier
#                        presets and run their tests, then every further check
#                        in scripts/ci/*.sh
#   ./build.sh demo      install what the tool needs (scripts/packages/
#                        tool.txt) if missing, build it, and profile the
#                        bundled sample image into out/
#   ./build.sh format    rewrite the sources in the project's format
#
# Each phase writes its output to build/logs/PHASE.log and prints one line
# with its result and time; a failing phase prints the end of its log (the
# failing tests' output for a test phase) and stops the run. VERBOSE=1 shows
# every phase's output as it runs. JOBS=N sets the parallel jobs (default:
# the processors).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

jobs="${JOBS:-$(nproc)}"
logs=build/logs
summary=()
started=$SECONDS

usage() {
  # The comment at the top, from its list of commands to its end.
  awk 'NR >= 4 && !/^#/ { exit } NR >= 4 { sub(/^#/, ""); print }' "$0" >&2
  echo "usage: ./build.sh check|test|demo|format" >&2
}

sources() { git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp'; }

# phase NAME COMMAND...: runs the command with its output in the phase's log
# and prints the closing line.
phase() {
  local name="$1"
  shift
  mkdir -p "$logs"
  local file="${name//: /-}"
  local log="$logs/${file//[^A-Za-z0-9_.-]/-}.log"
  local start=$SECONDS rc=0
  if [ -t 1 ] && [ -z "${VERBOSE:-}" ]; then
    printf '%-22s ...\r' "$name"
  fi
  if [ -n "${VERBOSE:-}" ]; then
    "$@" 2>&1 | tee "$log" || rc=$?
  else
    "$@" >"$log" 2>&1 || rc=$?
  fi
  local took=$((SECONDS - start))
  local line
  if [ "$rc" -eq 0 ]; then
    line="$(printf '%-22s ok     %4d s  %s' "$name" "$took" "$(detail "$log")")"
    echo "$line"
    summary+=("$line")
    return 0
  fi
  line="$(printf '%-22s FAILED %4d s  (log: %s)' "$name" "$took" "$log")"
  if [ -z "${VERBOSE:-}" ]; then
    echo "$line"
    failure_excerpt "$log"
  fi
  summary+=("$line")
  finish 1
}

# What the closing line adds: the test count of a CTest log, or the last line
# a check printed.
detail() {
  local counted
  counted="$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 || true)"
  if [ -n "$counted" ]; then
    echo "${counted##* } tests"
  elif [[ "$1" == *ci-* ]]; then
    tail -n 1 "$1" | cut -c 1-60
  fi
}

# The part of a failed phase's log worth reading: a CTest log without the
# lines of passing tests, any other log's last 60 lines.
failure_excerpt() {
  if grep -q '^Test project ' "$1"; then
    grep -Ev '^ +Start +[0-9]+: |Test +#[0-9]+: .* Passed ' "$1" | tail -n 200
  else
    tail -n 60 "$1"
  fi
}

finish() {
  local rc="$1" total=$((SECONDS - started))
  if [ ${#summary[@]} -gt 1 ]; then
    echo "== summary"
    printf '%s\n' "${summary[@]}"
  fi
  if [ "$rc" -eq 0 ]; then
    printf '== ./build.sh %s passed in %d min %02d s\n' "$command" $((total / 60)) $((total % 60))
  else
    printf '== ./build.sh %s FAILED after %d min %02d s\n' "$command" $((total / 60)) $((total % 60))
  fi
  exit "$rc"
}

# The presets build with Ninja. A build folder that another generator made is
# configured afresh (CMake refuses to switch generators in place).
configure() {
  local preset="$1" cache="build/$1/CMakeCache.txt"
  shift
  local fresh=()
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    fresh=(--fresh)
  fi
  cmake --preset "$preset" "${fresh[@]}" "$@"
}

# The further checks configure presets of their own in build/: their folders
# too are made afresh when another generator made them.
refresh_other_generators() {
  local cache
  for cache in build/*/CMakeCache.txt; do
    [ -e "$cache" ] || continue
    if ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
      rm -rf "$cache" "${cache%/CMakeCache.txt}/CMakeFiles"
    fi
  done
}

# (Run as a phase's command, where errexit does not apply: chained with &&.)
build() {
  configure "$1" && cmake --build --preset "$1" -j "$jobs"
}

run_tests() {
  ctest --preset "$1" -j "$jobs" --progress --output-on-failure
}

build_and_test() {
  phase "$1: build" build "$1"
  phase "$1: tests" run_tests "$1"
}

check_format() { sources | xargs -r clang-format --dry-run --Werror; }

command="${1:-}"
case "$command" in
check)
  phase setup bash scripts/setup.sh
  phase format check_format
  build_and_test debug
  finish 0
  ;;
test)
  phase setup bash scripts/setup.sh
  refresh_other_generators
  phase format check_format
  build_and_test debug
  build_and_test release
  build_and_test earlier
  # Further checks (sanitizers, fuzzing, cross builds, ...), one script each.
  for step in scripts/ci/*.sh; do
    [ -e "$step" ] || continue
    name="${step#scripts/}"
    phase "${name%.sh}" bash "$step"
  done
  finish 0
  ;;
demo)
  # The tool's list alone: no test framework, browser or cross compiler.
  bash scripts/setup.sh tool
  if [ ! -x scripts/demo.sh ]; then
    echo "build.sh: the demo is not available in this checkout" >&2
    exit 1
  fi
  bash scripts/demo.sh
  ;;
format)
  sources | xargs -r clang-format -i
  ;;
-h | --help | help)
  usage
  ;;
*)
  usage
  exit 2
  ;;
esac
