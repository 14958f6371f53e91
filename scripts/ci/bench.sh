#!/usr/bin/env bash
# CI: runs every benchmark once with a minimal time, so that each builds,
# checks its result against the rule and runs; no timing is judged. Uses the
# release build that ./build.sh test made. The out-of-cache cases are sized
# for a cache of 4 MiB here (images of 4096 x 4096, the least), not the
# machine's. Then the Python benchmarks that compare with scipy and
# tifffile, one short round each. About 15 seconds and 1 GB.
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
# The Python comparisons (each checks its results before it times), where
# the release build has the module.
python="${VYR_PYTHON_DIR:-build/release/python}"
if [ -d "$python/vyrsampler" ]; then
  PYTHONPATH="$python" /usr/bin/python3 python/bench/bench_profile_line.py --quick >/dev/null
  PYTHONPATH="$python" /usr/bin/python3 python/bench/bench_dask_stack.py --quick --schedulers threads \
    --workers 1 2 >/dev/null
  PYTHONPATH="$python" /usr/bin/python3 python/bench/bench_outside.py --quick >/dev/null
  echo "ci/bench: Python comparisons ran"
fi
