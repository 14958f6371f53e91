/*
 * Reduces a profile to its length and per-channel statistics. Each channel is walked on its own
 * over all samples and rows, and one filter decides for both passes which values take part, so the
 * count used as divisor matches the values summed. Results start as NaN and are overwritten only
 * once enough values have been counted.
 */
#include "VyrProfileStats.h"

#include <cmath>
#include <limits>

SVyrProfileStats VyrProfileStatistics(const SVyrProfile& profile) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const auto channels = static_cast<std::size_t>(profile.channels);
  const auto rows = static_cast<std::size_t>(profile.rows);
  const std::size_t samples = profile.distance.size();
  SVyrProfileStats stats;
  stats.length = samples == 0 ? 0.0 : profile.distance.back() - profile.distance.front();
  stats.count.assign(channels, 0);
  stats.mean.assign(channels, kNaN);
  stats.sd.assign(channels, kNaN);
  stats.min.assign(channels, kNaN);
  stats.max.assign(channels, kNaN);
  stats.maxAt.assign(channels, kNaN);
  for (std::size_t c = 0; c < channels; ++c) {
    // Two passes: the mean first, then the squared deviations from it, which
    // keeps the deviation exact for values far from zero.
    double sum = 0.0;
    std::size_t n = 0;
    // The inside flag has one entry per sample and row, shared by the channels, while values has
    // one per channel as well. On false, *value may be unset, so callers must not read it.
    auto counted = [&](std::size_t i, std::size_t r, double* value) {
      if (profile.gaps && profile.inside[i * rows + r] == 0) {
        return false;
      }
      *value = profile.values[(i * rows + r) * channels + c];
      return !std::isnan(*value);
    };
    for (std::size_t i = 0; i < samples; ++i) {
      for (std::size_t r = 0; r < rows; ++r) {
        double v;
        if (!counted(i, r, &v)) {
          continue;
        }
        if (n == 0 || v < stats.min[c]) {
          stats.min[c] = v;
        }
        // The strict comparison keeps the first of equal maxima: 3, 7, 7 at distances 0, 1, 2
        // gives maxAt 1. The n == 0 test is needed because comparing with the initial NaN is
        // false.
        if (n == 0 || v > stats.max[c]) {
          stats.max[c] = v;
          stats.maxAt[c] = profile.distance[i];
        }
        sum += v;
        ++n;
      }
    }
    stats.count[c] = n;
    if (n == 0) {
      continue;
    }
    const double mean = sum / static_cast<double>(n);
    stats.mean[c] = mean;
    if (n < 2) {
      continue;
    }
    double squares = 0.0;
    for (std::size_t i = 0; i < samples; ++i) {
      for (std::size_t r = 0; r < rows; ++r) {
        double v;
        if (counted(i, r, &v)) {
          squares += (v - mean) * (v - mean);
        }
      }
    }
    stats.sd[c] = std::sqrt(squares / static_cast<double>(n - 1));
  }
  return stats;
}
