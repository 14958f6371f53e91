#!/bin/sh
# Runs the Fit Spline macro in ImageJ now and compares the spline path with
# its curves (the unit test reads the file named by VYR_SPLINE_REFERENCE in
# place of the stored reference). Exits 77, a skip, without ImageJ or Xvfb.
# Usage: imagej-spline.sh MACRO.ijm TEST-BINARY OUTPUT.txt
set -eu
macro=$1
tests=$2
out=$3
jar=/usr/share/java/ij.jar
if [ ! -f "$jar" ] || ! command -v java >/dev/null 2>&1 || ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: ImageJ ($jar), java or xvfb-run is not installed"
  exit 77
fi
xvfb-run -a java -jar "$jar" -batch "$macro" >"$out"
if ! grep -q '^case ' "$out"; then
  echo "ImageJ printed no curves into $out" >&2
  exit 1
fi
VYR_SPLINE_REFERENCE=$out "$tests" --gtest_filter='VyrProfileSpline.LiesOnImageJsFitSpline'
