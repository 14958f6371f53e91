// The rare path of bilinear reading (see VyrImageSamples.h).
#include "VyrImageSamples.h"

#include <initializer_list>

namespace vyr::image {

double BilinearNotFinite(double v, double p00, double p10, double p01, double p11, double fx, double fy) noexcept {
  bool infinite = false;
  for (const double tap : {p00, p10, p01, p11}) {
    if (std::isnan(tap)) {
      return v; // NaN, as interpolating gave it
    }
    infinite = infinite || std::isinf(tap);
  }
  if (!infinite) {
    return v; // finite taps whose differences overflow
  }
  // A tap of zero weight drops out: it takes the value of the tap beside it
  // that carries the weight (p00 always carries some).
  if (fx == 0.0) {
    p10 = p00;
    p11 = p01;
  }
  if (fy == 0.0) {
    p01 = p00;
    p11 = p10;
  }
  double sum = 0.0;
  infinite = false;
  for (const double tap : {p00, p10, p01, p11}) {
    if (std::isinf(tap)) {
      sum += tap; // a positive weight keeps the sign: the finite terms cannot matter
      infinite = true;
    }
  }
  return infinite ? sum : Interpolate(p00, p10, p01, p11, fx, fy);
}

} // namespace vyr::image
