#include "VyrAxisScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

SVyrAxisScale VyrMakeAxisScale(double low, double high, int count, bool extend) {
  const double raw = (high - low) / std::max(count, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / magnitude;
  const double nice = fraction < 1.5 ? 1.0 : fraction < 3.0 ? 2.0 : fraction < 7.0 ? 5.0 : 10.0;
  SVyrAxisScale scale{low, high, nice * magnitude, {}};
  if (extend) {
    scale.low = std::floor(low / scale.step) * scale.step;
    scale.high = std::ceil(high / scale.step) * scale.step;
  }
  // Each tick from its own index, so that no rounding accumulates. The count
  // is bounded: for values far larger than their spread, first + i may not
  // grow in double.
  const double first = std::ceil(scale.low / scale.step - 1e-9);
  for (int i = 0; i <= 4 * count + 4; ++i) {
    const double value = (first + i) * scale.step;
    if (!(value <= scale.high + scale.step * 1e-9)) {
      break;
    }
    scale.ticks.push_back(value);
  }
  return scale;
}

std::string VyrTickLabel(const SVyrAxisScale& scale, double value) {
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(scale.step) + 1e-9)));
  // A tick at 0, or a hair below it, prints as "0", never "-0".
  if (std::fabs(value) < scale.step * 1e-6) {
    value = 0.0;
  }
  char text[64];
  if (std::fabs(value) >= 1e7 || decimals > 6) {
    std::snprintf(text, sizeof text, "%.6g", value);
  } else {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  }
  return text;
}
