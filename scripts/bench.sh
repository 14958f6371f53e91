#!/usr/bin/env bash
# Builds the release preset and prints the speed of this library against
# OpenCV, measured in one process on the same points: a table of
# ours/OpenCV ratios per case (see bench/VyrOpenCvComparison.cpp).
#
#   scripts/bench.sh                  the comparison (about a minute)
#   scripts/bench.sh --quick          one short round per case
#   scripts/bench.sh --filter u8x1    only the cases whose name contains u8x1
#
# Installs what is missing first (OpenCV's development package among it, used
# by the comparison only). For steadier figures run it on an idle machine;
# `taskset -c N` before the binary keeps it on one processor.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
bash scripts/apt-install.sh libopencv-dev

cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target vyr_bench vyr_bench_opencv
exec build/release/bench/vyr_bench_opencv "$@"
