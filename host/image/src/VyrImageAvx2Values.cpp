// The AVX2 kernels of the value reading (GetValueSet, VyrImageValues.cpp):
// the scan that tells inside points and border points, and the cubic
// reading of interior points, four points at a time. Lane by lane they are
// the operations of the plain loops there, in the same order: the cubic
// weights, each row's weighted sum of its four taps from the left, and the
// rows' weighted sum from zero, with no contraction.
#include "VyrImageKernels.h"

#ifdef VYR_IMAGE_AVX2
#include <immintrin.h>

#include <array>
#include <cstring>

namespace vyr::image::avx2 {
namespace {

// x and y of points p[0] and p[1], and of p[2] and p[3].
VYR_TARGET_AVX2 inline void LoadFour(const PhsPoint* p, __m256d& ab, __m256d& cd) noexcept {
  ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[0].x)), _mm_loadu_pd(&p[1].x), 1);
  cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[2].x)), _mm_loadu_pd(&p[3].x), 1);
}

// The four inside flags (bytes 0 or 1, in memory order on this
// little-endian processor) of the bits x0 y0 x1 y1 x2 y2 x3 y3, set where a
// coordinate is within its bounds.
constexpr std::array<std::uint32_t, 256> InsideFlags() noexcept {
  std::array<std::uint32_t, 256> table{};
  for (unsigned int bits = 0; bits < 256; ++bits) {
    std::uint32_t flags = 0;
    for (unsigned int k = 0; k < 4; ++k) {
      if ((bits >> (2 * k) & 3u) == 3u) {
        flags |= std::uint32_t{1} << (8 * k);
      }
    }
    table[bits] = flags;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kInsideFlags = InsideFlags();

// Rows r0..r3 become columns.
VYR_TARGET_AVX2 inline void Transpose(__m256d& r0, __m256d& r1, __m256d& r2, __m256d& r3) noexcept {
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
  const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
  const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
  r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
  r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
  r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
  r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// The cubic weights of the taps around four fractions x (CubicWeights).
VYR_TARGET_AVX2 inline void Weights(__m256d x, __m256d w[4]) noexcept {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d three = _mm256_set1_pd(3.0);
  const __m256d four = _mm256_set1_pd(4.0);
  const __m256d six = _mm256_set1_pd(6.0);
  const __m256d z = _mm256_sub_pd(one, x);
  w[1] = _mm256_div_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(x, x), _mm256_sub_pd(x, two)), three), four), six);
  w[2] = _mm256_div_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(z, z), _mm256_sub_pd(z, two)), three), four), six);
  w[0] = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(z, z), z), six);
  w[3] = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(one, w[0]), w[1]), w[2]);
}

// The weighted taps of one point, its 4 x 4 taps from `base` (rows `width`
// apart): each row's sum from the left, times the row's weight (wy holds
// the point's four row weights, wx its four tap weights).
VYR_TARGET_AVX2 inline __m256d WeightedRows(const double* base, std::size_t width, __m256d wx, __m256d wy) noexcept {
  __m256d r0 = _mm256_mul_pd(_mm256_loadu_pd(base), wx);
  __m256d r1 = _mm256_mul_pd(_mm256_loadu_pd(base + width), wx);
  __m256d r2 = _mm256_mul_pd(_mm256_loadu_pd(base + 2 * width), wx);
  __m256d r3 = _mm256_mul_pd(_mm256_loadu_pd(base + 3 * width), wx);
  Transpose(r0, r1, r2, r3);
  const __m256d rows = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(r0, r1), r2), r3);
  return _mm256_mul_pd(rows, wy);
}

} // namespace

VYR_TARGET_AVX2 void ValueScan(const PhsPoint* p, unsigned int count, const SValueBounds& bounds, std::uint8_t* inside,
                               std::uint8_t* border) noexcept {
  const __m256d low = _mm256_set1_pd(-0.5);
  const __m256d high = _mm256_setr_pd(bounds.insideX, bounds.insideY, bounds.insideX, bounds.insideY);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d end = _mm256_setr_pd(bounds.interiorX, bounds.interiorY, bounds.interiorX, bounds.interiorY);
  for (unsigned int first = 0, run = 0; first < count; first += kValueRun, ++run) {
    const unsigned int n = std::min(kValueRun, count - first);
    const PhsPoint* q = p + first;
    __m256d least = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    __m256d most = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    __m256d nan = _mm256_setzero_pd();
    unsigned int i = 0;
    for (; i + 4 <= n; i += 4) {
      __m256d ab;
      __m256d cd;
      LoadFour(q + i, ab, cd);
      least = _mm256_min_pd(least, _mm256_min_pd(ab, cd));
      most = _mm256_max_pd(most, _mm256_max_pd(ab, cd));
      nan = _mm256_or_pd(nan, _mm256_cmp_pd(ab, cd, _CMP_UNORD_Q));
      if (inside != nullptr) {
        // Bits x0 y0 x1 y1 of each half: both of a point set where it is inside.
        const int mab =
            _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(ab, low, _CMP_GE_OQ), _mm256_cmp_pd(ab, high, _CMP_LT_OQ)));
        const int mcd =
            _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(cd, low, _CMP_GE_OQ), _mm256_cmp_pd(cd, high, _CMP_LT_OQ)));
        const std::uint32_t flags = kInsideFlags[static_cast<unsigned int>(mab | mcd << 4)];
        std::memcpy(inside + first + i, &flags, 4);
      }
    }
    bool outside = false;
    for (; i < n; ++i) {
      const double x = q[i].x;
      const double y = q[i].y;
      if (inside != nullptr) {
        inside[first + i] = (x >= -0.5) & (x < bounds.insideX) & (y >= -0.5) & (y < bounds.insideY);
      }
      outside = outside || !(x >= 0.0 && x < bounds.interiorX && y >= 0.0 && y < bounds.interiorY);
    }
    // NaN is caught on its own: min and max pass it over.
    const int fine = _mm256_movemask_pd(
                         _mm256_and_pd(_mm256_cmp_pd(least, zero, _CMP_GE_OQ), _mm256_cmp_pd(most, end, _CMP_LT_OQ))) &
                     ~_mm256_movemask_pd(nan);
    border[run] = outside || (n >= 4 && fine != 15) ? 1 : 0;
  }
}

VYR_TARGET_AVX2 unsigned int CubicInterior(const SCubicPlanes& c, const PhsPoint* p, unsigned int count, double* values,
                                           unsigned int* rest) noexcept {
  const __m256d pad = _mm256_set1_pd(c.pad);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d lastX = _mm256_set1_pd(c.lastX);
  const __m256d lastY = _mm256_set1_pd(c.lastY);
  const auto ch = static_cast<std::size_t>(c.channels);
  unsigned int left = 0;
  unsigned int i = 0;
  for (; i + 4 <= count; i += 4) {
    __m256d ab;
    __m256d cd;
    LoadFour(p + i, ab, cd);
    // (x0, x2, x1, x3) and (y0, y2, y1, y3), in point order.
    const __m256d x = _mm256_add_pd(_mm256_permute4x64_pd(_mm256_unpacklo_pd(ab, cd), _MM_SHUFFLE(3, 1, 2, 0)), pad);
    const __m256d y = _mm256_add_pd(_mm256_permute4x64_pd(_mm256_unpackhi_pd(ab, cd), _MM_SHUFFLE(3, 1, 2, 0)), pad);
    const __m256d bx = _mm256_floor_pd(x);
    const __m256d by = _mm256_floor_pd(y);
    const __m256d ok =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(bx, one, _CMP_GE_OQ), _mm256_cmp_pd(bx, lastX, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(by, one, _CMP_GE_OQ), _mm256_cmp_pd(by, lastY, _CMP_LE_OQ)));
    if (_mm256_movemask_pd(ok) != 15) {
      rest[left++] = i;
      continue;
    }
    __m256d wx[4];
    __m256d wy[4];
    Weights(_mm256_sub_pd(x, bx), wx);
    Weights(_mm256_sub_pd(y, by), wy);
    Transpose(wx[0], wx[1], wx[2], wx[3]); // now point by point
    Transpose(wy[0], wy[1], wy[2], wy[3]);
    alignas(16) std::int32_t ix[4];
    alignas(16) std::int32_t iy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm256_cvttpd_epi32(_mm256_sub_pd(bx, one)));
    _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm256_cvttpd_epi32(_mm256_sub_pd(by, one)));
    std::size_t offset[4];
    for (int k = 0; k < 4; ++k) {
      offset[k] = static_cast<std::size_t>(iy[k]) * c.width + static_cast<std::size_t>(ix[k]);
    }
    for (std::size_t k = 0; k < ch; ++k) {
      const double* plane = c.data + k * c.plane;
      __m256d s0 = WeightedRows(plane + offset[0], c.width, wx[0], wy[0]);
      __m256d s1 = WeightedRows(plane + offset[1], c.width, wx[1], wy[1]);
      __m256d s2 = WeightedRows(plane + offset[2], c.width, wx[2], wy[2]);
      __m256d s3 = WeightedRows(plane + offset[3], c.width, wx[3], wy[3]);
      Transpose(s0, s1, s2, s3); // s_j: row j's term of each point
      const __m256d t = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_setzero_pd(), s0), s1), s2), s3);
      if (ch == 1) {
        _mm256_storeu_pd(values + i, t);
      } else {
        alignas(32) double four[4];
        _mm256_store_pd(four, t);
        for (std::size_t j = 0; j < 4; ++j) {
          values[(i + j) * ch + k] = four[j];
        }
      }
    }
  }
  if (i < count) {
    rest[left++] = i;
  }
  return left;
}

} // namespace vyr::image::avx2
#endif
