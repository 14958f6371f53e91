// VyrLinspace.h: evenly spaced samples between two ends, placed as
// numpy.linspace places them, for the paths of image profiles
// (VyrProfilePath.cpp) and the lines and cross-sections of volume profiles
// (VyrVolumeProfiler.cpp). Internal to the profile layer.
#pragma once

namespace vyr::profile {

/// Sample i of n evenly spaced from start to stop, both included, computed as
/// numpy.linspace computes it (so that the same end points give the same
/// points): start + i * step with step = (stop - start) / (n - 1), the last
/// sample stop itself; where the step underflows to 0, i / (n - 1) * span.
inline double Linspace(double start, double stop, unsigned int n, unsigned int i) noexcept {
  if (n == 1) {
    return start;
  }
  if (i == n - 1) {
    return stop;
  }
  const double div = static_cast<double>(n - 1);
  const double delta = stop - start;
  const double step = delta / div;
  if (step == 0.0) {
    return static_cast<double>(i) / div * delta + start;
  }
  return static_cast<double>(i) * step + start;
}

} // namespace vyr::profile
