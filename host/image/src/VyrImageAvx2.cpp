// The AVX2 kernels: four points at a time in 256-bit vectors, on processors
// that have AVX2 (looked up once, at run time: Kernels). Each function carries
// the target attribute, so the file builds with the baseline flags on every
// x86 compiler the library supports, 32-bit mingw included. Lane by lane these
// are the operations of the plain loops of VyrImageBlock.h, in the same order.
#include "VyrImageKernels.h"

#ifdef VYR_IMAGE_AVX2
#include <immintrin.h>

namespace vyr::image::avx2 {
namespace {

// Four int32 lanes as four bytes, saturated to 0..255.
VYR_TARGET_AVX2 inline std::uint32_t PackBytes(__m128i four) noexcept {
  const __m128i words = _mm_packs_epi32(four, four);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

template <bool kBilinear>
VYR_TARGET_AVX2 bool PrepareVector(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n,
                                   SBlock& block) noexcept {
  const __m256d bias = _mm256_set1_pd(kNearestBias);
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(g.stride));
  const __m256i pixel = _mm256_set1_epi32(static_cast<int>(g.pixelBytes));
  const SPrefetch f = PrefetchOf(g, fetch);
  __m256d low = _mm256_set1_pd(std::numeric_limits<double>::infinity());
  __m256d high = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
  __m256d nan = _mm256_setzero_pd();
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    // x, y of points i and i + 1, and of i + 2 and i + 3.
    const __m256d ab =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[i].x)), _mm_loadu_pd(&p[i + 1].x), 1);
    const __m256d cd =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[i + 2].x)), _mm_loadu_pd(&p[i + 3].x), 1);
    low = _mm256_min_pd(low, _mm256_min_pd(ab, cd));
    high = _mm256_max_pd(high, _mm256_max_pd(ab, cd));
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(ab, cd, _CMP_UNORD_Q));
    // Truncation is floor for a block that passes the check, or the
    // nearest pixel (see kNearestBias).
    const __m128i iab = _mm256_cvttpd_epi32(kBilinear ? ab : _mm256_add_pd(ab, bias));
    const __m128i icd = _mm256_cvttpd_epi32(kBilinear ? cd : _mm256_add_pd(cd, bias));
    if (kBilinear) {
      _mm256_storeu_pd(block.f + 2 * i, _mm256_sub_pd(ab, _mm256_cvtepi32_pd(iab)));
      _mm256_storeu_pd(block.f + 2 * i + 4, _mm256_sub_pd(cd, _mm256_cvtepi32_pd(icd)));
    }
    // One point per 64-bit lane: ix in its low half, iy in its high half.
    const __m256i xy = _mm256_inserti128_si256(_mm256_castsi128_si256(iab), icd, 1);
    const __m256i offset =
        _mm256_add_epi64(_mm256_mul_epu32(xy, pixel), _mm256_mul_epu32(_mm256_srli_epi64(xy, 32), stride));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block.offset + i), offset);
#if defined(__x86_64__) || defined(_M_X64)
    // From the register: loading the offsets back from the 32-byte store
    // just made stalls on store forwarding.
    const __m128i offsetAb = _mm256_castsi256_si128(offset);
    const __m128i offsetCd = _mm256_extracti128_si256(offset, 1);
    PrefetchPixels<kBilinear>(f, _mm_cvtsi128_si64(offsetAb));
    PrefetchPixels<kBilinear>(f, _mm_extract_epi64(offsetAb, 1));
    PrefetchPixels<kBilinear>(f, _mm_cvtsi128_si64(offsetCd));
    PrefetchPixels<kBilinear>(f, _mm_extract_epi64(offsetCd, 1));
#else
    PrefetchPixels<kBilinear>(f, block.offset[i]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 1]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 2]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 3]);
#endif
  }
  const __m256d limit = _mm256_set_pd(g.maxY, g.maxX, g.maxY, g.maxX);
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(low, _mm256_set1_pd(g.low), _CMP_GE_OQ), _mm256_cmp_pd(high, limit, _CMP_LT_OQ));
  if (_mm256_movemask_pd(inside) != 15 || _mm256_movemask_pd(nan) != 0) {
    return false;
  }
  _mm_storeu_pd(block.box, _mm_min_pd(_mm256_castpd256_pd128(low), _mm256_extractf128_pd(low, 1)));
  _mm_storeu_pd(block.box + 2, _mm_max_pd(_mm256_castpd256_pd128(high), _mm256_extractf128_pd(high, 1)));
  return PrepareScalar<kBilinear>(g, fetch, p, i, n, block);
}

// Whether a lane is inf or NaN: the points are then read again by the plain
// loop (see sse2's AnyNotFinite).
VYR_TARGET_AVX2 inline bool AnyNotFinite(__m256d v) noexcept {
  const __m256d zeroOrNaN = _mm256_sub_pd(v, v);
  return _mm256_movemask_pd(_mm256_cmp_pd(zeroOrNaN, zeroOrNaN, _CMP_UNORD_Q)) != 0;
}

// RoundHalfUp in four lanes; the results in int32 lanes 0, 2, 4 and 6.
VYR_TARGET_AVX2 inline __m256i RoundHalfUp(__m256d v) noexcept {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  const __m256d rounded = _mm256_add_pd(v, magic);
  const __m256d tie = _mm256_cmp_pd(_mm256_sub_pd(v, _mm256_sub_pd(rounded, magic)), _mm256_set1_pd(0.5), _CMP_EQ_OQ);
  return _mm256_sub_epi32(_mm256_castpd_si256(rounded), _mm256_castpd_si256(tie));
}

VYR_TARGET_AVX2 inline __m256d Interpolate(__m256d p00, __m256d p10, __m256d p01, __m256d p11, __m256d fx,
                                           __m256d fy) noexcept {
  const __m256d top = _mm256_add_pd(p00, _mm256_mul_pd(fx, _mm256_sub_pd(p10, p00)));
  const __m256d bottom = _mm256_add_pd(p01, _mm256_mul_pd(fx, _mm256_sub_pd(p11, p01)));
  return _mm256_add_pd(top, _mm256_mul_pd(fy, _mm256_sub_pd(bottom, top)));
}

// The fractions of points i..i+3 in the lane order a, c, b, d (as unpacking
// the stored pairs gives them).
VYR_TARGET_AVX2 inline void Weights(const SBlock& block, unsigned int i, __m256d& fx, __m256d& fy) noexcept {
  const __m256d ab = _mm256_loadu_pd(block.f + 2 * i); // fx a, fy a, fx b, fy b
  const __m256d cd = _mm256_loadu_pd(block.f + 2 * i + 4);
  fx = _mm256_unpacklo_pd(ab, cd);
  fy = _mm256_unpackhi_pd(ab, cd);
}

// The four taps of the point at p as one 32-bit value: p00, p10, p01, p11
// from the low byte up.
inline std::uint32_t TapsU8(const std::uint8_t* p, std::ptrdiff_t stride) noexcept {
  return static_cast<std::uint32_t>(Load16(p)) | static_cast<std::uint32_t>(Load16(p + stride)) << 16;
}

// Points i..i+3 as four int32 results, in order.
// The bilinear values of points i..i+3 of a block of one channel of bytes,
// in the order a, c, b, d.
VYR_TARGET_AVX2 inline __m256d BilinearU8x1Values(const std::uint8_t* data, std::ptrdiff_t stride, const SBlock& block,
                                                  unsigned int i) noexcept {
  // The taps of a, c, b, d in int32 lanes, assembled in general registers:
  // lane shuffles are the scarce resource here.
  const std::uint64_t ac = TapsU8(data + static_cast<std::ptrdiff_t>(block.offset[i]), stride) |
                           std::uint64_t{TapsU8(data + static_cast<std::ptrdiff_t>(block.offset[i + 2]), stride)} << 32;
  const std::uint64_t bd = TapsU8(data + static_cast<std::ptrdiff_t>(block.offset[i + 1]), stride) |
                           std::uint64_t{TapsU8(data + static_cast<std::ptrdiff_t>(block.offset[i + 3]), stride)} << 32;
  const __m128i taps = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&ac)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bd)));
  const __m128i byte = _mm_set1_epi32(0xff);
  __m256d fx;
  __m256d fy;
  Weights(block, i, fx, fy);
  return Interpolate(_mm256_cvtepi32_pd(_mm_and_si128(taps, byte)),
                     _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 8), byte)),
                     _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 16), byte)),
                     _mm256_cvtepi32_pd(_mm_srli_epi32(taps, 24)), fx, fy);
}

VYR_TARGET_AVX2 inline __m128i BilinearU8x1Four(const std::uint8_t* data, std::ptrdiff_t stride, const SBlock& block,
                                                unsigned int i) noexcept {
  const __m256d v = BilinearU8x1Values(data, stride, block, i);
  // Results come in the order a, c, b, d: int32 lanes 0, 4, 2, 6 are a..d.
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(RoundHalfUp(v), _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)));
}

// One channel of bytes read as doubles, unrounded (the profile layer's and
// the value reading's format).
VYR_TARGET_AVX2 void BilinearU8x1F64(const SView& src, const SBlock& block, unsigned int n,
                                     std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    // a, c, b, d back into a, b, c, d.
    const __m256d v = _mm256_permute4x64_pd(BilinearU8x1Values(data, stride, block, i), _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_pd(reinterpret_cast<double*>(out) + i, v);
  }
  ReadBilinearScalar<std::uint8_t, double, 1>(src, block, i, n, out);
}

VYR_TARGET_AVX2 void BilinearU8x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  // Eight points a step: two independent chains keep the units busy.
  for (; i + 8 <= n; i += 8) {
    const __m128i words =
        _mm_packs_epi32(BilinearU8x1Four(data, stride, block, i), BilinearU8x1Four(data, stride, block, i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
  for (; i + 4 <= n; i += 4) {
    const std::uint32_t bytes = PackBytes(BilinearU8x1Four(data, stride, block, i));
    std::memcpy(out + i, &bytes, 4);
  }
  ReadBilinearScalar<std::uint8_t, std::uint8_t, 1>(src, block, i, n, out);
}

// Four 32-bit loads in order, joined in general registers (cheaper than
// inserting lanes one by one).
VYR_TARGET_AVX2 inline __m128i Words(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                     const std::uint8_t* d) noexcept {
  const std::uint64_t ab = Load32(a) | std::uint64_t{Load32(b)} << 32;
  const std::uint64_t cd = Load32(c) | std::uint64_t{Load32(d)} << 32;
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&ab)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&cd)));
}

// One row's taps of four points of bytes of three channels: per 128-bit
// half two points (p, q), as the 32-bit loads at p, q, p + 2 and q + 2 (a
// pixel's bytes from a load at it, whose fourth byte is the next pixel's;
// the next pixel's as bytes 1..3 of a load two bytes on, so that nothing
// beyond the two pixels is read).
VYR_TARGET_AVX2 inline __m256i RowU8x3(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                       const std::uint8_t* d) noexcept {
  const std::uint64_t ab = Load32(a) | std::uint64_t{Load32(b)} << 32;
  const std::uint64_t abNext = Load32(a + 2) | std::uint64_t{Load32(b + 2)} << 32;
  const std::uint64_t cd = Load32(c) | std::uint64_t{Load32(d)} << 32;
  const std::uint64_t cdNext = Load32(c + 2) | std::uint64_t{Load32(d + 2)} << 32;
  return _mm256_setr_epi64x(static_cast<long long>(ab), static_cast<long long>(abNext), static_cast<long long>(cd),
                            static_cast<long long>(cdNext));
}

// The bytes that `pick` places in the low byte of each 64-bit lane (the
// rest zero) as doubles plus 2^52: 2^52 + v in their bits. Less 2^52 they
// are the values cvtdq2pd gives; and the difference of two such is exactly
// the difference of the values, so a tap that only enters a difference is
// never converted on its own.
VYR_TARGET_AVX2 inline __m256d BiasedBytes(__m256i row, __m256i pick) noexcept {
  return _mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(row, pick), _mm256_set1_epi64x(0x4330000000000000)));
}

// top + fy * (bottom - top), top = p00 + fx * (p10 - p00), bottom likewise,
// from taps biased by 2^52 (see BiasedBytes): p10 - p00 and p11 - p01 are
// the same differences, and p00, p01 are unbiased first.
VYR_TARGET_AVX2 inline __m256d InterpolateBiased(__m256d b00, __m256d b10, __m256d b01, __m256d b11, __m256d fx,
                                                 __m256d fy) noexcept {
  const __m256d bias = _mm256_set1_pd(4503599627370496.0);
  const __m256d top = _mm256_add_pd(_mm256_sub_pd(b00, bias), _mm256_mul_pd(fx, _mm256_sub_pd(b10, b00)));
  const __m256d bottom = _mm256_add_pd(_mm256_sub_pd(b01, bias), _mm256_mul_pd(fx, _mm256_sub_pd(b11, b01)));
  return _mm256_add_pd(top, _mm256_mul_pd(fy, _mm256_sub_pd(bottom, top)));
}

// A pick (see BiasedBytes) of the bytes at `first` and `second` of each
// 128-bit half.
VYR_TARGET_AVX2 inline __m256i Pick(char first, char second) noexcept {
  return _mm256_setr_epi8(first, -1, -1, -1, -1, -1, -1, -1, second, -1, -1, -1, -1, -1, -1, -1, first, -1, -1, -1, -1,
                          -1, -1, -1, second, -1, -1, -1, -1, -1, -1, -1);
}

VYR_TARGET_AVX2 void BilinearU8x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  // Channel k of the pixels (bytes k and 4 + k of a half) and of the pixels
  // after them (bytes 9 + k and 13 + k).
  const __m256i pick[6] = {Pick(0, 4), Pick(1, 5), Pick(2, 6), Pick(9, 13), Pick(10, 14), Pick(11, 15)};
  // The bytes after the packs below: a0 a1 c0 c1 a2 . c2 . b0 b1 d0 d1 b2 . d2 .
  const __m128i interleave = _mm_setr_epi8(0, 1, 4, 8, 9, 12, 2, 3, 6, 10, 11, 14, -1, -1, -1, -1);
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    // The points in the order a, c, b, d, as Weights gives the weights:
    // a and c in the low half.
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    const __m256i top = RowU8x3(a, c, b, d);
    const __m256i bottom = RowU8x3(a + stride, c + stride, b + stride, d + stride);
    __m256d fx;
    __m256d fy;
    Weights(block, i, fx, fy);
    __m256i r[3];
    for (int k = 0; k < 3; ++k) {
      r[k] = RoundHalfUp(InterpolateBiased(BiasedBytes(top, pick[k]), BiasedBytes(top, pick[3 + k]),
                                           BiasedBytes(bottom, pick[k]), BiasedBytes(bottom, pick[3 + k]), fx, fy));
    }
    // int32 lanes a0 a1 c0 c1 | b0 b1 d0 d1, then words with a2, c2 | b2, d2.
    const __m256i c01 = _mm256_blend_epi32(r[0], _mm256_slli_epi64(r[1], 32), 0xaa);
    const __m256i words = _mm256_packs_epi32(c01, r[2]);
    const __m128i bytes = _mm_shuffle_epi8(
        _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)), interleave);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(out + 3 * i + 8, &last, 4);
  }
  ReadBilinearScalar<std::uint8_t, std::uint8_t, 3>(src, block, i, n, out);
}

// Points i..i+3 of uint16 samples of one channel as four int32 results, in
// order (see sse2's BilinearU16x1: the results lie in [0, 65535]).
VYR_TARGET_AVX2 inline __m128i BilinearU16x1Four(const std::uint8_t* data, std::ptrdiff_t stride, const SBlock& block,
                                                 unsigned int i) noexcept {
  // p00 | p10 << 16 and p01 | p11 << 16 of the points in the order a, c, b, d.
  const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
  const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
  const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
  const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
  const __m128i top = Words(a, c, b, d);
  const __m128i bottom = Words(a + stride, c + stride, b + stride, d + stride);
  const __m128i low = _mm_set1_epi32(0xffff);
  __m256d fx;
  __m256d fy;
  Weights(block, i, fx, fy);
  const __m256d v = Interpolate(
      _mm256_cvtepi32_pd(_mm_and_si128(top, low)), _mm256_cvtepi32_pd(_mm_srli_epi32(top, 16)),
      _mm256_cvtepi32_pd(_mm_and_si128(bottom, low)), _mm256_cvtepi32_pd(_mm_srli_epi32(bottom, 16)), fx, fy);
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(RoundHalfUp(v), _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)));
}

VYR_TARGET_AVX2 void BilinearU16x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i words =
        _mm_packus_epi32(BilinearU16x1Four(data, stride, block, i), BilinearU16x1Four(data, stride, block, i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), words);
  }
  for (; i + 4 <= n; i += 4) {
    const __m128i four = BilinearU16x1Four(data, stride, block, i);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packus_epi32(four, four));
  }
  ReadBilinearScalar<std::uint16_t, std::uint16_t, 1>(src, block, i, n, out);
}

// Eight bytes at p and eight at q.
VYR_TARGET_AVX2 inline __m128i LoadPair64(const std::uint8_t* p, const std::uint8_t* q) noexcept {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                                       reinterpret_cast<const double*>(q)));
}

// One row's taps of uint16 pixels of three channels at a..d, channel by
// channel with the points in the lanes: t[k] channel k of the pixels,
// t[3 + k] that of the pixels after them. Reads the 12 bytes of each pair.
VYR_TARGET_AVX2 inline void TapsU16x3(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                      const std::uint8_t* d, __m256d t[6]) noexcept {
  const __m128i zero = _mm_setzero_si128();
  // Words p0 p1 p2 q0 of each pixel (p: the pixel, q: the one after it),
  // then p2 q0 q1 q2.
  const __m128i lab = LoadPair64(a, b);
  const __m128i lcd = LoadPair64(c, d);
  const __m128i hab = LoadPair64(a + 4, b + 4);
  const __m128i hcd = LoadPair64(c + 4, d + 4);
  // Two rounds of interleaving put each channel's four words together.
  const __m128i l0 = _mm_unpacklo_epi16(lab, lcd); // a0 c0 a1 c1 a2 c2 aq0 cq0
  const __m128i l1 = _mm_unpackhi_epi16(lab, lcd);
  const __m128i p01 = _mm_unpacklo_epi16(l0, l1); // p0 of a..d, p1 of a..d
  const __m128i p2q0 = _mm_unpackhi_epi16(l0, l1);
  const __m128i q12 = _mm_unpackhi_epi16(_mm_unpacklo_epi16(hab, hcd), _mm_unpackhi_epi16(hab, hcd));
  t[0] = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(p01));
  t[1] = _mm256_cvtepi32_pd(_mm_unpackhi_epi16(p01, zero));
  t[2] = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(p2q0));
  t[3] = _mm256_cvtepi32_pd(_mm_unpackhi_epi16(p2q0, zero));
  t[4] = _mm256_cvtepi32_pd(_mm_cvtepu16_epi32(q12));
  t[5] = _mm256_cvtepi32_pd(_mm_unpackhi_epi16(q12, zero));
}

VYR_TARGET_AVX2 void BilinearU16x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  // Per 128-bit half, the words c0 c1 of two points, then c2 of each with a
  // word of no use between: out in pixel order.
  const __m256i interleave = _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 4, 5, 6, 7, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 4,
                                              5, 6, 7, 12, 13, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    __m256d top[6];
    __m256d bottom[6];
    TapsU16x3(a, b, c, d, top);
    TapsU16x3(a + stride, b + stride, c + stride, d + stride, bottom);
    __m256d fx;
    __m256d fy;
    Weights(block, i, fx, fy); // a, c, b, d
    fx = _mm256_permute4x64_pd(fx, _MM_SHUFFLE(3, 1, 2, 0));
    fy = _mm256_permute4x64_pd(fy, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i r[3];
    for (int k = 0; k < 3; ++k) {
      r[k] = RoundHalfUp(Interpolate(top[k], top[k + 3], bottom[k], bottom[k + 3], fx, fy));
    }
    // int32 lanes: a0 a1 b0 b1 c0 c1 d0 d1, then words per half: those and
    // a2, b2 (or c2, d2).
    const __m256i c01 = _mm256_blend_epi32(r[0], _mm256_slli_epi64(r[1], 32), 0xaa);
    const __m256i words =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi32(c01, r[2]), interleave), join);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6 * i), _mm256_castsi256_si128(words));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * i + 16), _mm256_extracti128_si256(words, 1));
  }
  ReadBilinearScalar<std::uint16_t, std::uint16_t, 3>(src, block, i, n, out);
}

VYR_TARGET_AVX2 inline __m128 LoadFloatPairs(const std::uint8_t* p, const std::uint8_t* q) noexcept {
  const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(q));
}

VYR_TARGET_AVX2 void BilinearF32x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    // (p00, p10) of a, b and of c, d; unpacking gives lanes a, c, b, d.
    const __m256d topAB = _mm256_cvtps_pd(LoadFloatPairs(a, b));
    const __m256d topCD = _mm256_cvtps_pd(LoadFloatPairs(c, d));
    const __m256d bottomAB = _mm256_cvtps_pd(LoadFloatPairs(a + stride, b + stride));
    const __m256d bottomCD = _mm256_cvtps_pd(LoadFloatPairs(c + stride, d + stride));
    __m256d fx;
    __m256d fy;
    Weights(block, i, fx, fy);
    const __m256d v =
        Interpolate(_mm256_unpacklo_pd(topAB, topCD), _mm256_unpackhi_pd(topAB, topCD),
                    _mm256_unpacklo_pd(bottomAB, bottomCD), _mm256_unpackhi_pd(bottomAB, bottomCD), fx, fy);
    const __m128 floats = _mm256_cvtpd_ps(v); // a, c, b, d
    _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * i), _mm_shuffle_ps(floats, floats, _MM_SHUFFLE(3, 1, 2, 0)));
    if (AnyNotFinite(v)) {
      ReadBilinearScalar<float, float, 1>(src, block, i, i + 4, out);
    }
  }
  ReadBilinearScalar<float, float, 1>(src, block, i, n, out);
}

// Three channels of the pixels at a..d as doubles in output order (a0 a1 a2
// b0, b1 b2 c0 c1, c2 d0 d1 d2). kNext: each pixel is followed by another in
// its row (the left taps), so 16-byte loads that reach one float into it may
// be used.
template <bool kNext>
VYR_TARGET_AVX2 inline void LoadF32x3(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                      const std::uint8_t* d, __m256d v[3]) noexcept {
  const auto* fa = reinterpret_cast<const float*>(a);
  const auto* fb = reinterpret_cast<const float*>(b);
  const auto* fc = reinterpret_cast<const float*>(c);
  const auto* fd = reinterpret_cast<const float*>(d);
  __m128 g0;
  __m128 g2;
  if (kNext) {
    g0 = _mm_insert_ps(_mm_loadu_ps(fa), _mm_load_ss(fb), 0x30); // a0 a1 a2 b0
    g2 = _mm_insert_ps(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(_mm_loadu_ps(fd)), 4)), _mm_load_ss(fc + 2),
                       0x00); // c2 d0 d1 d2
  } else {
    const __m128 a01 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fa)));
    g0 = _mm_movelh_ps(a01, _mm_unpacklo_ps(_mm_load_ss(fa + 2), _mm_load_ss(fb)));
    const __m128 d01 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fd)));
    const __m128 c2d2d0d1 = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(fc + 2), _mm_load_ss(fd + 2)), d01);
    g2 = _mm_shuffle_ps(c2d2d0d1, c2d2d0d1, _MM_SHUFFLE(1, 3, 2, 0));
  }
  const __m128 g1 = _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fb + 1))),
                                 reinterpret_cast<const __m64*>(fc)); // b1 b2 c0 c1
  v[0] = _mm256_cvtps_pd(g0);
  v[1] = _mm256_cvtps_pd(g1);
  v[2] = _mm256_cvtps_pd(g2);
}

VYR_TARGET_AVX2 void BilinearF32x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    __m256d p00[3];
    __m256d p10[3];
    __m256d p01[3];
    __m256d p11[3];
    LoadF32x3<true>(a, b, c, d, p00);
    LoadF32x3<false>(a + 12, b + 12, c + 12, d + 12, p10);
    LoadF32x3<true>(a + stride, b + stride, c + stride, d + stride, p01);
    LoadF32x3<false>(a + stride + 12, b + stride + 12, c + stride + 12, d + stride + 12, p11);
    __m256d fx;
    __m256d fy;
    Weights(block, i, fx, fy); // lanes a, c, b, d
    const __m256d fxs[3] = {_mm256_permute4x64_pd(fx, _MM_SHUFFLE(2, 0, 0, 0)),
                            _mm256_permute4x64_pd(fx, _MM_SHUFFLE(1, 1, 2, 2)),
                            _mm256_permute4x64_pd(fx, _MM_SHUFFLE(3, 3, 3, 1))};
    const __m256d fys[3] = {_mm256_permute4x64_pd(fy, _MM_SHUFFLE(2, 0, 0, 0)),
                            _mm256_permute4x64_pd(fy, _MM_SHUFFLE(1, 1, 2, 2)),
                            _mm256_permute4x64_pd(fy, _MM_SHUFFLE(3, 3, 3, 1))};
    auto* o = reinterpret_cast<float*>(out + 12 * i);
    __m256d any = _mm256_setzero_pd();
    for (int k = 0; k < 3; ++k) {
      const __m256d v = Interpolate(p00[k], p10[k], p01[k], p11[k], fxs[k], fys[k]);
      _mm_storeu_ps(o + 4 * k, _mm256_cvtpd_ps(v));
      any = _mm256_add_pd(any, v);
    }
    if (AnyNotFinite(any)) {
      ReadBilinearScalar<float, float, 3>(src, block, i, i + 4, out);
    }
  }
  ReadBilinearScalar<float, float, 3>(src, block, i, n, out);
}

// Strides of 2^31 bytes or more do not fit the 32-bit lanes: those blocks are
// prepared one point at a time.
template <bool kBilinear>
VYR_TARGET_AVX2 bool Prepare(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n,
                             SBlock& block) noexcept {
  if (g.narrow) {
    return PrepareVector<kBilinear>(g, fetch, p, n, block);
  }
  return PrepareScalar<kBilinear>(g, fetch, p, 0, n, block);
}

} // namespace

// The nearest bytes of one channel gain nothing from wider vectors: the SSE2
// kernel serves.
const SVyrKernels kKernels = {
    "avx2",
    Prepare<true>,
    Prepare<false>,
    BilinearU8x1,
    BilinearU8x3,
    BilinearU16x1,
    BilinearU16x3,
    BilinearF32x1,
    BilinearF32x3,
    BilinearU8x1F64,
    sse2::NearestU8x1,
#if defined(__x86_64__)
    {{NearestPointsU8x1, NearestPointsU8x3},
     {NearestPointsU16x1, NearestPointsU16x3},
     {NearestPointsF32x1, NearestPointsF32x3}},
#else
    // The offsets leave the vectors as 64-bit values: the block path serves.
    {},
#endif
    ValueScan,
    CubicInterior,
};

} // namespace vyr::image::avx2
#endif
