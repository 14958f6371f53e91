// VyrPointRule.h: the point services' rule written out plainly, one value at a
// time through GetValue, as the reference that the image tests and the
// benchmarks check the fast kernels against. Not part of the library.
#pragma once

#include <vyr/VyrImage.h>

#include <algorithm>
#include <cmath>

/// The value GetPixelSet computes for channel `c` at (x, y), before it is
/// stored: 0 where the nearest pixel is outside; else the nearest pixel, or
/// the four taps clamped to the image, interpolated by differences; where a
/// tap is infinite (and none is NaN), the IEEE weighted sum of the taps of
/// positive weight, taps of zero weight left out.
inline double VyrRuleValue(const CVyrImage& image, double x, double y, int c, bool bilinear) {
  // The nearest pixel, written out here rather than through VyrNearestPixel
  // so that the reference does not share the code it checks: floor, and one
  // more where the fraction is one half or more (never floor(x + 0.5), which
  // rounds 0.49999999999999994 up).
  const double rx = x - std::floor(x) >= 0.5 ? std::floor(x) + 1.0 : std::floor(x);
  const double ry = y - std::floor(y) >= 0.5 ? std::floor(y) + 1.0 : std::floor(y);
  if (!(rx >= 0.0 && rx < image.GetWidth() && ry >= 0.0 && ry < image.GetHeight())) {
    return 0.0;
  }
  if (!bilinear) {
    return image.GetValue(static_cast<int>(rx), static_cast<int>(ry), c);
  }
  const double x0 = std::floor(x);
  const double y0 = std::floor(y);
  const double fx = x - x0;
  const double fy = y - y0;
  const int left = std::max(static_cast<int>(x0), 0);
  const int up = std::max(static_cast<int>(y0), 0);
  const int right = std::min(static_cast<int>(x0) + 1, image.GetWidth() - 1);
  const int down = std::min(static_cast<int>(y0) + 1, image.GetHeight() - 1);
  const double p00 = image.GetValue(left, up, c);
  const double p10 = image.GetValue(right, up, c);
  const double p01 = image.GetValue(left, down, c);
  const double p11 = image.GetValue(right, down, c);
  const double top = p00 + fx * (p10 - p00);
  const double bottom = p01 + fx * (p11 - p01);
  const double value = top + fy * (bottom - top);
  if (std::isfinite(value) || std::isnan(p00) || std::isnan(p10) || std::isnan(p01) || std::isnan(p11) ||
      !(std::isinf(p00) || std::isinf(p10) || std::isinf(p01) || std::isinf(p11))) {
    return value;
  }
  // Infinite taps: the weighted sum of the taps of positive weight alone.
  const double taps[4] = {p00, p10, p01, p11};
  const bool weighted[4] = {true, fx > 0.0, fy > 0.0, fx > 0.0 && fy > 0.0};
  double infinities = 0.0;
  bool infinite = false;
  for (int k = 0; k < 4; ++k) {
    if (weighted[k] && std::isinf(taps[k])) {
      infinities += taps[k];
      infinite = true;
    }
  }
  if (infinite) {
    return infinities;
  }
  // Only taps of zero weight are infinite: the read of the others, each
  // standing in for the one beside it that has no weight.
  const double q10 = fx > 0.0 ? p10 : p00;
  const double q01 = fy > 0.0 ? p01 : p00;
  const double q11 = fx > 0.0 ? (fy > 0.0 ? p11 : q10) : q01;
  const double qTop = p00 + fx * (q10 - p00);
  const double qBottom = q01 + fx * (q11 - q01);
  return qTop + fy * (qBottom - qTop);
}

/// `value` as an image of `type` stores it (rounded and saturated for integers).
inline double VyrStoredAs(EVyrPixelType type, double value) {
  CVyrImage pixel;
  pixel.Create(1, 1, type);
  pixel.SetValue(0, 0, value);
  return pixel.GetValue(0, 0);
}
