#!/usr/bin/env bash
# CI: runs every benchmark once with a minimal time, so that each builds,
# checks its result against the rule and runs; no timing is judged. Uses the
# release build that ./build.sh test made. The out-of-cache cases are sized
# for a cache of 4 MiB here (images of 4096 x 4096, the least), not the
# machine's. About 10 seconds and 1 GB.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
export VYR_BENCH_LLC_BYTES=4194304

bench="${VYR_BENCH_DIR:-build/release/bench}"
if [ ! -x "$bench/vyr_bench" ]; then
  echo "ci/bench: $bench/vyr_bench is missing (the release preset builds it)" >&2
  exit 1
fi
# A benchmark whose check fails reports an error and the run fails.
out="$("$bench/vyr_bench" --benchmark_min_time=0.0001 2>&1)" || {
  echo "$out"
  exit 1
}
if grep -q "ERROR OCCURRED" <<<"$out"; then
  grep "ERROR OCCURRED" <<<"$out" >&2
  exit 1
fi
echo "ci/bench: $(grep -c '^BM_' <<<"$out") benchmarks ran"
# The comparison exists only where OpenCV is installed; one short round.
if [ -x "$bench/vyr_bench_opencv" ]; then
  "$bench/vyr_bench_opencv" --quick >/dev/null
  echo "ci/bench: comparison with OpenCV ran"
fi
# The band beyond the image against map_coordinates, one short round, where
# the release build has the Python module and scipy is installed.
if [ -d build/release/python/vyrsampler ] && /usr/bin/python3 -c "import scipy" 2>/dev/null; then
  (cd python/bench && PYTHONPATH=../../build/release/python /usr/bin/python3 bench_outside.py --quick >/dev/null)
  echo "ci/bench: the band beyond the image against map_coordinates ran"
fi
