// The AVX2 one-pass nearest read (the nearestPoints entries of the AVX2
// kernel table): four or eight points checked at a time, their pixels'
// offsets formed in the registers and the pixels copied at once, with the
// bits of the plain loops. Built for x86-64 only: the offsets leave the
// vectors as 64-bit values, which 32-bit builds have no registers for; there
// the block path serves.
#include "VyrImageKernels.h"

#if defined(VYR_IMAGE_AVX2) && defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

namespace vyr::image::avx2 {
namespace {

// The one-pass nearest read takes the offsets from 64-bit lanes into general
// registers, which 32-bit builds do not have.

// x, y of points 0 and 1 (ab) and of points 2 and 3 (cd) at p.
VYR_TARGET_AVX2 inline void LoadFour(const PhsPoint* p, __m256d& ab, __m256d& cd) noexcept {
  ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[0].x)), _mm_loadu_pd(&p[1].x), 1);
  cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[2].x)), _mm_loadu_pd(&p[3].x), 1);
}

// The nearest pixels' offsets of four points, in 64-bit lanes 0..3 (see
// PrepareVector; a point that fails the check gets some offset, harmless to
// prefetch).
VYR_TARGET_AVX2 inline __m256i NearestOffsets(__m256d ab, __m256d cd, __m256d bias, __m256i pixel,
                                              __m256i stride) noexcept {
  const __m128i iab = _mm256_cvttpd_epi32(_mm256_add_pd(ab, bias));
  const __m128i icd = _mm256_cvttpd_epi32(_mm256_add_pd(cd, bias));
  const __m256i xy = _mm256_inserti128_si256(_mm256_castsi128_si256(iab), icd, 1);
  return _mm256_add_epi64(_mm256_mul_epu32(xy, pixel), _mm256_mul_epu32(_mm256_srli_epi64(xy, 32), stride));
}

// The pixels of C samples of S at a..d into out, packed: their bits, as
// every nearest read into the source's type (see ReadNearestScalar).
template <class S, int C>
VYR_TARGET_AVX2 inline void CopyFour(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                     const std::uint8_t* d, std::uint8_t* out) noexcept {
  constexpr std::size_t kBytes = C * sizeof(S);
  std::memcpy(out, a, kBytes);
  std::memcpy(out + kBytes, b, kBytes);
  std::memcpy(out + 2 * kBytes, c, kBytes);
  std::memcpy(out + 3 * kBytes, d, kBytes);
}

// The same from the four pixels' offsets from data (lanes 0..3).
template <class S, int C>
VYR_TARGET_AVX2 inline void CopyFour(const std::uint8_t* data, __m256i offset, std::uint8_t* out) noexcept {
  const __m128i offsetAb = _mm256_castsi256_si128(offset);
  const __m128i offsetCd = _mm256_extracti128_si256(offset, 1);
  CopyFour<S, C>(data + _mm_cvtsi128_si64(offsetAb), data + _mm_extract_epi64(offsetAb, 1),
                 data + _mm_cvtsi128_si64(offsetCd), data + _mm_extract_epi64(offsetCd, 1), out);
}

// Nearest reading of points 0..n-1 of one block, four at a time (eight
// while they pass, when nothing is prefetched): each four checked on their
// own (a four that fails takes the checked path), located, and copied. kFetch: the pixels of `ahead[0..aheadN-1]`, the
// next block, are prefetched meanwhile. Returns whether every point passed; box: the smallest and largest x and y of
// those that did.
template <class S, int C, bool kFetch>
VYR_TARGET_AVX2 bool NearestBlock(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int n,
                                  const PhsPoint* ahead, unsigned int aheadN, std::uint8_t* out,
                                  double box[4]) noexcept {
  constexpr std::size_t kBytes = C * sizeof(S);
  const std::uint8_t* const data = g.data;
  const __m256d bias = _mm256_set1_pd(kNearestBias);
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(g.stride));
  const __m256i pixel = _mm256_set1_epi32(static_cast<int>(g.pixelBytes));
  const __m256d bottom = _mm256_set1_pd(g.low);
  const __m256d limit = _mm256_set_pd(g.maxY, g.maxX, g.maxY, g.maxX);
  const bool far = g.far;
  const std::ptrdiff_t reach = g.reach;
  __m256d low = _mm256_set1_pd(std::numeric_limits<double>::infinity());
  __m256d high = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
  bool passed = true;
  unsigned int i = 0;
  if constexpr (!kFetch) {
    // Eight at a time while all pass: one check and one box update for
    // eight, and two independent fours to overlap. The first eight with a
    // point that fails leaves the rest of the block to the loop of fours.
    for (; i + 8 <= n; i += 8) {
      __m256d ab;
      __m256d cd;
      __m256d ef;
      __m256d gh;
      LoadFour(p + i, ab, cd);
      LoadFour(p + i + 4, ef, gh);
      const __m256d inside = _mm256_and_pd(
          _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ab, bottom, _CMP_GE_OQ), _mm256_cmp_pd(ab, limit, _CMP_LT_OQ)),
                        _mm256_and_pd(_mm256_cmp_pd(cd, bottom, _CMP_GE_OQ), _mm256_cmp_pd(cd, limit, _CMP_LT_OQ))),
          _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ef, bottom, _CMP_GE_OQ), _mm256_cmp_pd(ef, limit, _CMP_LT_OQ)),
                        _mm256_and_pd(_mm256_cmp_pd(gh, bottom, _CMP_GE_OQ), _mm256_cmp_pd(gh, limit, _CMP_LT_OQ))));
      if (_mm256_movemask_pd(inside) != 15) {
        break;
      }
      low = _mm256_min_pd(low, _mm256_min_pd(_mm256_min_pd(ab, cd), _mm256_min_pd(ef, gh)));
      high = _mm256_max_pd(high, _mm256_max_pd(_mm256_max_pd(ab, cd), _mm256_max_pd(ef, gh)));
      CopyFour<S, C>(data, NearestOffsets(ab, cd, bias, pixel, stride), out + i * kBytes);
      CopyFour<S, C>(data, NearestOffsets(ef, gh, bias, pixel, stride), out + (i + 4) * kBytes);
    }
  }
  for (; i + 4 <= n; i += 4) {
    if (kFetch && i + 4 <= aheadN) {
      __m256d ab;
      __m256d cd;
      LoadFour(ahead + i, ab, cd);
      const __m256i offset = NearestOffsets(ab, cd, bias, pixel, stride);
      const auto base = reinterpret_cast<std::uintptr_t>(data);
      const std::uintptr_t q[4] = {
          base + static_cast<std::uintptr_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(offset))),
          base + static_cast<std::uintptr_t>(_mm_extract_epi64(_mm256_castsi256_si128(offset), 1)),
          base + static_cast<std::uintptr_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(offset, 1))),
          base + static_cast<std::uintptr_t>(_mm_extract_epi64(_mm256_extracti128_si256(offset, 1), 1))};
      for (const std::uintptr_t a : q) {
        Prefetch(a);
        if (far) {
          Prefetch(a + static_cast<std::uintptr_t>(reach));
        }
      }
    }
    __m256d ab;
    __m256d cd;
    LoadFour(p + i, ab, cd);
    // Written so that NaN fails.
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ab, bottom, _CMP_GE_OQ), _mm256_cmp_pd(ab, limit, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(cd, bottom, _CMP_GE_OQ), _mm256_cmp_pd(cd, limit, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(inside) != 15) {
      ReadChecked<S, S>(src, p + i, 4, out + i * kBytes, false);
      passed = false;
      continue;
    }
    low = _mm256_min_pd(low, _mm256_min_pd(ab, cd));
    high = _mm256_max_pd(high, _mm256_max_pd(ab, cd));
    const __m256i offset = NearestOffsets(ab, cd, bias, pixel, stride);
    CopyFour<S, C>(data, offset, out + i * kBytes);
  }
  if (i < n) {
    ReadChecked<S, S>(src, p + i, n - i, out + i * kBytes, false);
  }
  _mm_storeu_pd(box, _mm_min_pd(_mm256_castpd256_pd128(low), _mm256_extractf128_pd(low, 1)));
  _mm_storeu_pd(box + 2, _mm_max_pd(_mm256_castpd256_pd128(high), _mm256_extractf128_pd(high, 1)));
  return passed;
}

// The bytes of cache lines (one per point) up to which a set counts as short.
constexpr std::size_t kShortSetBytes = 128 * 1024;

// The one-pass nearest read (NearestKernel): block by block, each block's
// reads prefetching the next block's pixels as CFetchPlan judges from the
// blocks read before.
template <class S, int C>
VYR_TARGET_AVX2 void NearestPoints(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                                   std::uint8_t* out) noexcept {
  constexpr std::size_t kBytes = C * sizeof(S);
  CFetchPlan plan(g.pixelBytes);
  EFetch fetch = EFetch::Both;
  double box[4];
  // A short set's pixels lie on few enough lines to stay in the caches
  // between calls (a profile read again and again): prefetching them would
  // only cost, as would prefetching a block of points that keep to a cached
  // window (EFetch::None).
  const bool fetchAny = static_cast<std::size_t>(count) * 64u > kShortSetBytes;
  for (unsigned int first = 0; first < count; first += kBlock) {
    const unsigned int n = std::min(kBlock, count - first);
    const unsigned int next = first + kBlock;
    const unsigned int aheadN = next < count ? std::min(kBlock, count - next) : 0u;
    std::uint8_t* o = out + first * kBytes;
    const bool passed = !fetchAny || fetch == EFetch::None || aheadN == 0
                            ? NearestBlock<S, C, false>(src, g, p + first, n, nullptr, 0, o, box)
                            : NearestBlock<S, C, true>(src, g, p + first, n, p + next, aheadN, o, box);
    fetch = plan.Next(passed, box, n);
  }
}

} // namespace

void NearestPointsU8x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                       std::uint8_t* out) noexcept {
  NearestPoints<std::uint8_t, 1>(src, g, p, count, out);
}
void NearestPointsU8x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                       std::uint8_t* out) noexcept {
  NearestPoints<std::uint8_t, 3>(src, g, p, count, out);
}
void NearestPointsU16x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept {
  NearestPoints<std::uint16_t, 1>(src, g, p, count, out);
}
void NearestPointsU16x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept {
  NearestPoints<std::uint16_t, 3>(src, g, p, count, out);
}
void NearestPointsF32x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept {
  NearestPoints<float, 1>(src, g, p, count, out);
}
void NearestPointsF32x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept {
  NearestPoints<float, 3>(src, g, p, count, out);
}

} // namespace vyr::image::avx2
#endif
