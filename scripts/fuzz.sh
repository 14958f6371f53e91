#!/usr/bin/env bash
# Runs the fuzz targets (libFuzzer, clang, the fuzz preset) side by side.
#
#   scripts/fuzz.sh [-t SECONDS] [-b BUILD_DIR] [--merge] [TARGET...]
#
#   -t SECONDS    how long each target runs (default 600); all run at once
#   -b BUILD_DIR  build folder of the fuzz preset (default build/fuzz)
#   --merge       afterwards, fold what the run found into fuzz/corpus/TARGET,
#                 keeping only inputs that add an edge (libFuzzer -merge=1)
#   TARGET        region, image_service, ... (default: every target built)
#
# Each target starts from its committed corpus and keeps what it finds in
# out/fuzz/TARGET/ between runs. A crash or a failed invariant stops that
# target; its input is left in out/fuzz/ and printed as base64, and the script
# fails. A regression input belongs in fuzz/corpus/TARGET/ under a name that
# says what it found. Prints, per target: runs, coverage (edges, features) and
# corpus size.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=600
build=build/fuzz
merge=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
  -t) seconds="$2"; shift 2 ;;
  -b) build="$2"; shift 2 ;;
  --merge) merge=1; shift ;;
  -h | --help) sed -n '2,18p' "$0"; exit 0 ;;
  -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
  *) targets+=("$1"); shift ;;
  esac
done

jobs="${JOBS:-$(nproc)}"
# The file readers are a target too: build the io library, which the preset
# leaves out with the tools.
cmake --preset fuzz -B "$build" -DVYR_BUILD_IO=ON >/dev/null
cmake --build "$build" -j "$jobs"

if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/vyr_fuzz_*; do
    [ -x "$exe" ] && targets+=("${exe##*/vyr_fuzz_}")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz target in $build/fuzz" >&2; exit 1; }

out=out/fuzz
mkdir -p "$out"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/$t"
  rm -f "$out/$t.log"
  # Memory is capped below libFuzzer's default: the targets cap their own
  # sizes, so more than this is a fault.
  "$build/fuzz/vyr_fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$out/$t-" "$out/$t" "fuzz/corpus/$t" >"$out/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if ! wait "${pids[$i]}"; then
    status=1
    echo "fuzz $t: FAILED"
    grep -E "ERROR|invariant failed|SUMMARY|#[0-9]+ 0x" "$out/$t.log" | head -40 || true
    for crash in "$out/$t"-crash-* "$out/$t"-leak-* "$out/$t"-timeout-* "$out/$t"-oom-*; do
      [ -e "$crash" ] || continue
      echo "input $crash (base64):"
      base64 "$crash"
    done
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$t.log" | tail -n 1)
  cov=$(sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 edges, \2 features, corpus \3/' <<<"$done_line")
  echo "fuzz $t: $runs runs in ${seconds} s, $cov, no finding"
done

if [ "$status" -eq 0 ] && [ "$merge" -eq 1 ]; then
  for t in "${targets[@]}"; do
    fresh="$out/$t.merged"
    rm -rf "$fresh"
    mkdir -p "$fresh"
    # Edges only (no hit counts): a few hundred inputs keep every edge.
    "$build/fuzz/vyr_fuzz_$t" -merge=1 -use_counters=0 "$fresh" "fuzz/corpus/$t" "$out/$t" >"$out/$t.merge.log" 2>&1
    # Regression inputs stay whatever coverage they add.
    cp fuzz/corpus/"$t"/fault-* "$fresh"/ 2>/dev/null || true
    find "fuzz/corpus/$t" -type f ! -name 'fault-*' -delete
    cp "$fresh"/* "fuzz/corpus/$t"/
    echo "fuzz $t: corpus merged, $(find "fuzz/corpus/$t" -type f | wc -l) files"
  done
fi
exit "$status"
