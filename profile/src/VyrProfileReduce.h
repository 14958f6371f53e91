// VyrProfileReduce.h: the taps of a profile stored as its tap type and
// reduced across the band, for the image profiles (VyrProfiler.cpp) and the
// volume profiles (VyrVolumeProfiler.cpp) alike: integers rounded half up and
// saturated, floats to the nearest float; sums pairwise in numpy's order.
// Internal to the profile layer.
#pragma once

#include <vyr/VyrProfileOptions.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace vyr::profile {

/// A value as an image of the integer tap type T stores it: by adding 0.5
/// and truncating (0 for NaN and below), saturated.
template <class T> inline double StoreAsInteger(double t) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  t = t > 0.0 ? t + 0.5 : 0.0;
  t = t > kMax ? kMax : t;
  return static_cast<double>(static_cast<T>(t));
}

/// The `count` values stored as the tap type stores them, in place: integers
/// by StoreAsInteger, floats rounded to the nearest float, doubles as they are.
inline void RoundTaps(EVyrPixelType type, double* values, std::size_t count) noexcept {
  switch (type) {
  case VYR_PIXEL_U8:
    for (std::size_t k = 0; k < count; ++k)
      values[k] = StoreAsInteger<std::uint8_t>(values[k]);
    break;
  case VYR_PIXEL_U16:
    for (std::size_t k = 0; k < count; ++k)
      values[k] = StoreAsInteger<std::uint16_t>(values[k]);
    break;
  case VYR_PIXEL_F32:
    for (std::size_t k = 0; k < count; ++k)
      values[k] = static_cast<double>(static_cast<float>(values[k]));
    break;
  default: break;
  }
}

/// The sum of n values `stride` apart, added in the order numpy adds the
/// values of a reduction (its pairwise summation): from zero one by one below
/// eight values; otherwise in eight running sums joined as a tree, the rest
/// added one by one; above 128 values in two halves (the first a multiple of
/// eight long), each summed so. T is the type the sums are kept in.
template <class T> inline T PairwiseSum(const double* v, std::size_t n, std::size_t stride) noexcept {
  if (n < 8) {
    T sum = T(0);
    for (std::size_t i = 0; i < n; ++i) {
      sum += static_cast<T>(v[i * stride]);
    }
    return sum;
  }
  if (n <= 128) {
    T r[8];
    for (std::size_t j = 0; j < 8; ++j) {
      r[j] = static_cast<T>(v[j * stride]);
    }
    std::size_t i = 8;
    for (; i < n - n % 8; i += 8) {
      for (std::size_t j = 0; j < 8; ++j) {
        r[j] += static_cast<T>(v[(i + j) * stride]);
      }
    }
    T sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    for (; i < n; ++i) {
      sum += static_cast<T>(v[i * stride]);
    }
    return sum;
  }
  std::size_t half = n / 2;
  half -= half % 8;
  return PairwiseSum<T>(v, half, stride) + PairwiseSum<T>(v + half * stride, n - half, stride);
}

/// The minimum, maximum or median of the w values `stride` apart at v, the
/// median's middle pair averaged in T; `scratch` holds w values. NaN in, NaN
/// out.
template <class T>
inline double Order(EVyrReduce reduce, const double* v, int w, std::size_t stride,
                    std::vector<double>& scratch) noexcept {
  const auto n = static_cast<std::size_t>(w);
  bool nan = false;
  for (std::size_t k = 0; k < n; ++k) {
    scratch[k] = v[k * stride];
    nan = nan || std::isnan(scratch[k]);
  }
  if (nan) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double* a = scratch.data();
  switch (reduce) {
  case VYR_REDUCE_MIN: return *std::min_element(a, a + n);
  case VYR_REDUCE_MAX: return *std::max_element(a, a + n);
  default: {
    const std::size_t half = n / 2;
    std::nth_element(a, a + half, a + n);
    if (n % 2 == 1) {
      return a[half];
    }
    // The mean of the two middle values, as a sum of two from zero.
    const double pair[2] = {*std::max_element(a, a + half), a[half]};
    return static_cast<double>(PairwiseSum<T>(pair, 2, 1) / T(2));
  }
  }
}

/// One reduced value from the w values `stride` apart at v, computed in T:
/// the mean or sum by PairwiseSum, the others by Order (`scratch` holds w
/// values).
template <class T>
inline double Reduce(EVyrReduce reduce, const double* v, int w, std::size_t stride,
                     std::vector<double>& scratch) noexcept {
  if (reduce == VYR_REDUCE_MEAN || reduce == VYR_REDUCE_SUM) {
    const T sum = PairwiseSum<T>(v, static_cast<std::size_t>(w), stride);
    return static_cast<double>(reduce == VYR_REDUCE_SUM ? sum : sum / static_cast<T>(w));
  }
  return Order<T>(reduce, v, w, stride, scratch);
}

} // namespace vyr::profile
