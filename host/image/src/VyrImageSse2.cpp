// The SSE2 kernels: the baseline of x86-64, and of the 32-bit builds, which
// ask for it. Each lane computes exactly what the plain loop of
// VyrImageBlock.h computes for its sample: the taps converted exactly to
// double, then top, bottom and the value by the same operations in the same
// order (IEEE double arithmetic per lane, no fused operations), and the same
// conversion to the destination.
#include "VyrImageKernels.h"

#ifdef VYR_IMAGE_SSE2
#include <emmintrin.h>

namespace vyr::image::sse2 {
namespace {

// PrepareScalar two points at a time: the same truncations and subtractions,
// and the bounds checked once for the block on the smallest and largest
// coordinates (NaN tracked on its own, as min and max would drop it).
template <bool kBilinear>
bool PrepareVector(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n, SBlock& block) noexcept {
  const __m128d bias = _mm_set1_pd(kNearestBias);
  const __m128i stride = _mm_set1_epi32(static_cast<int>(g.stride));
  const __m128i pixel = _mm_set1_epi32(static_cast<int>(g.pixelBytes));
  const SPrefetch f = PrefetchOf(g, fetch);
  __m128d low = _mm_set1_pd(std::numeric_limits<double>::infinity());
  __m128d high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
  __m128d nan = _mm_setzero_pd();
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d a = _mm_loadu_pd(&p[i].x); // x, y of a point: adjacent members
    const __m128d b = _mm_loadu_pd(&p[i + 1].x);
    low = _mm_min_pd(low, _mm_min_pd(a, b));
    high = _mm_max_pd(high, _mm_max_pd(a, b));
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(a, b));
    // Truncation is floor for a block that passes the check, or the
    // nearest pixel (see kNearestBias); the values of one that fails are
    // never read.
    const __m128i ia = _mm_cvttpd_epi32(kBilinear ? a : _mm_add_pd(a, bias));
    const __m128i ib = _mm_cvttpd_epi32(kBilinear ? b : _mm_add_pd(b, bias));
    if (kBilinear) {
      _mm_storeu_pd(block.f + 2 * i, _mm_sub_pd(a, _mm_cvtepi32_pd(ia)));
      _mm_storeu_pd(block.f + 2 * i + 2, _mm_sub_pd(b, _mm_cvtepi32_pd(ib)));
    }
    const __m128i xy = _mm_unpacklo_epi64(ia, ib);
    // ix * pixelBytes + iy * stride in two 64-bit lanes, with unsigned
    // 32-bit factors (wrapping harmlessly where the check fails).
    const __m128i offset = _mm_add_epi64(_mm_mul_epu32(xy, pixel), _mm_mul_epu32(_mm_srli_epi64(xy, 32), stride));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block.offset + i), offset);
#if defined(__x86_64__) || defined(_M_X64)
    PrefetchPixels<kBilinear>(f, _mm_cvtsi128_si64(offset));
    PrefetchPixels<kBilinear>(f, _mm_cvtsi128_si64(_mm_unpackhi_epi64(offset, offset)));
#else
    PrefetchPixels<kBilinear>(f, block.offset[i]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 1]);
#endif
  }
  const __m128d inside =
      _mm_and_pd(_mm_cmpge_pd(low, _mm_set1_pd(g.low)), _mm_cmplt_pd(high, _mm_set_pd(g.maxY, g.maxX)));
  if (_mm_movemask_pd(inside) != 3 || _mm_movemask_pd(nan) != 0) {
    return false;
  }
  _mm_storeu_pd(block.box, low);
  _mm_storeu_pd(block.box + 2, high);
  return PrepareScalar<kBilinear>(g, fetch, p, i, n, block);
}

// top + fy * (bottom - top), top = p00 + fx * (p10 - p00), bottom likewise.
inline __m128d Interpolate(__m128d p00, __m128d p10, __m128d p01, __m128d p11, __m128d fx, __m128d fy) noexcept {
  const __m128d top = _mm_add_pd(p00, _mm_mul_pd(fx, _mm_sub_pd(p10, p00)));
  const __m128d bottom = _mm_add_pd(p01, _mm_mul_pd(fx, _mm_sub_pd(p11, p01)));
  return _mm_add_pd(top, _mm_mul_pd(fy, _mm_sub_pd(bottom, top)));
}

// Whether a lane is inf or NaN: then its taps hold an infinity or a NaN, and
// the point is read again by the plain loop, whose Bilinear knows what such
// taps give (float taps are finite in double arithmetic otherwise).
inline bool AnyNotFinite(__m128d v) noexcept {
  const __m128d zeroOrNaN = _mm_sub_pd(v, v);
  return _mm_movemask_pd(_mm_cmpunord_pd(zeroOrNaN, zeroOrNaN)) != 0;
}

// Half-up rounding of two lanes, into int32 lanes 0 and 2: adding
// 1.5 * 2^52 rounds to the nearest integer (ties to even) and leaves it in the
// low bits; a tie, where the value lies exactly half above that integer, is
// moved up by one. This is floor(v + 1/2), which with the saturating packs
// that follow is RoundSaturate<std::uint8_t> for every value of a bilinear
// read of bytes (they lie well within (-2^31, 2^31)).
inline __m128i RoundHalfUp(__m128d v) noexcept {
  const __m128d magic = _mm_set1_pd(6755399441055744.0);
  const __m128d rounded = _mm_add_pd(v, magic);
  const __m128d tie = _mm_cmpeq_pd(_mm_sub_pd(v, _mm_sub_pd(rounded, magic)), _mm_set1_pd(0.5));
  return _mm_sub_epi32(_mm_castpd_si128(rounded), _mm_castpd_si128(tie));
}

// Lanes 0 and 2 of a and of b (from RoundHalfUp), as four int32 lanes.
inline __m128i Gather02(__m128i a, __m128i b) noexcept {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Four int32 lanes as four bytes, saturated to 0..255.
inline std::uint32_t PackBytes(__m128i four) noexcept {
  const __m128i words = _mm_packs_epi32(four, four);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// The fractions of points i and i + 1 as (fx, fx) and (fy, fy) pairs.
inline void Weights(const SBlock& block, unsigned int i, __m128d& fx, __m128d& fy) noexcept {
  const __m128d a = _mm_loadu_pd(block.f + 2 * i);
  const __m128d b = _mm_loadu_pd(block.f + 2 * i + 2);
  fx = _mm_unpacklo_pd(a, b);
  fy = _mm_unpackhi_pd(a, b);
}

inline __m128d LowPair(__m128i v) noexcept { return _mm_cvtepi32_pd(v); }
inline __m128d HighPair(__m128i v) noexcept { return _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)); }

void BilinearU8x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowBytes = _mm_set1_epi16(0xff);
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    // Words 0-3: the top taps (p00 | p10 << 8) of a, b, c, d; 4-7 the bottom.
    __m128i taps = _mm_cvtsi32_si128(Load16(a));
    taps = _mm_insert_epi16(taps, LoadWord(b), 1);
    taps = _mm_insert_epi16(taps, LoadWord(c), 2);
    taps = _mm_insert_epi16(taps, LoadWord(d), 3);
    taps = _mm_insert_epi16(taps, LoadWord(a + stride), 4);
    taps = _mm_insert_epi16(taps, LoadWord(b + stride), 5);
    taps = _mm_insert_epi16(taps, LoadWord(c + stride), 6);
    taps = _mm_insert_epi16(taps, LoadWord(d + stride), 7);
    const __m128i left = _mm_and_si128(taps, lowBytes); // p00 of a..d, p01 of a..d
    const __m128i right = _mm_srli_epi16(taps, 8);      // p10 of a..d, p11 of a..d
    const __m128i p00 = _mm_unpacklo_epi16(left, zero);
    const __m128i p01 = _mm_unpackhi_epi16(left, zero);
    const __m128i p10 = _mm_unpacklo_epi16(right, zero);
    const __m128i p11 = _mm_unpackhi_epi16(right, zero);
    __m128d fxAB;
    __m128d fyAB;
    __m128d fxCD;
    __m128d fyCD;
    Weights(block, i, fxAB, fyAB);
    Weights(block, i + 2, fxCD, fyCD);
    const __m128d ab = Interpolate(LowPair(p00), LowPair(p10), LowPair(p01), LowPair(p11), fxAB, fyAB);
    const __m128d cd = Interpolate(HighPair(p00), HighPair(p10), HighPair(p01), HighPair(p11), fxCD, fyCD);
    const std::uint32_t bytes = PackBytes(Gather02(RoundHalfUp(ab), RoundHalfUp(cd)));
    std::memcpy(out + i, &bytes, 4);
  }
  ReadBilinearScalar<std::uint8_t, std::uint8_t, 1>(src, block, i, n, out);
}

// Six bytes (two pixels of three channels) as doubles in output order:
// (a0, a1), (a2, b0), (b1, b2).
inline void WidenU8x3(std::uint64_t bytes, __m128d v[3]) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bytes)), zero);
  const __m128i low = _mm_unpacklo_epi16(words, zero);
  v[0] = LowPair(low);
  v[1] = HighPair(low);
  v[2] = LowPair(_mm_unpackhi_epi16(words, zero));
}

// The three bytes of the pixel at p and of the pixel at q, packed. Reads
// p[0..3] and q[0..3]: the fourth byte is the next pixel's, which a point
// with a tap to its right always has.
inline std::uint64_t PixelsU8x3(const std::uint8_t* p, const std::uint8_t* q) noexcept {
  return (Load32(p) & 0xffffffu) | std::uint64_t{Load32(q) & 0xffffffu} << 24;
}

// The pixels after p and q, read as bytes 1..3 of p + 2 and q + 2, so that
// nothing beyond them is touched.
inline std::uint64_t NextPixelsU8x3(const std::uint8_t* p, const std::uint8_t* q) noexcept {
  return (Load32(p + 2) >> 8) | std::uint64_t{Load32(q + 2) >> 8} << 24;
}

void BilinearU8x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    __m128d p00[3];
    __m128d p10[3];
    __m128d p01[3];
    __m128d p11[3];
    WidenU8x3(PixelsU8x3(a, b), p00);
    WidenU8x3(NextPixelsU8x3(a, b), p10);
    WidenU8x3(PixelsU8x3(a + stride, b + stride), p01);
    WidenU8x3(NextPixelsU8x3(a + stride, b + stride), p11);
    __m128d fx;
    __m128d fy;
    Weights(block, i, fx, fy);
    // Lane weights in output order: (a, a), (a, b), (b, b).
    const __m128d fxs[3] = {_mm_unpacklo_pd(fx, fx), fx, _mm_unpackhi_pd(fx, fx)};
    const __m128d fys[3] = {_mm_unpacklo_pd(fy, fy), fy, _mm_unpackhi_pd(fy, fy)};
    const __m128i r0 = RoundHalfUp(Interpolate(p00[0], p10[0], p01[0], p11[0], fxs[0], fys[0]));
    const __m128i r1 = RoundHalfUp(Interpolate(p00[1], p10[1], p01[1], p11[1], fxs[1], fys[1]));
    const __m128i r2 = RoundHalfUp(Interpolate(p00[2], p10[2], p01[2], p11[2], fxs[2], fys[2]));
    const std::uint32_t first = PackBytes(Gather02(r0, r1));
    const std::uint32_t last = PackBytes(Gather02(r2, r2));
    std::memcpy(out + 3 * i, &first, 4);
    std::memcpy(out + 3 * i + 4, &last, 2);
  }
  ReadBilinearScalar<std::uint8_t, std::uint8_t, 3>(src, block, i, n, out);
}

// Four int32 lanes in [0, 65535] (or beyond, saturated) as four words:
// shifted into the signed range for the saturating pack, and back.
inline __m128i PackWords(__m128i four, __m128i more) noexcept {
  const __m128i half = _mm_set1_epi32(32768);
  const __m128i words = _mm_packs_epi32(_mm_sub_epi32(four, half), _mm_sub_epi32(more, half));
  return _mm_xor_si128(words, _mm_set1_epi16(static_cast<short>(0x8000)));
}

// Words of a bilinear read of uint16 samples: the interpolation of integers
// lies between its taps, so the rounded values are in [0, 65535], where
// RoundHalfUp and the pack are RoundSaturate<std::uint16_t>.
void BilinearU16x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  const __m128i low = _mm_set1_epi32(0xffff);
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    // p00 | p10 << 16 of a..d, and p01 | p11 << 16.
    const __m128i top = _mm_setr_epi32(static_cast<int>(Load32(a)), static_cast<int>(Load32(b)),
                                       static_cast<int>(Load32(c)), static_cast<int>(Load32(d)));
    const __m128i bottom = _mm_setr_epi32(static_cast<int>(Load32(a + stride)), static_cast<int>(Load32(b + stride)),
                                          static_cast<int>(Load32(c + stride)), static_cast<int>(Load32(d + stride)));
    const __m128i p00 = _mm_and_si128(top, low);
    const __m128i p10 = _mm_srli_epi32(top, 16);
    const __m128i p01 = _mm_and_si128(bottom, low);
    const __m128i p11 = _mm_srli_epi32(bottom, 16);
    __m128d fxAB;
    __m128d fyAB;
    __m128d fxCD;
    __m128d fyCD;
    Weights(block, i, fxAB, fyAB);
    Weights(block, i + 2, fxCD, fyCD);
    const __m128d ab = Interpolate(LowPair(p00), LowPair(p10), LowPair(p01), LowPair(p11), fxAB, fyAB);
    const __m128d cd = Interpolate(HighPair(p00), HighPair(p10), HighPair(p01), HighPair(p11), fxCD, fyCD);
    const __m128i four = Gather02(RoundHalfUp(ab), RoundHalfUp(cd));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * i), PackWords(four, four));
  }
  ReadBilinearScalar<std::uint16_t, std::uint16_t, 1>(src, block, i, n, out);
}

// The taps of uint16 pixels of three channels at a and b, channel by
// channel: t[k] holds channel k of a and b as doubles; t[3..5] the same of
// the pixels after them. Reads the 12 bytes of each pair of pixels only.
inline void TapsU16x3(const std::uint8_t* a, const std::uint8_t* b, __m128d t[6]) noexcept {
  const __m128i zero = _mm_setzero_si128();
  // Dwords p0 p1 p2 q0, and p2 q0 q1 q2 (p: the pixel, q: the one after it).
  const __m128i la = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
  const __m128i lb = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero);
  const __m128i ha = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 4)), zero);
  const __m128i hb = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 4)), zero);
  const __m128i p01 = _mm_unpacklo_epi32(la, lb); // p0 of a, b, p1 of a, b
  const __m128i p2q0 = _mm_unpackhi_epi32(la, lb);
  const __m128i q12 = _mm_unpackhi_epi32(ha, hb);
  t[0] = LowPair(p01);
  t[1] = HighPair(p01);
  t[2] = LowPair(p2q0);
  t[3] = HighPair(p2q0);
  t[4] = LowPair(q12);
  t[5] = HighPair(q12);
}

void BilinearU16x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    __m128d top[6];
    __m128d bottom[6];
    TapsU16x3(a, b, top);
    TapsU16x3(a + stride, b + stride, bottom);
    __m128d fx;
    __m128d fy;
    Weights(block, i, fx, fy);
    // Channel k of a in int32 lane 0 of r[k], of b in lane 2.
    __m128i r[3];
    for (int k = 0; k < 3; ++k) {
      r[k] = RoundHalfUp(Interpolate(top[k], top[k + 3], bottom[k], bottom[k + 3], fx, fy));
    }
    // a0 a1 a2 b0 and b1 b2, in int32 lanes.
    const __m128 a01 = _mm_castsi128_ps(_mm_unpacklo_epi32(r[0], r[1]));
    const __m128 a2b0 = _mm_shuffle_ps(_mm_castsi128_ps(r[2]), _mm_castsi128_ps(r[0]), _MM_SHUFFLE(2, 0, 0, 0));
    const __m128i first = _mm_castps_si128(_mm_shuffle_ps(a01, a2b0, _MM_SHUFFLE(3, 0, 1, 0)));
    const __m128i words = PackWords(first, _mm_unpackhi_epi32(r[1], r[2]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * i), words);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(words, 8)));
    std::memcpy(out + 6 * i + 8, &last, 4);
  }
  ReadBilinearScalar<std::uint16_t, std::uint16_t, 3>(src, block, i, n, out);
}

// Two adjacent floats as doubles.
inline __m128d LoadF32Pair(const std::uint8_t* p) noexcept {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

inline __m128d LoadF32(const std::uint8_t* p) noexcept {
  float v;
  std::memcpy(&v, p, sizeof v);
  return _mm_cvtps_pd(_mm_set_ss(v));
}

// Two doubles rounded to float (to nearest, as static_cast) and stored.
inline void StoreF32Pair(std::uint8_t* p, __m128d v) noexcept {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v)));
}

void BilinearF32x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const __m128d topA = LoadF32Pair(a); // p00, p10 of a
    const __m128d topB = LoadF32Pair(b);
    const __m128d bottomA = LoadF32Pair(a + stride);
    const __m128d bottomB = LoadF32Pair(b + stride);
    __m128d fx;
    __m128d fy;
    Weights(block, i, fx, fy);
    const __m128d v = Interpolate(_mm_unpacklo_pd(topA, topB), _mm_unpackhi_pd(topA, topB),
                                  _mm_unpacklo_pd(bottomA, bottomB), _mm_unpackhi_pd(bottomA, bottomB), fx, fy);
    StoreF32Pair(out + 4 * i, v);
    if (AnyNotFinite(v)) {
      ReadBilinearScalar<float, float, 1>(src, block, i, i + 2, out);
    }
  }
  ReadBilinearScalar<float, float, 1>(src, block, i, n, out);
}

// Three channels of the pixels at p and q, in output order (see WidenU8x3).
inline void LoadF32x3(const std::uint8_t* p, const std::uint8_t* q, __m128d v[3]) noexcept {
  v[0] = LoadF32Pair(p);
  v[1] = _mm_unpacklo_pd(LoadF32(p + 8), LoadF32(q));
  v[2] = LoadF32Pair(q + 4);
}

void BilinearF32x3(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    __m128d p00[3];
    __m128d p10[3];
    __m128d p01[3];
    __m128d p11[3];
    LoadF32x3(a, b, p00);
    LoadF32x3(a + 12, b + 12, p10);
    LoadF32x3(a + stride, b + stride, p01);
    LoadF32x3(a + stride + 12, b + stride + 12, p11);
    __m128d fx;
    __m128d fy;
    Weights(block, i, fx, fy);
    std::uint8_t* o = out + 12 * i;
    const __m128d v0 = Interpolate(p00[0], p10[0], p01[0], p11[0], _mm_unpacklo_pd(fx, fx), _mm_unpacklo_pd(fy, fy));
    const __m128d v1 = Interpolate(p00[1], p10[1], p01[1], p11[1], fx, fy);
    const __m128d v2 = Interpolate(p00[2], p10[2], p01[2], p11[2], _mm_unpackhi_pd(fx, fx), _mm_unpackhi_pd(fy, fy));
    StoreF32Pair(o, v0);
    StoreF32Pair(o + 8, v1);
    StoreF32Pair(o + 16, v2);
    if (AnyNotFinite(_mm_add_pd(_mm_add_pd(v0, v1), v2))) {
      ReadBilinearScalar<float, float, 3>(src, block, i, i + 2, out);
    }
  }
  ReadBilinearScalar<float, float, 3>(src, block, i, n, out);
}

// Strides of 2^31 bytes or more do not fit the 32-bit lanes: those blocks are
// prepared one point at a time.
template <bool kBilinear>
bool Prepare(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n, SBlock& block) noexcept {
  if (g.narrow) {
    return PrepareVector<kBilinear>(g, fetch, p, n, block);
  }
  return PrepareScalar<kBilinear>(g, fetch, p, 0, n, block);
}

} // namespace

// Nearest bytes of one channel, four at a time.
void NearestU8x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint32_t bytes = std::uint32_t{data[block.offset[i]]} | std::uint32_t{data[block.offset[i + 1]]} << 8 |
                                std::uint32_t{data[block.offset[i + 2]]} << 16 |
                                std::uint32_t{data[block.offset[i + 3]]} << 24;
    std::memcpy(out + i, &bytes, 4);
  }
  ReadNearestScalar<std::uint8_t, std::uint8_t, 1>(src, block, i, n, out);
}

namespace {

// One channel of bytes into doubles: the plain loop.
void BilinearU8x1F64(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  ReadBilinearScalar<std::uint8_t, double, 1>(src, block, 0, n, out);
}

} // namespace

const SVyrKernels kKernels = {
    "sse2",        Prepare<true>, Prepare<false>,  BilinearU8x1, BilinearU8x3, BilinearU16x1, BilinearU16x3,
    BilinearF32x1, BilinearF32x3, BilinearU8x1F64, NearestU8x1,  {},           nullptr,       nullptr};

} // namespace vyr::image::sse2
#endif
