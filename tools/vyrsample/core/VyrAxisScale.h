// VyrAxisScale.h: SVyrAxisScale, the range and round tick values of a plot
// axis.
//
//   SVyrAxisScale y = VyrMakeAxisScale(3.2, 97.5, 6, true);   // 0..100, ticks every 20
//   std::string label = VyrTickLabel(y, y.ticks[1]);         // "20"
#pragma once

#include <string>
#include <vector>

struct SVyrAxisScale {
  double low;                ///< value at the start of the axis
  double high;               ///< value at its end, above low
  double step;               ///< between consecutive ticks: 1, 2 or 5 times a power of ten
  std::vector<double> ticks; ///< tick values within low..high, ascending
};

/// About `count` ticks over low..high (high > low). With `extend`, the axis
/// ends move out to the ticks just outside low and high; otherwise it spans
/// exactly low..high.
SVyrAxisScale VyrMakeAxisScale(double low, double high, int count, bool extend);

/// A tick value with as many decimals as the step needs ("0.25", "40"), in
/// exponent form beyond 10^7 or below a step of 10^-6.
std::string VyrTickLabel(const SVyrAxisScale& scale, double value);
