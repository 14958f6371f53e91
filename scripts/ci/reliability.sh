#!/usr/bin/env bash
# CI step: reliability.
#
#   1. The whole test suite again in the asan preset (build/asan):
#      AddressSanitizer + UndefinedBehaviorSanitizer, LeakSanitizer on, any
#      report fails the test. Some tests ask for impossible sizes on purpose:
#      allocator_may_return_null=1 lets operator new throw std::bad_alloc
#      there instead of the sanitizer stopping the process.
#   2. The unit tests of the debug build (build/debug, or
#      VYR_DEBUG_BUILD_DIR; brought up to date here, which costs nothing after
#      ./build.sh test) once under valgrind memcheck: each test binary as one
#      process, the corpus replays included, any error or leak fails it. The
#      package-consumer test (a CMake script) is not a binary of ours; the
#      digest of the samples (label digest) would take minutes there and runs
#      under the sanitizers in step 1 instead.
#   3. Each fuzz target for VYR_FUZZ_SECONDS (default 60) seconds, all at once,
#      from the committed corpus (scripts/fuzz.sh, the fuzz preset in
#      build/fuzz). The replay of the corpus and of past faults runs in steps
#      1 and 2 and in every preset's tests.
#
# Cost on 2 cores, measured: the asan build and tests 1.5 minutes, valgrind
# 2 (the circle calculator's tests take most of it), the fuzz build 20 s and
# the runs VYR_FUZZ_SECONDS: about 5 minutes in all.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${VYR_FUZZ_SECONDS:-60}"

export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

phase() { echo "== reliability: $1 (${SECONDS} s so far)"; }

phase asan
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

phase valgrind
debug_dir="${VYR_DEBUG_BUILD_DIR:-build/debug}"
cmake --preset debug -B "$debug_dir" >/dev/null
cmake --build "$debug_dir" -j "$jobs"
# One line per test binary: a GoogleTest binary once with all its cases (its
# per-case filters dropped), any other binary with its own arguments.
mapfile -t commands < <(
  ctest --test-dir "$debug_dir" --show-only=json-v1 |
    jq -r --arg root "$(cd "$debug_dir" && pwd)/" '
      .tests[]
      | select(((.properties // []) | map(select(.name == "LABELS")) | .[0].value // []) | (index("package") or index("digest")) | not)
      | .command
      | select(.[0] | startswith($root))
      | if any(.[]; startswith("--gtest_filter=")) then [.[0]] else . end
      | @sh' |
    sort -u
)
[ ${#commands[@]} -gt 0 ] || { echo "reliability: no test binary in $debug_dir" >&2; exit 1; }
vg_failed=0
run_valgrind() {
  local log
  log="$(mktemp)"
  # nouserintercepts: the allocation tests replace operator new themselves.
  if eval valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --soname-synonyms=somalloc=nouserintercepts \
    --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
    --track-fds=no --quiet "$1" >"$log" 2>&1; then
    echo "valgrind clean: $1"
  else
    echo "valgrind FAILED: $1"
    tail -n 80 "$log"
    return 1
  fi
  rm -f "$log"
}
# As many at a time as there are jobs: valgrind runs each process on one core.
pids=()
for cmd in "${commands[@]}"; do
  run_valgrind "$cmd" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || vg_failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || vg_failed=1
done
[ "$vg_failed" -eq 0 ] || { echo "reliability: valgrind found errors" >&2; exit 1; }

phase "fuzz, ${fuzz_seconds} s per target"
bash scripts/fuzz.sh -t "$fuzz_seconds"
echo "== reliability: done in ${SECONDS} s"
