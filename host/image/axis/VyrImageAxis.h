// VyrImageAxis.h: the reading rules of one axis, shared by the image's point
// reading (GetValueSet, GetSplineCoefficients) and the volume's, which
// applies them to each of its three axes so that a volume read at a whole
// plane index gives what the plane itself gives: folding a coordinate and a
// tap index back into the axis for a border mode, the taps and weights of
// orders 0, 1 and 3 around a coordinate, the cubic B-spline prefilter of
// lines along the axis with its border starts, and which coefficients serve
// a read. Header-only, so that the point loops keep them inlined. Internal:
// neither installed nor part of the public headers.
#pragma once

#include <vyr/VyrNearestPixel.h>
#include <vyr/VyrReadOptions.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyr::image {

/// Padding of the constant and nearest modes' coefficients on each side, so
/// that the spline sees the extension rather than a mirror of it.
constexpr int kSplinePad = 12;

/// kSplinePad for the constant and nearest modes, else 0.
inline int SplinePad(EVyrBorderMode mode) noexcept {
  return mode == VYR_BORDER_NEAREST || mode == VYR_BORDER_CONSTANT ? kSplinePad : 0;
}

/// Whether coefficients made for `mode` with fill value `made` serve a read
/// in that mode with fill value `cval`: only the constant mode's padding
/// holds the fill value, compared bit for bit so that a NaN fill value finds
/// its own coefficients.
inline bool SplineFillServes(EVyrBorderMode mode, double made, double cval) noexcept {
  return mode != VYR_BORDER_CONSTANT || std::bit_cast<std::uint64_t>(made) == std::bit_cast<std::uint64_t>(cval);
}

/// A padded index folded into 0..len-1 by repeating the border sample: how
/// the nearest mode's padding is filled.
inline long long ClampIndex(long long v, long long len) noexcept { return v < 0 ? 0 : (v >= len ? len - 1 : v); }

/// std::fmod(in, period) for a finite `in` and a whole period: the quotient
/// of the magnitudes truncated, corrected by one where its rounding crossed a
/// whole number, and the difference taken. Below 2^52 each step is exact
/// (the product is a whole number below 2^53, the difference a multiple of
/// the spacing of `in` no larger than it), so this is fmod's value; the sign
/// is that of `in`, a zero's too. Beyond, fmod itself.
inline double Remainder(double in, double period) noexcept {
  const double a = std::fabs(in);
  if (a < period) {
    return in;
  }
  if (!(a < 0x1p52)) {
    return std::fmod(in, period);
  }
  double r = a - std::trunc(a / period) * period;
  if (r < 0.0) {
    r += period;
  } else if (r >= period) {
    r -= period;
  }
  return std::copysign(r, in);
}

/// A finite coordinate beyond 0..len-1 folded back by `mode` (reflect,
/// mirror and wrap, which are periodic; the others unchanged); 0 for an axis
/// of one sample. The whole periods are removed with exact remainders
/// (Remainder, std::trunc), so that any finite coordinate is defined.
inline double FoldCoordinate(double in, double len, EVyrBorderMode mode) noexcept {
  if (len <= 1.0) {
    return 0.0;
  }
  if (in < 0.0) {
    switch (mode) {
    case VYR_BORDER_MIRROR: {
      const double period = 2.0 * len - 2.0;
      in = Remainder(in, period);
      return in <= 1.0 - len ? in + period : -in;
    }
    case VYR_BORDER_REFLECT: {
      const double period = 2.0 * len;
      if (in < -period) {
        in = Remainder(in, period);
      }
      // A coordinate just below 0 would fold to -1 exactly, outside every
      // tap; keep it a hair inside.
      return in < -len ? in + period : (in > -1e-15 ? 1e-15 : -in) - 1.0;
    }
    case VYR_BORDER_WRAP: return in + len * (std::trunc((-1.0 - in) / len) + 1.0);
    default: return in;
    }
  }
  if (in > len - 1.0) {
    switch (mode) {
    case VYR_BORDER_MIRROR: {
      const double period = 2.0 * len - 2.0;
      in = Remainder(in, period);
      return in >= len ? period - in : in;
    }
    case VYR_BORDER_REFLECT: {
      const double period = 2.0 * len;
      in = Remainder(in, period);
      return in >= len ? period - in - 1.0 : in;
    }
    case VYR_BORDER_WRAP: return Remainder(in, len);
    default: return in;
    }
  }
  return in;
}

/// idx modulo `period`, in 0..period-1: an index within a period of the
/// range (every tap of a folded coordinate) by one addition, others by the
/// remainder.
inline long long Modulo(long long idx, long long period) noexcept {
  if (idx < 0) {
    idx += period;
  } else if (idx >= period) {
    idx -= period;
  }
  if (idx >= 0 && idx < period) {
    return idx;
  }
  idx %= period;
  return idx < 0 ? idx + period : idx;
}

/// A tap index outside 0..len-1 folded back into it (nearest, reflect,
/// wrap; mirror for the others, which the constant mode's spline taps use);
/// 0 for an axis of one sample.
inline long long FoldTap(long long idx, long long len, EVyrBorderMode mode) noexcept {
  if (len <= 1) {
    return 0;
  }
  if (idx >= 0 && idx < len) {
    return idx;
  }
  switch (mode) {
  case VYR_BORDER_NEAREST: return idx < 0 ? 0 : len - 1;
  case VYR_BORDER_REFLECT: {
    const long long period = 2 * len;
    idx = Modulo(idx, period);
    return idx >= len ? period - 1 - idx : idx;
  }
  case VYR_BORDER_WRAP: return Modulo(idx, len);
  default: { // mirror, and the constant mode's spline taps
    const long long period = 2 * len - 2;
    idx = Modulo(idx, period);
    return idx >= len ? period - idx : idx;
  }
  }
}

/// The cubic B-spline weights of the four taps around a point at fraction x
/// past the second.
inline void CubicWeights(double x, double* w) noexcept {
  const double y = x;
  const double z = 1.0 - x;
  w[1] = (y * y * (y - 2.0) * 3.0 + 4.0) / 6.0;
  w[2] = (z * z * (z - 2.0) * 3.0 + 4.0) / 6.0;
  w[0] = z * z * z / 6.0;
  w[3] = 1.0 - w[0] - w[1] - w[2];
}

/// The taps of one axis: their indices (-1 for a tap that reads the fill
/// value) and weights (order 1: weight[0] is the fraction).
struct SAxis {
  long long index[4];
  double weight[4];
};

/// The taps from `start` on where one lies outside 0..len-1: folded, or -1
/// (the fill value) in the constant mode.
inline void SetUpEdgeTaps(long long start, long long len, int order, EVyrBorderMode mode, SAxis& axis) noexcept {
  for (int k = 0; k <= order; ++k) {
    const long long idx = start + k;
    if (mode == VYR_BORDER_CONSTANT) {
      axis.index[k] = idx < 0 || idx >= len ? -1 : idx;
    } else {
      axis.index[k] = FoldTap(idx, len, mode);
    }
  }
}

/// Sets up the taps of finite coordinate `c` on an axis of `len` samples (the
/// padded length for cubic reading; `pad` is added to the coordinate).
inline void SetUpAxis(double c, long long len, int pad, int order, EVyrBorderMode mode, SAxis& axis) noexcept {
  double cc = c + static_cast<double>(pad);
  const auto flen = static_cast<double>(len);
  if (mode == VYR_BORDER_CONSTANT || mode == VYR_BORDER_NEAREST) {
    // Not folded: far beyond the border every tap reads the fill value or
    // the border pixel, so the coordinate can be held within reach of it.
    cc = std::clamp(cc, -8.0, flen + 8.0);
  } else {
    cc = FoldCoordinate(cc, flen, mode);
  }
  const double base = order == 0 ? VyrNearestPixel(cc) : std::floor(cc);
  const long long start = static_cast<long long>(base) - order / 2;
  if (start >= 0 && start + order < len) {
    // Every tap inside (most folded coordinates): nothing to fold.
    for (int k = 0; k <= order; ++k) {
      axis.index[k] = start + k;
    }
  } else {
    SetUpEdgeTaps(start, len, order, mode, axis);
  }
  const double x = cc - base;
  if (order == 1) {
    axis.weight[0] = x; // the fraction; linear reading interpolates by differences
  } else if (order == 3) {
    CubicWeights(x, axis.weight);
  }
}

/// The pole of the cubic B-spline prefilter, sqrt(3) - 2.
constexpr double kSplinePole = -0.267949192431122706472553658494127633;

/// z^n by repeated squaring, the same on every platform (no libm pow).
inline double PowInt(double z, long long n) noexcept {
  double result = 1.0;
  double base = z;
  while (n > 0) {
    if ((n & 1) != 0) {
      result *= base;
    }
    base *= base;
    n >>= 1;
  }
  return result;
}

/// The cubic B-spline prefilter, in place, on `lanes` lines side by side:
/// element i of lane l at c[i * step + l], n > 1 elements a line. The columns
/// of a plane are its lanes (step = the row length), so that every pass runs
/// along the rows of memory; a row is one lane. Each lane gets exactly the
/// operations of a single line, in the same order. The initial values of
/// the two recursions follow from the border mode's extension; their sums
/// stop where the powers of the pole reach zero, beyond which every term
/// adds nothing. `scratch` is resized to `lanes`.
inline void FilterLines(double* c, std::ptrdiff_t n, std::ptrdiff_t step, std::ptrdiff_t lanes, EVyrBorderMode mode,
                        std::vector<double>& scratch) {
  const double z = kSplinePole;
  const double gain = (1.0 - z) * (1.0 - 1.0 / z);
  auto row = [&](std::ptrdiff_t i) noexcept { return c + i * step; };
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] *= gain;
    }
  }
  // The extension the spline continues: the constant mode's padded image is
  // mirrored, the nearest mode's reflected.
  const EVyrBorderMode init = mode == VYR_BORDER_CONSTANT  ? VYR_BORDER_MIRROR
                              : mode == VYR_BORDER_NEAREST ? VYR_BORDER_REFLECT
                                                           : mode;
  scratch.assign(static_cast<std::size_t>(lanes), 0.0);
  double* acc = scratch.data();
  double* first = row(0);
  const double* last = row(n - 1);
  if (init == VYR_BORDER_MIRROR) {
    const double zn1 = PowInt(z, n - 1);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l] + zn1 * last[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n - 1 && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      const double* b = row(n - 1 - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * (a[l] + zn1 * b[l]);
      }
    }
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] / (1.0 - zn1 * zn1);
    }
  } else if (init == VYR_BORDER_REFLECT) {
    const double zn = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l] + zn * last[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      const double* b = row(n - 1 - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * (a[l] + zn * b[l]);
      }
    }
    const double factor = z / (1.0 - zn * zn);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] * factor + first[l];
    }
  } else { // wrap
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n && zi != 0.0; ++i, zi *= z) {
      const double* a = row(n - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * a[l];
      }
    }
    const double zN = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] / (1.0 - zN);
    }
  }
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    const double* before = row(i - 1);
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] += z * before[l];
    }
  }
  double* end = row(n - 1);
  if (init == VYR_BORDER_MIRROR) {
    const double* before = row(n - 2);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] = (z * before[l] + end[l]) * z / (z * z - 1.0);
    }
  } else if (init == VYR_BORDER_REFLECT) {
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] *= z / (z - 1.0);
    }
  } else {
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = end[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 0; i < n - 1 && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * a[l];
      }
    }
    const double zN = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] = acc[l] * (z / (zN - 1.0));
    }
  }
  for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
    const double* after = row(i + 1);
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] = z * (after[l] - r[l]);
    }
  }
}

} // namespace vyr::image
