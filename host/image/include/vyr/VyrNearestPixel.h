// VyrNearestPixel.h: the pixel a coordinate reads when it is read by its
// nearest pixel, as the point services decide it.
#pragma once

#include <cmath>

/// The index of the pixel nearest to `x`, pixel centres lying at whole
/// coordinates: floor(x), or one more where x lies half a pixel or more past
/// it. Decided from x itself, so 0.49999999999999994 reads pixel 0 (where
/// floor(x + 0.5) would round it up into pixel 1). NaN stays NaN and
/// infinities stay as they are; whether the index lies in the image is left
/// to the caller.
inline double VyrNearestPixel(double x) noexcept {
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}
