// VyrProfileStats.h: SVyrProfileStats, the summary of a profile as a line
// measurement gives it: its length and, channel by channel, the mean,
// standard deviation, extremes and where the maximum lies.
//
//   SVyrProfile profile = VyrMeasureProfile(*region, image, true);
//   SVyrProfileStats stats = VyrProfileStatistics(profile);
//   double peakAt = stats.maxAt[0]; // distance of channel 0's first maximum
#pragma once

#include "VyrProfile.h"

#include <cstddef>
#include <vector>

struct SVyrProfileStats {
  /// The distance from the first sample to the last, in the profile's unit.
  double length = 0.0;
  /// Values counted per channel: those that saw the image (all of them for a
  /// region's own extraction, which reads 0 outside), NaN left out.
  std::vector<std::size_t> count;
  std::vector<double> mean;
  /// The sample standard deviation (n - 1 in the denominator); NaN for fewer
  /// than two values.
  std::vector<double> sd;
  std::vector<double> min;
  std::vector<double> max;
  /// The distance of the first sample that holds the maximum.
  std::vector<double> maxAt;
};

/// The statistics of every value of `profile` (all rows of a kept band),
/// channel by channel. A channel without a counted value has NaN statistics.
SVyrProfileStats VyrProfileStatistics(const SVyrProfile& profile);

/// The statistics of one page's profile, for a run over every page.
struct SVyrPageStats {
  int page = 0;
  SVyrProfileStats stats;
};
