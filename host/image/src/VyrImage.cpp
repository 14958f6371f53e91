#include <vyr/VyrImage.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VYR_IMAGE_SSE2 1
#endif
// Wider kernels for processors with AVX2, compiled alongside the baseline ones
// and chosen at run time.
#if defined(VYR_IMAGE_SSE2) && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VYR_IMAGE_AVX2 1
#define VYR_TARGET_AVX2 __attribute__((target("avx2")))
#endif
// The scalar loops that the vector kernels call for their last points are
// inlined into them: a call from AVX code into code built for the baseline
// costs far more than the loop itself.
#if defined(__GNUC__) || defined(__clang__)
#define VYR_INLINE __attribute__((always_inline)) inline
#else
#define VYR_INLINE inline
#endif

namespace {

using ERR = CVyrImage::ERR_TYPE;
using PhsPointList = TVyrVector<TVyrPoint<double, 6>, 4100>;

bool IsKnownType(EVyrPixelType type) noexcept { return VyrPixelTypeSize(type) != 0; }

// Stamps are handed out from one counter, so no two images (nor one image
// before and after a change) ever share one.
std::uint64_t NewStamp() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Rounds half up and saturates to [0, maxValue]; NaN gives 0. The fraction
// v - trunc(v) is exact for v below 2^52, so no halfway case is misjudged.
template <class T> T RoundSaturate(double v) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  if (!(v > 0.0)) {
    return 0;
  }
  if (v >= kMax) {
    return std::numeric_limits<T>::max();
  }
  const auto whole = static_cast<unsigned int>(v);
  const bool up = v - static_cast<double>(whole) >= 0.5;
  return static_cast<T>(whole + (up ? 1u : 0u));
}

template <class T> T FromDouble(double v) noexcept {
  if constexpr (std::is_integral_v<T>) {
    return RoundSaturate<T>(v);
  } else {
    return static_cast<T>(v);
  }
}

template <class T> double ToDouble(const std::uint8_t* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return static_cast<double>(value);
}

template <class T> void Store(std::uint8_t* p, double v) noexcept {
  const T value = FromDouble<T>(v);
  std::memcpy(p, &value, sizeof(T));
}

// Computes width * height * channels * sampleSize (and the row size) in
// 64 bits and checks that it fits in memory addresses.
bool ComputeSizes(int width, int height, int channels, std::size_t sampleSize, std::uint64_t stride,
                  std::uint64_t& rowBytes, std::uint64_t& totalBytes) noexcept {
  rowBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) * sampleSize;
  if (stride == 0) {
    stride = rowBytes;
  }
  // rowBytes < 2^31 * 4 * 8; the product below cannot overflow 64 bits unless
  // stride is huge, which the division test catches.
  const auto rows = static_cast<std::uint64_t>(height);
  if (stride > (std::numeric_limits<std::uint64_t>::max() - rowBytes) / rows) {
    return false;
  }
  totalBytes = stride * (rows - 1) + rowBytes;
  constexpr auto kLimit =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                              static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max()));
  return totalBytes <= kLimit && stride <= kLimit;
}

ERR CheckFormat(EVyrPixelType type, int channels) noexcept {
  if (!IsKnownType(type)) {
    return CVyrImage::ERR_BAD_PIXEL_TYPE;
  }
  if (channels < 1 || channels > 4) {
    return CVyrImage::ERR_BAD_CHANNELS;
  }
  return CVyrImage::ERR_NONE;
}

// The checks of Attach (pixelStride 0: packed pixels, rows at least a row
// apart) and AttachStrided, in the order their codes take precedence.
ERR CheckWrap(const void* data, int width, int height, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStride,
              EVyrPixelType type, int channels) noexcept {
  if (data == nullptr) {
    return CVyrImage::ERR_NULL_POINTER;
  }
  if (const ERR err = CheckFormat(type, channels); err != CVyrImage::ERR_NONE) {
    return err;
  }
  if (width < 1 || height < 1) {
    return CVyrImage::ERR_BAD_DIMENSION;
  }
  const auto sampleSize = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  const std::ptrdiff_t pixelBytes = sampleSize * channels;
  const bool packed = pixelStride == 0;
  if (packed) {
    pixelStride = pixelBytes;
  }
  if (rowStride <= 0 || rowStride % sampleSize != 0 || pixelStride < pixelBytes || pixelStride % sampleSize != 0) {
    return CVyrImage::ERR_BAD_STRIDE;
  }
  // The last byte lies (height - 1) rows and (width - 1) pixels on from the
  // first: that span must fit in memory addresses.
  constexpr auto kLimit =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                              static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max()));
  const auto rows = static_cast<std::uint64_t>(height - 1);
  const auto columns = static_cast<std::uint64_t>(width - 1);
  const auto row = static_cast<std::uint64_t>(rowStride);
  const auto pixel = static_cast<std::uint64_t>(pixelStride);
  if ((rows != 0 && row > kLimit / rows) || pixel > kLimit / (columns + 1) ||
      row * rows > kLimit - pixel * columns - static_cast<std::uint64_t>(pixelBytes)) {
    return CVyrImage::ERR_SIZE_OVERFLOW;
  }
  if (packed && rowStride < static_cast<std::ptrdiff_t>(width) * pixelBytes) {
    return CVyrImage::ERR_BAD_STRIDE;
  }
  if (reinterpret_cast<std::uintptr_t>(data) % static_cast<std::uintptr_t>(sampleSize) != 0) {
    return CVyrImage::ERR_BAD_ALIGNMENT;
  }
  return CVyrImage::ERR_NONE;
}

// Where a point falls: its nearest pixel, and whether that pixel is inside.
struct SNearest {
  bool inside;
  int x;
  int y;
};

SNearest Locate(double x, double y, int width, int height) noexcept {
  const double rx = std::floor(x + 0.5);
  const double ry = std::floor(y + 0.5);
  // Written so that NaN fails every comparison.
  if (rx >= 0.0 && rx < static_cast<double>(width) && ry >= 0.0 && ry < static_cast<double>(height)) {
    return {true, static_cast<int>(rx), static_cast<int>(ry)};
  }
  return {false, 0, 0};
}

struct SView {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  int width;
  int height;
  int channels;
  /// Bytes from one pixel to the next in a row: channels * sample size for
  /// packed pixels, which the block kernels need; more for a strided view,
  /// which only the checked paths read and write.
  std::ptrdiff_t pixel;

  template <class S> bool Packed() const noexcept {
    return pixel == static_cast<std::ptrdiff_t>(channels) * static_cast<std::ptrdiff_t>(sizeof(S));
  }
};

// The checked path: any point, one at a time, with every bound tested.
template <class S, class D>
void ReadChecked(const SView& src, const TVyrPoint<double, 6>* p, unsigned int count, std::uint8_t* out,
                 bool bilinear) noexcept {
  const int ch = src.channels;
  const auto pixelBytes = static_cast<std::size_t>(src.pixel);
  for (unsigned int i = 0; i < count; ++i, out += static_cast<std::size_t>(ch) * sizeof(D)) {
    const double x = p[i].x;
    const double y = p[i].y;
    const SNearest near = Locate(x, y, src.width, src.height);
    if (!near.inside) {
      for (int c = 0; c < ch; ++c) {
        Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), 0.0);
      }
      continue;
    }
    if (!bilinear) {
      const std::uint8_t* px = src.data + near.y * src.stride +
                               static_cast<std::ptrdiff_t>(near.x) * static_cast<std::ptrdiff_t>(pixelBytes);
      for (int c = 0; c < ch; ++c) {
        Store<D>(out + static_cast<std::size_t>(c) * sizeof(D),
                 ToDouble<S>(px + static_cast<std::size_t>(c) * sizeof(S)));
      }
      continue;
    }
    // The four taps around the point, clamped to the image: a point in the
    // outer half pixel reads the border pixel on that side.
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const double fx = x - fx0;
    const double fy = y - fy0;
    int x0 = static_cast<int>(fx0);
    int y0 = static_cast<int>(fy0);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    if (x0 < 0)
      x0 = 0;
    if (y0 < 0)
      y0 = 0;
    if (x1 > src.width - 1)
      x1 = src.width - 1;
    if (y1 > src.height - 1)
      y1 = src.height - 1;
    const std::uint8_t* r0 = src.data + y0 * src.stride;
    const std::uint8_t* r1 = src.data + y1 * src.stride;
    const auto o0 = static_cast<std::ptrdiff_t>(x0) * static_cast<std::ptrdiff_t>(pixelBytes);
    const auto o1 = static_cast<std::ptrdiff_t>(x1) * static_cast<std::ptrdiff_t>(pixelBytes);
    for (int c = 0; c < ch; ++c) {
      const auto oc = static_cast<std::ptrdiff_t>(c) * static_cast<std::ptrdiff_t>(sizeof(S));
      const double p00 = ToDouble<S>(r0 + o0 + oc);
      const double p10 = ToDouble<S>(r0 + o1 + oc);
      const double p01 = ToDouble<S>(r1 + o0 + oc);
      const double p11 = ToDouble<S>(r1 + o1 + oc);
      // Interpolating by differences keeps a flat neighbourhood exact.
      const double top = p00 + fx * (p10 - p00);
      const double bottom = p01 + fx * (p11 - p01);
      Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), top + fy * (bottom - top));
    }
  }
}

// The fast path works on blocks of points. A block is first prepared: every
// point is tested against the region where no bound can bite (for bilinear
// reading 0 <= x < width - 1 and 0 <= y < height - 1, so that no tap is
// clamped; for nearest reading the nearest pixel inside), its pixel offset
// and fractions are computed and its pixels are prefetched. The block before
// it is read meanwhile, so the prefetches have a block's time to arrive. A
// block with any other point takes the checked path; the values are the same
// either way, to the bit.
constexpr unsigned int kBlock = 64;

struct SBlock {
  std::int64_t offset[kBlock]; // of the top-left tap, or of the nearest pixel
  double f[2 * kBlock];        // the fractions fx, fy of each point, in turn
  double box[4];               // its points' smallest x and y and largest x and y
};

// Which lines of a block to prefetch, from what the blocks before it showed.
enum class EFetch {
  None, // the points keep to a small window that earlier blocks read: cached
  Top,  // each point's first row (for a bilinear read, dense points reach the
        // second row as another point's first)
  Both, // both rows of a bilinear read: sparse points
};

// What preparing a block needs, worked out once per call.
struct SGeometry {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixelBytes;
  double maxX; // bounds (exclusive) of x, or of x + 0.5 for nearest reading
  double maxY;
  std::ptrdiff_t reach; // from a point's first byte in a row to its last
  bool far;             // reach spans 8 bytes or more: prefetch the line of its end too
  bool narrow;          // stride below 2^31: offsets can be formed in 32-bit lanes
};

SGeometry GeometryOf(const SView& src, std::size_t sampleSize, bool bilinear) noexcept {
  const auto pixelBytes = static_cast<std::ptrdiff_t>(src.channels) * static_cast<std::ptrdiff_t>(sampleSize);
  const std::ptrdiff_t reach = bilinear ? 2 * pixelBytes - 1 : pixelBytes - 1;
  return {src.data,
          src.stride,
          pixelBytes,
          bilinear ? src.width - 1.0 : static_cast<double>(src.width),
          bilinear ? src.height - 1.0 : static_cast<double>(src.height),
          reach,
          reach >= 8,
          src.stride >= 0 && src.stride <= 0x7fffffff};
}

// Addresses are formed as integers: the offsets of a block that fails its
// check are not pixel offsets (and a prefetch of any address is harmless).
inline void Prefetch(std::uintptr_t address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void*>(address));
#else
  static_cast<void>(address);
#endif
}

// The lines a prepared point reads. Taken by value: the block's stores may
// alias a reference, and the loops should keep these in registers.
struct SPrefetch {
  std::uintptr_t data;
  std::uintptr_t stride;
  std::uintptr_t reach;
  bool far;
  EFetch fetch;
};

SPrefetch PrefetchOf(const SGeometry& g, EFetch fetch) noexcept {
  return {reinterpret_cast<std::uintptr_t>(g.data), static_cast<std::uintptr_t>(g.stride),
          static_cast<std::uintptr_t>(g.reach), g.far, fetch};
}

// A prefetch costs about as much as the arithmetic of a sample: only the
// lines that are likely missing are fetched (see FetchFor).
template <bool kBilinear> inline void PrefetchPixels(SPrefetch f, std::int64_t offset) noexcept {
  if (f.fetch == EFetch::None) {
    return;
  }
  const std::uintptr_t p = f.data + static_cast<std::uintptr_t>(offset);
  Prefetch(p);
  if (f.far) {
    Prefetch(p + f.reach);
  }
  if (kBilinear && f.fetch == EFetch::Both) {
    Prefetch(p + f.stride);
    if (f.far) {
      Prefetch(p + f.stride + f.reach);
    }
  }
}

// Prepares points first..n-1 of the block from p[first..n-1].
// A tail (first > 0) leaves block.box as the vector part set it.
template <bool kBilinear>
VYR_INLINE bool PrepareScalar(const SGeometry& g, EFetch fetch, const TVyrPoint<double, 6>* p, unsigned int first,
                              unsigned int n, SBlock& block) noexcept {
  const SPrefetch f = PrefetchOf(g, fetch);
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
  const double maxX = g.maxX;
  const double maxY = g.maxY;
  const std::ptrdiff_t stride = g.stride;
  const std::ptrdiff_t pixelBytes = g.pixelBytes;
  for (unsigned int i = first; i < n; ++i) {
    // In the nearest case the bound applies to t = x + 0.5, whose floor is
    // the nearest pixel: floor(t) lies in [0, width) exactly when t does.
    const double x = kBilinear ? p[i].x : p[i].x + 0.5;
    const double y = kBilinear ? p[i].y : p[i].y + 0.5;
    // Written so that NaN fails.
    if (!(x >= 0.0 && x < maxX && y >= 0.0 && y < maxY)) {
      return false;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
    // Truncation is floor here: both are at least 0.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const std::int64_t offset = std::int64_t{iy} * stride + std::int64_t{ix} * pixelBytes;
    block.offset[i] = offset;
    if (kBilinear) {
      block.f[2 * i] = x - ix;
      block.f[2 * i + 1] = y - iy;
    }
    PrefetchPixels<kBilinear>(f, offset);
  }
  if (first == 0) {
    block.box[0] = left;
    block.box[1] = top;
    block.box[2] = right;
    block.box[3] = bottom;
  }
  return true;
}

#ifdef VYR_IMAGE_SSE2
// The same, two points at a time: the same truncations and subtractions, and
// the bounds checked once for the block on the smallest and largest
// coordinates (NaN tracked on its own, as min and max would drop it).
template <bool kBilinear>
bool PrepareVector(const SGeometry& g, EFetch fetch, const TVyrPoint<double, 6>* p, unsigned int n,
                   SBlock& block) noexcept {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i stride = _mm_set1_epi32(static_cast<int>(g.stride));
  const __m128i pixel = _mm_set1_epi32(static_cast<int>(g.pixelBytes));
  const SPrefetch f = PrefetchOf(g, fetch);
  __m128d low = _mm_set1_pd(std::numeric_limits<double>::infinity());
  __m128d high = _mm_set1_pd(-std::numeric_limits<double>::infinity());
  __m128d nan = _mm_setzero_pd();
  unsigned int i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128d a = _mm_loadu_pd(&p[i].x); // x, y of a point: adjacent members
    __m128d b = _mm_loadu_pd(&p[i + 1].x);
    if (!kBilinear) {
      a = _mm_add_pd(a, half);
      b = _mm_add_pd(b, half);
    }
    low = _mm_min_pd(low, _mm_min_pd(a, b));
    high = _mm_max_pd(high, _mm_max_pd(a, b));
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(a, b));
    // Truncation is floor for a block that passes the check; the values of
    // one that fails are never read.
    const __m128i ia = _mm_cvttpd_epi32(a);
    const __m128i ib = _mm_cvttpd_epi32(b);
    if (kBilinear) {
      _mm_storeu_pd(block.f + 2 * i, _mm_sub_pd(a, _mm_cvtepi32_pd(ia)));
      _mm_storeu_pd(block.f + 2 * i + 2, _mm_sub_pd(b, _mm_cvtepi32_pd(ib)));
    }
    // ix * pixelBytes + iy * stride in two 64-bit lanes, with unsigned
    // 32-bit factors (wrapping harmlessly where the check fails).
    const __m128i xy = _mm_unpacklo_epi64(ia, ib);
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
      _mm_and_pd(_mm_cmpge_pd(low, _mm_setzero_pd()), _mm_cmplt_pd(high, _mm_set_pd(g.maxY, g.maxX)));
  if (_mm_movemask_pd(inside) != 3 || _mm_movemask_pd(nan) != 0) {
    return false;
  }
  _mm_storeu_pd(block.box, low);
  _mm_storeu_pd(block.box + 2, high);
  return PrepareScalar<kBilinear>(g, fetch, p, i, n, block);
}
#endif

template <bool kBilinear>
bool Prepare(const SGeometry& g, EFetch fetch, const TVyrPoint<double, 6>* p, unsigned int n, SBlock& block) noexcept {
#ifdef VYR_IMAGE_SSE2
  if (g.narrow) {
    return PrepareVector<kBilinear>(g, fetch, p, n, block);
  }
#endif
  return PrepareScalar<kBilinear>(g, fetch, p, 0, n, block);
}

// Reads points first..n-1 of the prepared block: C channels (0:
// src.channels at run time).
template <class S, class D, int C, bool kBilinear>
VYR_INLINE void ReadPreparedScalar(const SView& src, const SBlock& block, unsigned int first, unsigned int n,
                                   std::uint8_t* out) noexcept {
  const int ch = C != 0 ? C : src.channels;
  const auto pixelBytes = static_cast<std::ptrdiff_t>(ch) * static_cast<std::ptrdiff_t>(sizeof(S));
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  const std::size_t outBytes = static_cast<std::size_t>(ch) * sizeof(D);
  out += first * outBytes;
  for (unsigned int i = first; i < n; ++i, out += outBytes) {
    const std::uint8_t* q = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    if (!kBilinear) {
      if constexpr (std::is_same_v<S, D> && std::is_integral_v<S>) {
        // An integer sample converts to itself.
        std::memcpy(out, q, outBytes);
      } else {
        for (int c = 0; c < ch; ++c) {
          Store<D>(out + static_cast<std::size_t>(c) * sizeof(D),
                   ToDouble<S>(q + static_cast<std::size_t>(c) * sizeof(S)));
        }
      }
      continue;
    }
    const double fx = block.f[2 * i];
    const double fy = block.f[2 * i + 1];
    for (int c = 0; c < ch; ++c) {
      const auto oc = static_cast<std::ptrdiff_t>(c) * static_cast<std::ptrdiff_t>(sizeof(S));
      const double p00 = ToDouble<S>(q + oc);
      const double p10 = ToDouble<S>(q + pixelBytes + oc);
      const double p01 = ToDouble<S>(q + stride + oc);
      const double p11 = ToDouble<S>(q + stride + pixelBytes + oc);
      const double top = p00 + fx * (p10 - p00);
      const double bottom = p01 + fx * (p11 - p01);
      Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), top + fy * (bottom - top));
    }
  }
}

#ifdef VYR_IMAGE_SSE2
// Vector forms of the prepared reads for the common formats. Each lane
// computes exactly what the scalar loop computes for its sample: the taps
// converted exactly to double, then top, bottom and the value by the same
// operations in the same order (IEEE double arithmetic per lane, no fused
// operations), and the same conversion to the destination.

std::uint32_t Load32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int Load16(const std::uint8_t* p) noexcept {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The same two bytes as the signed word that _mm_insert_epi16 takes.
std::int16_t LoadWord(const std::uint8_t* p) noexcept {
  std::int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// top + fy * (bottom - top), top = p00 + fx * (p10 - p00), bottom likewise.
inline __m128d Interpolate(__m128d p00, __m128d p10, __m128d p01, __m128d p11, __m128d fx, __m128d fy) noexcept {
  const __m128d top = _mm_add_pd(p00, _mm_mul_pd(fx, _mm_sub_pd(p10, p00)));
  const __m128d bottom = _mm_add_pd(p01, _mm_mul_pd(fx, _mm_sub_pd(p11, p01)));
  return _mm_add_pd(top, _mm_mul_pd(fy, _mm_sub_pd(bottom, top)));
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
  ReadPreparedScalar<std::uint8_t, std::uint8_t, 1, true>(src, block, i, n, out);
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
  ReadPreparedScalar<std::uint8_t, std::uint8_t, 3, true>(src, block, i, n, out);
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
  }
  ReadPreparedScalar<float, float, 1, true>(src, block, i, n, out);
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
    StoreF32Pair(o, Interpolate(p00[0], p10[0], p01[0], p11[0], _mm_unpacklo_pd(fx, fx), _mm_unpacklo_pd(fy, fy)));
    StoreF32Pair(o + 8, Interpolate(p00[1], p10[1], p01[1], p11[1], fx, fy));
    StoreF32Pair(o + 16, Interpolate(p00[2], p10[2], p01[2], p11[2], _mm_unpackhi_pd(fx, fx), _mm_unpackhi_pd(fy, fy)));
  }
  ReadPreparedScalar<float, float, 3, true>(src, block, i, n, out);
}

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
  ReadPreparedScalar<std::uint8_t, std::uint8_t, 1, false>(src, block, i, n, out);
}
#endif

#ifdef VYR_IMAGE_AVX2
// Four points at a time in 256-bit vectors, on processors that have AVX2
// (looked up once, at run time; the build stays baseline). Lane by lane these
// are the operations of the loops above, in the same order.

template <bool kBilinear>
VYR_TARGET_AVX2 bool PrepareWide(const SGeometry& g, EFetch fetch, const TVyrPoint<double, 6>* p, unsigned int n,
                                 SBlock& block) noexcept {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(g.stride));
  const __m256i pixel = _mm256_set1_epi32(static_cast<int>(g.pixelBytes));
  const SPrefetch f = PrefetchOf(g, fetch);
  __m256d low = _mm256_set1_pd(std::numeric_limits<double>::infinity());
  __m256d high = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
  __m256d nan = _mm256_setzero_pd();
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    // x, y of points i and i + 1, and of i + 2 and i + 3.
    __m256d ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[i].x)), _mm_loadu_pd(&p[i + 1].x), 1);
    __m256d cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&p[i + 2].x)), _mm_loadu_pd(&p[i + 3].x), 1);
    if (!kBilinear) {
      ab = _mm256_add_pd(ab, half);
      cd = _mm256_add_pd(cd, half);
    }
    low = _mm256_min_pd(low, _mm256_min_pd(ab, cd));
    high = _mm256_max_pd(high, _mm256_max_pd(ab, cd));
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(ab, cd, _CMP_UNORD_Q));
    const __m128i iab = _mm256_cvttpd_epi32(ab);
    const __m128i icd = _mm256_cvttpd_epi32(cd);
    if (kBilinear) {
      _mm256_storeu_pd(block.f + 2 * i, _mm256_sub_pd(ab, _mm256_cvtepi32_pd(iab)));
      _mm256_storeu_pd(block.f + 2 * i + 4, _mm256_sub_pd(cd, _mm256_cvtepi32_pd(icd)));
    }
    // One point per 64-bit lane: ix in its low half, iy in its high half.
    const __m256i xy = _mm256_inserti128_si256(_mm256_castsi128_si256(iab), icd, 1);
    const __m256i offset =
        _mm256_add_epi64(_mm256_mul_epu32(xy, pixel), _mm256_mul_epu32(_mm256_srli_epi64(xy, 32), stride));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block.offset + i), offset);
    PrefetchPixels<kBilinear>(f, block.offset[i]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 1]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 2]);
    PrefetchPixels<kBilinear>(f, block.offset[i + 3]);
  }
  const __m256d limit = _mm256_set_pd(g.maxY, g.maxX, g.maxY, g.maxX);
  const __m256d inside =
      _mm256_and_pd(_mm256_cmp_pd(low, _mm256_setzero_pd(), _CMP_GE_OQ), _mm256_cmp_pd(high, limit, _CMP_LT_OQ));
  if (_mm256_movemask_pd(inside) != 15 || _mm256_movemask_pd(nan) != 0) {
    return false;
  }
  _mm_storeu_pd(block.box, _mm_min_pd(_mm256_castpd256_pd128(low), _mm256_extractf128_pd(low, 1)));
  _mm_storeu_pd(block.box + 2, _mm_max_pd(_mm256_castpd256_pd128(high), _mm256_extractf128_pd(high, 1)));
  return PrepareScalar<kBilinear>(g, fetch, p, i, n, block);
}

// RoundHalfUp in four lanes; the results in int32 lanes 0, 2, 4 and 6.
VYR_TARGET_AVX2 inline __m256i RoundHalfUpWide(__m256d v) noexcept {
  const __m256d magic = _mm256_set1_pd(6755399441055744.0);
  const __m256d rounded = _mm256_add_pd(v, magic);
  const __m256d tie = _mm256_cmp_pd(_mm256_sub_pd(v, _mm256_sub_pd(rounded, magic)), _mm256_set1_pd(0.5), _CMP_EQ_OQ);
  return _mm256_sub_epi32(_mm256_castpd_si256(rounded), _mm256_castpd_si256(tie));
}

VYR_TARGET_AVX2 inline __m256d InterpolateWide(__m256d p00, __m256d p10, __m256d p01, __m256d p11, __m256d fx,
                                               __m256d fy) noexcept {
  const __m256d top = _mm256_add_pd(p00, _mm256_mul_pd(fx, _mm256_sub_pd(p10, p00)));
  const __m256d bottom = _mm256_add_pd(p01, _mm256_mul_pd(fx, _mm256_sub_pd(p11, p01)));
  return _mm256_add_pd(top, _mm256_mul_pd(fy, _mm256_sub_pd(bottom, top)));
}

// The fractions of points i..i+3 in the lane order a, c, b, d (as unpacking
// the stored pairs gives them).
VYR_TARGET_AVX2 inline void WeightsWide(const SBlock& block, unsigned int i, __m256d& fx, __m256d& fy) noexcept {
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
VYR_TARGET_AVX2 inline __m128i BilinearU8x1Four(const std::uint8_t* data, std::ptrdiff_t stride, const SBlock& block,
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
  WeightsWide(block, i, fx, fy);
  const __m256d v = InterpolateWide(_mm256_cvtepi32_pd(_mm_and_si128(taps, byte)),
                                    _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 8), byte)),
                                    _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(taps, 16), byte)),
                                    _mm256_cvtepi32_pd(_mm_srli_epi32(taps, 24)), fx, fy);
  // Results come in the order a, c, b, d: int32 lanes 0, 4, 2, 6 are a..d.
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(RoundHalfUpWide(v), _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)));
}

VYR_TARGET_AVX2 void BilinearU8x1Wide(const SView& src, const SBlock& block, unsigned int n,
                                      std::uint8_t* out) noexcept {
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
  ReadPreparedScalar<std::uint8_t, std::uint8_t, 1, true>(src, block, i, n, out);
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

// The three channels of four pixels, one vector per channel with the pixels
// in the lanes. `words` holds one 32-bit load per pixel; `pick` gathers
// channel by channel the three bytes of each.
VYR_TARGET_AVX2 inline void ChannelsU8x3(__m128i words, __m128i pick, __m256d v[3]) noexcept {
  const __m128i bytes = _mm_shuffle_epi8(words, pick);
  v[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes));
  v[1] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4)));
  v[2] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8)));
}

VYR_TARGET_AVX2 void BilinearU8x3Wide(const SView& src, const SBlock& block, unsigned int n,
                                      std::uint8_t* out) noexcept {
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  // A pixel's bytes from a load at it (its fourth byte is the next pixel's);
  // the next pixel's from a load two bytes on (its bytes 1..3), so that
  // nothing beyond the two pixels is read.
  const __m128i first = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, -1, -1, -1, -1);
  const __m128i second = _mm_setr_epi8(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, -1, -1, -1, -1);
  // Results: channel by channel, pixels in the order a, c, b, d; out: pixel
  // by pixel, a to d.
  const __m256i results = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
  const __m128i interleave = _mm_setr_epi8(0, 4, 8, 2, 6, 10, 1, 5, 9, 3, 7, 11, -1, -1, -1, -1);
  unsigned int i = 0;
  for (; i + 4 <= n; i += 4) {
    // The pixels in the order a, c, b, d, as WeightsWide gives the weights.
    const std::uint8_t* a = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const std::uint8_t* c = data + static_cast<std::ptrdiff_t>(block.offset[i + 1]);
    const std::uint8_t* b = data + static_cast<std::ptrdiff_t>(block.offset[i + 2]);
    const std::uint8_t* d = data + static_cast<std::ptrdiff_t>(block.offset[i + 3]);
    __m256d p00[3];
    __m256d p10[3];
    __m256d p01[3];
    __m256d p11[3];
    ChannelsU8x3(Words(a, b, c, d), first, p00);
    ChannelsU8x3(Words(a + 2, b + 2, c + 2, d + 2), second, p10);
    ChannelsU8x3(Words(a + stride, b + stride, c + stride, d + stride), first, p01);
    ChannelsU8x3(Words(a + stride + 2, b + stride + 2, c + stride + 2, d + stride + 2), second, p11);
    __m256d fx;
    __m256d fy;
    WeightsWide(block, i, fx, fy);
    __m128i r[3];
    for (int k = 0; k < 3; ++k) {
      r[k] = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
          RoundHalfUpWide(InterpolateWide(p00[k], p10[k], p01[k], p11[k], fx, fy)), results));
    }
    const __m128i words = _mm_packs_epi32(r[0], r[1]);
    const __m128i bytes = _mm_shuffle_epi8(_mm_packus_epi16(words, _mm_packs_epi32(r[2], r[2])), interleave);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
    std::memcpy(out + 3 * i + 8, &last, 4);
  }
  ReadPreparedScalar<std::uint8_t, std::uint8_t, 3, true>(src, block, i, n, out);
}

VYR_TARGET_AVX2 inline __m128 LoadFloatPairs(const std::uint8_t* p, const std::uint8_t* q) noexcept {
  const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(q));
}

VYR_TARGET_AVX2 void BilinearF32x1Wide(const SView& src, const SBlock& block, unsigned int n,
                                       std::uint8_t* out) noexcept {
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
    WeightsWide(block, i, fx, fy);
    const __m256d v =
        InterpolateWide(_mm256_unpacklo_pd(topAB, topCD), _mm256_unpackhi_pd(topAB, topCD),
                        _mm256_unpacklo_pd(bottomAB, bottomCD), _mm256_unpackhi_pd(bottomAB, bottomCD), fx, fy);
    const __m128 floats = _mm256_cvtpd_ps(v); // a, c, b, d
    _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * i), _mm_shuffle_ps(floats, floats, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  ReadPreparedScalar<float, float, 1, true>(src, block, i, n, out);
}

// Three channels of the pixels at a..d as doubles in output order (see
// WidenU8x3Wide). kNext: each pixel is followed by another in its row (the
// left taps), so 16-byte loads that reach one float into it may be used.
template <bool kNext>
VYR_TARGET_AVX2 inline void LoadF32x3Wide(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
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

VYR_TARGET_AVX2 void BilinearF32x3Wide(const SView& src, const SBlock& block, unsigned int n,
                                       std::uint8_t* out) noexcept {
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
    LoadF32x3Wide<true>(a, b, c, d, p00);
    LoadF32x3Wide<false>(a + 12, b + 12, c + 12, d + 12, p10);
    LoadF32x3Wide<true>(a + stride, b + stride, c + stride, d + stride, p01);
    LoadF32x3Wide<false>(a + stride + 12, b + stride + 12, c + stride + 12, d + stride + 12, p11);
    __m256d fx;
    __m256d fy;
    WeightsWide(block, i, fx, fy); // lanes a, c, b, d
    const __m256d fxs[3] = {_mm256_permute4x64_pd(fx, _MM_SHUFFLE(2, 0, 0, 0)),
                            _mm256_permute4x64_pd(fx, _MM_SHUFFLE(1, 1, 2, 2)),
                            _mm256_permute4x64_pd(fx, _MM_SHUFFLE(3, 3, 3, 1))};
    const __m256d fys[3] = {_mm256_permute4x64_pd(fy, _MM_SHUFFLE(2, 0, 0, 0)),
                            _mm256_permute4x64_pd(fy, _MM_SHUFFLE(1, 1, 2, 2)),
                            _mm256_permute4x64_pd(fy, _MM_SHUFFLE(3, 3, 3, 1))};
    auto* o = reinterpret_cast<float*>(out + 12 * i);
    for (int k = 0; k < 3; ++k) {
      _mm_storeu_ps(o + 4 * k, _mm256_cvtpd_ps(InterpolateWide(p00[k], p10[k], p01[k], p11[k], fxs[k], fys[k])));
    }
  }
  ReadPreparedScalar<float, float, 3, true>(src, block, i, n, out);
}
#endif

// Whether the AVX2 kernels run: once per process, from the processor's
// features. Setting VYR_IMAGE_NO_AVX2 in the environment keeps the baseline
// kernels (the tests run both).
bool UseWideKernels() noexcept {
#ifdef VYR_IMAGE_AVX2
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && std::getenv("VYR_IMAGE_NO_AVX2") == nullptr;
  }();
  return wide;
#else
  return false;
#endif
}

template <bool kBilinear>
bool PrepareAny(bool wide, const SGeometry& g, EFetch fetch, const TVyrPoint<double, 6>* p, unsigned int n,
                SBlock& block) noexcept {
#ifdef VYR_IMAGE_AVX2
  if (wide && g.narrow) {
    return PrepareWide<kBilinear>(g, fetch, p, n, block);
  }
#endif
  static_cast<void>(wide);
  return Prepare<kBilinear>(g, fetch, p, n, block);
}

template <class S, class D, int C, bool kBilinear>
void ReadPrepared(bool wide, const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  static_cast<void>(wide);
#ifdef VYR_IMAGE_SSE2
  constexpr bool kBytes = std::is_same_v<S, std::uint8_t> && std::is_same_v<D, std::uint8_t>;
  constexpr bool kFloats = std::is_same_v<S, float> && std::is_same_v<D, float>;
  if constexpr (kBilinear && kBytes && C == 1) {
#ifdef VYR_IMAGE_AVX2
    if (wide) {
      BilinearU8x1Wide(src, block, n, out);
      return;
    }
#endif
    BilinearU8x1(src, block, n, out);
    return;
  } else if constexpr (kBilinear && kBytes && C == 3) {
#ifdef VYR_IMAGE_AVX2
    if (wide) {
      BilinearU8x3Wide(src, block, n, out);
      return;
    }
#endif
    BilinearU8x3(src, block, n, out);
    return;
  } else if constexpr (kBilinear && kFloats && C == 1) {
#ifdef VYR_IMAGE_AVX2
    if (wide) {
      BilinearF32x1Wide(src, block, n, out);
      return;
    }
#endif
    BilinearF32x1(src, block, n, out);
    return;
  } else if constexpr (kBilinear && kFloats && C == 3) {
#ifdef VYR_IMAGE_AVX2
    if (wide) {
      BilinearF32x3Wide(src, block, n, out);
      return;
    }
#endif
    BilinearF32x3(src, block, n, out);
    return;
  } else if constexpr (!kBilinear && kBytes && C == 1) {
    NearestU8x1(src, block, n, out);
    return;
  }
#endif
  ReadPreparedScalar<S, D, C, kBilinear>(src, block, 0, n, out);
}

// How to prefetch the block after the current one, judged on the current
// block (prepared: `ready`) and the one before it. Points that keep to a small
// window which the block before also read are served from the caches; points
// sparser than one per two rows get both rows of their bilinear taps; others
// (lines, dense points) only their first rows. A block that failed its check
// says nothing: fetch everything.
class CFetchPlan {
public:
  explicit CFetchPlan(std::ptrdiff_t pixelBytes) noexcept : m_dPixelBytes(static_cast<double>(pixelBytes)) {}

  EFetch Next(bool ready, const SBlock& block, unsigned int n) noexcept {
    const bool hadBefore = m_bHave;
    const double* before = m_Box;
    EFetch fetch = EFetch::Both;
    if (ready) {
      const double* box = block.box;
      const double width = box[2] - box[0] + 1.0;
      const double height = box[3] - box[1] + 1.0;
      const double shared = std::max(0.0, std::min(box[2], before[2]) - std::max(box[0], before[0]) + 1.0) *
                            std::max(0.0, std::min(box[3], before[3]) - std::max(box[1], before[1]) + 1.0);
      if (hadBefore && 2.0 * shared >= width * height && width * height * m_dPixelBytes <= kCachedBytes) {
        fetch = EFetch::None;
      } else if (height - 1.0 <= 2.0 * n) {
        fetch = EFetch::Top;
      }
      std::copy(box, box + 4, m_Box);
    }
    m_bHave = ready;
    return fetch;
  }

private:
  // A window of pixels this size stays in a core's caches (half of a 512 KiB L2).
  static constexpr double kCachedBytes = 256.0 * 1024.0;
  double m_dPixelBytes;
  double m_Box[4] = {0.0, 0.0, 0.0, 0.0};
  bool m_bHave = false;
};

template <class S, class D, int C, bool kBilinear>
void ReadBlocks(const SView& src, const PhsPointList& points, std::uint8_t* out) noexcept {
  const unsigned int count = points.GetSize();
  const TVyrPoint<double, 6>* p = points.GetStorage();
  const SGeometry g = GeometryOf(src, sizeof(S), kBilinear);
  const bool wide = UseWideKernels();
  const std::size_t outBytes = static_cast<std::size_t>(src.channels) * sizeof(D);
  SBlock blocks[2];
  CFetchPlan plan(g.pixelBytes);
  unsigned int n = std::min(kBlock, count);
  bool ready = PrepareAny<kBilinear>(wide, g, EFetch::Both, p, n, blocks[0]);
  for (unsigned int first = 0, k = 0; first < count; first += kBlock, ++k) {
    const unsigned int next = first + kBlock;
    const unsigned int nextN = next < count ? std::min(kBlock, count - next) : 0u;
    const EFetch fetch = plan.Next(ready, blocks[k & 1], n);
    const bool nextReady = nextN != 0 && PrepareAny<kBilinear>(wide, g, fetch, p + next, nextN, blocks[(k + 1) & 1]);
    std::uint8_t* o = out + first * outBytes;
    if (ready) {
      ReadPrepared<S, D, C, kBilinear>(wide, src, blocks[k & 1], n, o);
    } else {
      ReadChecked<S, D>(src, p + first, n, o, kBilinear);
    }
    ready = nextReady;
    n = nextN;
  }
}

template <class S, class D>
void ReadPoints(const SView& src, const PhsPointList& points, std::uint8_t* out, bool bilinear) noexcept {
  if (!src.Packed<S>()) {
    ReadChecked<S, D>(src, points.GetStorage(), points.GetSize(), out, bilinear);
    return;
  }
  switch (src.channels) {
  case 1: bilinear ? ReadBlocks<S, D, 1, true>(src, points, out) : ReadBlocks<S, D, 1, false>(src, points, out); break;
  case 3: bilinear ? ReadBlocks<S, D, 3, true>(src, points, out) : ReadBlocks<S, D, 3, false>(src, points, out); break;
  default: bilinear ? ReadBlocks<S, D, 0, true>(src, points, out) : ReadBlocks<S, D, 0, false>(src, points, out); break;
  }
}

template <class S>
void ReadPointsTo(EVyrPixelType dstType, const SView& src, const PhsPointList& points, std::uint8_t* out,
                  bool bilinear) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: ReadPoints<S, std::uint8_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPoints<S, std::uint16_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPoints<S, float>(src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPoints<S, double>(src, points, out, bilinear); break;
  default: break;
  }
}

// The checked path of injection: points first..first+n-1, one at a time.
// Value i of the source is its pixel i in row-major order.
template <class S, class D>
void WriteChecked(const SView& src, const TVyrPoint<double, 6>* p, unsigned int first, unsigned int n,
                  const SView& dst) noexcept {
  const int ch = src.channels;
  const auto srcWidth = static_cast<unsigned int>(src.width);
  auto* data = const_cast<std::uint8_t*>(dst.data);
  for (unsigned int i = first; i < first + n; ++i) {
    const SNearest near = Locate(p[i].x, p[i].y, dst.width, dst.height);
    if (!near.inside) {
      continue;
    }
    const std::uint8_t* in = src.data + static_cast<std::ptrdiff_t>(i / srcWidth) * src.stride +
                             static_cast<std::ptrdiff_t>(i % srcWidth) * src.pixel;
    std::uint8_t* px = data + near.y * dst.stride + static_cast<std::ptrdiff_t>(near.x) * dst.pixel;
    for (int c = 0; c < ch; ++c) {
      Store<D>(px + static_cast<std::size_t>(c) * sizeof(D), ToDouble<S>(in + static_cast<std::size_t>(c) * sizeof(S)));
    }
  }
}

// Injection by blocks, prepared as for a nearest read of the destination
// (every nearest pixel inside, offsets computed, lines prefetched) and
// written in the points' order, so that the later of two points on a pixel
// still wins.
template <class S, class D> void WritePoints(const SView& src, const PhsPointList& points, const SView& dst) noexcept {
  const int ch = src.channels;
  const unsigned int count = points.GetSize();
  const TVyrPoint<double, 6>* p = points.GetStorage();
  if (!src.Packed<S>() || !dst.Packed<D>()) {
    WriteChecked<S, D>(src, p, 0, count, dst);
    return;
  }
  auto* data = const_cast<std::uint8_t*>(dst.data);
  const SGeometry g = GeometryOf(dst, sizeof(D), false);
  const bool wide = UseWideKernels();
  const auto inBytes = static_cast<std::size_t>(ch) * sizeof(S);
  const auto outBytes = static_cast<std::size_t>(ch) * sizeof(D);
  // Values from one source row: the usual 1 x N profile.
  const bool oneRow = static_cast<unsigned int>(src.width) >= count;
  SBlock blocks[2];
  CFetchPlan plan(g.pixelBytes);
  unsigned int n = std::min(kBlock, count);
  bool ready = PrepareAny<false>(wide, g, EFetch::Both, p, n, blocks[0]);
  for (unsigned int first = 0, k = 0; first < count; first += kBlock, ++k) {
    const unsigned int next = first + kBlock;
    const unsigned int nextN = next < count ? std::min(kBlock, count - next) : 0u;
    const EFetch fetch = plan.Next(ready, blocks[k & 1], n);
    const bool nextReady = nextN != 0 && PrepareAny<false>(wide, g, fetch, p + next, nextN, blocks[(k + 1) & 1]);
    if (ready && oneRow) {
      const SBlock& block = blocks[k & 1];
      const std::uint8_t* in = src.data + first * inBytes;
      for (unsigned int i = 0; i < n; ++i, in += inBytes) {
        std::uint8_t* px = data + static_cast<std::ptrdiff_t>(block.offset[i]);
        if constexpr (std::is_same_v<S, D> && std::is_integral_v<S>) {
          std::memcpy(px, in, outBytes); // an integer sample converts to itself
        } else {
          for (int c = 0; c < ch; ++c) {
            Store<D>(px + static_cast<std::size_t>(c) * sizeof(D),
                     ToDouble<S>(in + static_cast<std::size_t>(c) * sizeof(S)));
          }
        }
      }
    } else {
      WriteChecked<S, D>(src, p, first, n, dst);
    }
    ready = nextReady;
    n = nextN;
  }
}

template <class S>
void WritePointsFrom(EVyrPixelType dstType, const SView& src, const PhsPointList& points, const SView& dst) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: WritePoints<S, std::uint8_t>(src, points, dst); break;
  case VYR_PIXEL_U16: WritePoints<S, std::uint16_t>(src, points, dst); break;
  case VYR_PIXEL_F32: WritePoints<S, float>(src, points, dst); break;
  case VYR_PIXEL_F64: WritePoints<S, double>(src, points, dst); break;
  default: break;
  }
}

} // namespace

CVyrImage::CVyrImage() noexcept
    : m_pData(nullptr), m_nWidth(0), m_nHeight(0), m_nChannels(1), m_eType(VYR_PIXEL_NONE), m_nStride(0),
      m_nPixelStride(0), m_nStamp(NewStamp()) {}

CVyrImage::CVyrImage(const CVyrImage& other) : CVyrImage() { *this = other; }

CVyrImage::CVyrImage(CVyrImage&& other) noexcept
    : m_pOwned(std::move(other.m_pOwned)), m_pData(other.m_pData), m_nWidth(other.m_nWidth), m_nHeight(other.m_nHeight),
      m_nChannels(other.m_nChannels), m_eType(other.m_eType), m_nStride(other.m_nStride),
      m_nPixelStride(other.m_nPixelStride), m_nStamp(other.m_nStamp) {
  other.Release();
}

CVyrImage& CVyrImage::operator=(const CVyrImage& other) {
  if (this == &other) {
    return *this;
  }
  if (other.IsEmpty()) {
    Release();
    m_eType = other.m_eType;
    m_nChannels = other.m_nChannels;
    return *this;
  }
  const std::size_t pixelBytes = static_cast<std::size_t>(other.m_nChannels) * VyrPixelTypeSize(other.m_eType);
  const std::size_t rowBytes = static_cast<std::size_t>(other.m_nWidth) * pixelBytes;
  const std::size_t total = rowBytes * static_cast<std::size_t>(other.m_nHeight);
  auto owned = std::make_unique<std::uint8_t[]>(total);
  const bool packed = other.m_nPixelStride == static_cast<std::ptrdiff_t>(pixelBytes);
  for (int y = 0; y < other.m_nHeight; ++y) {
    std::uint8_t* to = owned.get() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* from = other.m_pData + y * other.m_nStride;
    if (packed) {
      std::memcpy(to, from, rowBytes);
      continue;
    }
    // A strided view becomes a packed copy.
    for (int x = 0; x < other.m_nWidth; ++x) {
      std::memcpy(to + static_cast<std::size_t>(x) * pixelBytes, from + x * other.m_nPixelStride, pixelBytes);
    }
  }
  std::uint8_t* data = owned.get();
  Adopt(std::move(owned), data, other.m_nWidth, other.m_nHeight, static_cast<std::ptrdiff_t>(rowBytes), other.m_eType,
        other.m_nChannels);
  return *this;
}

CVyrImage& CVyrImage::operator=(CVyrImage&& other) noexcept {
  if (this != &other) {
    m_pOwned = std::move(other.m_pOwned);
    m_pData = other.m_pData;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nChannels = other.m_nChannels;
    m_eType = other.m_eType;
    m_nStride = other.m_nStride;
    m_nPixelStride = other.m_nPixelStride;
    m_nStamp = other.m_nStamp;
    other.Release();
  }
  return *this;
}

CVyrImage::~CVyrImage() = default;

CVyrImage::ERR_TYPE CVyrImage::Adopt(std::unique_ptr<std::uint8_t[]> owned, std::uint8_t* data, int width, int height,
                                     std::ptrdiff_t stride, EVyrPixelType type, int channels,
                                     std::ptrdiff_t pixelStride) noexcept {
  m_pOwned = std::move(owned);
  m_pData = data;
  m_nWidth = width;
  m_nHeight = height;
  m_nStride = stride;
  m_nPixelStride = pixelStride != 0
                       ? pixelStride
                       : static_cast<std::ptrdiff_t>(channels) * static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  m_nStamp = NewStamp();
  m_eType = type;
  m_nChannels = channels;
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::Create(int width, int height, EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
  if (width < 1 || height < 1) {
    return ERR_BAD_DIMENSION;
  }
  std::uint64_t rowBytes = 0;
  std::uint64_t total = 0;
  if (!ComputeSizes(width, height, channels, VyrPixelTypeSize(type), 0, rowBytes, total)) {
    return ERR_SIZE_OVERFLOW;
  }
  auto owned = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(total));
  std::uint8_t* data = owned.get();
  return Adopt(std::move(owned), data, width, height, static_cast<std::ptrdiff_t>(rowBytes), type, channels);
}

CVyrImage::ERR_TYPE CVyrImage::Attach(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                                      EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckWrap(data, width, height, rowStrideBytes, 0, type, channels); err != ERR_NONE) {
    return err;
  }
  return Adopt(nullptr, static_cast<std::uint8_t*>(data), width, height, rowStrideBytes, type, channels);
}

CVyrImage::ERR_TYPE CVyrImage::AttachStrided(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                                             std::ptrdiff_t pixelStrideBytes, EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckWrap(data, width, height, rowStrideBytes, pixelStrideBytes, type, channels);
      err != ERR_NONE) {
    return err;
  }
  return Adopt(nullptr, static_cast<std::uint8_t*>(data), width, height, rowStrideBytes, type, channels,
               pixelStrideBytes);
}

CVyrImage::ERR_TYPE CVyrImage::SetEmpty(EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
  Release();
  m_eType = type;
  m_nChannels = channels;
  return ERR_NONE;
}

void CVyrImage::Release() noexcept {
  m_pOwned.reset();
  m_pData = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
  m_nChannels = 1;
  m_eType = VYR_PIXEL_NONE;
  m_nStride = 0;
  m_nPixelStride = 0;
  m_nStamp = NewStamp();
}

void CVyrImage::PixelsChanged() noexcept { m_nStamp = NewStamp(); }

CVyrImage::ERR_TYPE CVyrImage::GetInfo(SVyrImageInfo* info) const {
  if (info == nullptr) {
    return ERR_NULL_POINTER;
  }
  *info = SVyrImageInfo{m_nWidth,
                        m_nHeight,
                        static_cast<std::int32_t>(m_eType),
                        m_nChannels,
                        static_cast<std::int32_t>(VyrPixelTypeSize(m_eType)),
                        m_pOwned != nullptr ? 1 : 0,
                        static_cast<std::int64_t>(m_nStride)};
  return ERR_NONE;
}

double CVyrImage::GetValue(int x, int y, int channel) const noexcept {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || channel < 0 || channel >= m_nChannels) {
    return 0.0;
  }
  const auto size = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType));
  const std::uint8_t* p = m_pData + y * m_nStride + x * m_nPixelStride + channel * size;
  switch (m_eType) {
  case VYR_PIXEL_U8: return ToDouble<std::uint8_t>(p);
  case VYR_PIXEL_U16: return ToDouble<std::uint16_t>(p);
  case VYR_PIXEL_F32: return ToDouble<float>(p);
  case VYR_PIXEL_F64: return ToDouble<double>(p);
  default: return 0.0;
  }
}

CVyrImage::ERR_TYPE CVyrImage::SetValue(int x, int y, double value, int channel) noexcept {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || channel < 0 || channel >= m_nChannels) {
    return ERR_OUT_OF_RANGE;
  }
  const auto size = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType));
  std::uint8_t* p = m_pData + y * m_nStride + x * m_nPixelStride + channel * size;
  switch (m_eType) {
  case VYR_PIXEL_U8: Store<std::uint8_t>(p, value); break;
  case VYR_PIXEL_U16: Store<std::uint16_t>(p, value); break;
  case VYR_PIXEL_F32: Store<float>(p, value); break;
  case VYR_PIXEL_F64: Store<double>(p, value); break;
  default: return ERR_BAD_PIXEL_TYPE;
  }
  PixelsChanged();
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::GetPixelSet(const PhsPointList& points, CVyrImage* dst, bool bilinear) const {
  if (dst == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (dst == this) {
    return ERR_SAME_IMAGE;
  }
  // An untyped destination takes this image's type; float when neither is typed.
  EVyrPixelType outType = dst->m_eType;
  if (outType == VYR_PIXEL_NONE) {
    outType = m_eType != VYR_PIXEL_NONE ? m_eType : VYR_PIXEL_F32;
  }
  const unsigned int count = points.GetSize();
  if (count == 0) {
    return dst->SetEmpty(outType, m_nChannels);
  }
  if (count > static_cast<unsigned int>(std::numeric_limits<int>::max())) {
    return ERR_SIZE_OVERFLOW;
  }
  const int width = static_cast<int>(count);
  const auto packedOut =
      static_cast<std::ptrdiff_t>(m_nChannels) * static_cast<std::ptrdiff_t>(VyrPixelTypeSize(outType));
  if (dst->m_nWidth != width || dst->m_nHeight != 1 || dst->m_nChannels != m_nChannels || dst->m_eType != outType ||
      dst->m_nPixelStride != packedOut) {
    CVyrImage fresh;
    if (const ERR_TYPE err = fresh.Create(width, 1, outType, m_nChannels); err != ERR_NONE) {
      return err;
    }
    *dst = std::move(fresh);
  }
  const SView src{m_pData, m_nStride, m_nWidth, m_nHeight, m_nChannels, m_nPixelStride};
  std::uint8_t* out = dst->m_pData;
  switch (m_eType) {
  case VYR_PIXEL_U8: ReadPointsTo<std::uint8_t>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPointsTo<std::uint16_t>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPointsTo<float>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPointsTo<double>(outType, src, points, out, bilinear); break;
  default: {
    // An empty, untyped image: every point lies outside it.
    const SView none{nullptr, 0, 0, 0, m_nChannels, 0};
    ReadPointsTo<std::uint8_t>(outType, none, points, out, bilinear);
    break;
  }
  }
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::SetPixelSet(const PhsPointList& points, const CVyrImage* src) {
  if (src == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (src == this) {
    return ERR_SAME_IMAGE;
  }
  const unsigned int count = points.GetSize();
  if (count == 0) {
    return ERR_NONE;
  }
  const auto available = static_cast<std::uint64_t>(src->m_nWidth) * static_cast<std::uint64_t>(src->m_nHeight);
  if (available < count) {
    return ERR_SOURCE_TOO_SMALL;
  }
  if (src->m_nChannels != m_nChannels) {
    return ERR_CHANNEL_MISMATCH;
  }
  if (IsEmpty()) {
    // Every point lies outside an empty image: nothing to write.
    return ERR_NONE;
  }
  const SView in{src->m_pData, src->m_nStride, src->m_nWidth, src->m_nHeight, src->m_nChannels, src->m_nPixelStride};
  const SView out{m_pData, m_nStride, m_nWidth, m_nHeight, m_nChannels, m_nPixelStride};
  PixelsChanged();
  switch (src->m_eType) {
  case VYR_PIXEL_U8: WritePointsFrom<std::uint8_t>(m_eType, in, points, out); break;
  case VYR_PIXEL_U16: WritePointsFrom<std::uint16_t>(m_eType, in, points, out); break;
  case VYR_PIXEL_F32: WritePointsFrom<float>(m_eType, in, points, out); break;
  case VYR_PIXEL_F64: WritePointsFrom<double>(m_eType, in, points, out); break;
  default: return ERR_BAD_PIXEL_TYPE;
  }
  return ERR_NONE;
}
