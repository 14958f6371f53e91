#!/usr/bin/env bash
# CI step: the 32-bit Windows DLLs (mingw-w64 i686, posix threads) built with
# the mingw32 preset into build/mingw32, their unit tests run under wine.
#
# Installs what is missing (the i386 architecture, the cross compiler, wine),
# runs wine in a fresh prefix in a temporary folder and stops its server at
# the end. Cost with the packages installed: about a minute on 2 cores; their
# installation adds one to two.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs="${JOBS:-$(nproc)}"

bash scripts/apt-install.sh g++-mingw-w64-i686-posix wine wine32:i386

# The build runs nothing under wine (the tests' cases are listed when CTest
# starts), so wine starts only for the tests.
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32 -j "$jobs"

# A prefix of our own, 32-bit, quiet. The server is started once, before
# anything runs under wine (CTest first runs each test binary to list its
# cases), and its output goes nowhere: a server started by a test would keep
# CTest's output pipes open and hang the run.
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/vyr-wine.XXXXXX")"
export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

# A test program that passed has been seen to crash in wine's own process
# teardown (once in dozens of runs, after "[  PASSED  ]"); a failing test is
# run once more, so that only a failure that repeats fails the step.
ctest --preset mingw32 -j "$jobs" --repeat until-pass:2
