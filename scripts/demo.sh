#!/usr/bin/env bash
# The README's demo: builds vyrsample in build/demo (a release build of the
# tool alone, no tests) and profiles the bundled sample image along a line
# and around a circle, writing a CSV table, a plot and an overlay of each into
# out/, and along the same line again as a band 15 pixels wide.
# ./build.sh demo first installs the Debian packages of scripts/packages/tool.txt.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build/demo
jobs="${JOBS:-$(nproc)}"
# Only what scripts/packages/tool.txt installs: Ninja (no make), and no
# tests, benchmarks or bindings (no GoogleTest, Google Benchmark, pybind11).
# A folder that another generator made is configured afresh.
fresh=()
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
cmake -S . -B "$build" -G Ninja "${fresh[@]}" -DCMAKE_BUILD_TYPE=Release -DVYR_INSTALL=OFF \
  -DVYR_BUILD_TESTS=OFF -DVYR_BUILD_BENCHMARKS=OFF -DVYR_BUILD_PYTHON=OFF -DVYR_BUILD_FUZZERS=OFF >/dev/null
cmake --build "$build" --target vyrsample -j "$jobs" >/dev/null
tool="$build/tools/vyrsample/vyrsample"
sample=examples/sample.png

mkdir -p out
# Diagonally through the rings and the bright square.
"$tool" line "$sample" 16 16 240 240 \
  -o out/line.csv --plot out/line-plot.png --overlay out/line-overlay.png
# Around the centre: through the square, the dark disc, the rings and the bump.
"$tool" circle "$sample" 128 128 208 128 \
  -o out/circle.csv --plot out/circle-plot.png --overlay out/circle-overlay.png
# The line again, the mean across a band of 15 parallel lines.
"$tool" line "$sample" 16 16 240 240 --width 15 \
  -o out/line-width.csv --plot out/line-width-plot.png --overlay out/line-width-overlay.png

echo "vyrsample profiled $sample:"
for file in line.csv line-plot.png line-overlay.png circle.csv circle-plot.png circle-overlay.png \
  line-width.csv line-width-plot.png line-width-overlay.png; do
  echo "  $PWD/out/$file"
done
