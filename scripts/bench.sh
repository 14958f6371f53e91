#!/usr/bin/env bash
# Builds the release preset and prints the speed of this library against
# OpenCV, measured in one process on the same points: a table of
# ours/OpenCV ratios per case (see bench/VyrOpenCvComparison.cpp). Then the
# Python module against scikit-image and scipy (python/bench/): set_samples
# and extraction against numpy and map_coordinates, profile_line against
# skimage.measure.profile_line, 100-sample calls made by 8 threads, cubic
# profiles again and again and 21-sample calls against map_coordinates, a
# band mostly beyond the image against map_coordinates, and a TIFF stack
# read by dask on threads against a loop of tifffile's pages.
#
#   scripts/bench.sh                  the comparison (a few minutes), then Python
#   scripts/bench.sh --quick          one short round per case
#   scripts/bench.sh --filter u8x1    only the C++ cases whose name contains u8x1
#                                     (and no Python)
#
# Installs what is missing first (OpenCV's development package among it, used
# by the comparison only). For steadier figures run it on an idle machine;
# `taskset -c N` before the binary keeps it on one processor.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
bash scripts/apt-install.sh libopencv-dev

cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vyr_bench vyr_bench_opencv vyrsampler_python
build/release/bench/vyr_bench_opencv "$@"

quick=()
for arg in "$@"; do
  case "$arg" in
  --quick) quick=(--quick) ;;
  --filter) exit 0 ;;
  esac
done
for script in bench_samples.py bench_profile_line.py bench_outside.py; do
  echo
  echo "python/bench/$script"
  PYTHONPATH=build/release/python /usr/bin/python3 "python/bench/$script" "${quick[@]}"
done
# A 2,000-page stack read by dask on threads, against a plain loop of
# tifffile's pages (the cluster runs: bench_dask_stack.py on its own).
echo
echo "python/bench/bench_dask_stack.py"
PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench_dask_stack.py --schedulers threads "${quick[@]}"
