// VyrImageBlock.h: the machinery under the point services. GetPixelSet and
// SetPixelSet work on blocks of kBlock points. A block is first prepared:
// every point is tested against the region where no bound can bite (for
// bilinear reading 0 <= x < width - 1 and 0 <= y < height - 1, so that no tap
// is clamped; for nearest reading the nearest pixel inside), its pixel offset
// and fractions are computed and its pixels are prefetched. The block before
// it is read meanwhile, so the prefetches have a block's time to arrive. A
// block with any other point takes the checked path (ReadChecked,
// WriteChecked); the values are the same either way, to the bit.
//
// Here: locating a point, the blocks, what preparing them needs, the
// prefetches, the plain preparation and reads that the vector kernels
// (VyrImageKernels.h) finish their blocks with, and the checked path. The
// view of the pixels is SView (VyrImageView.h); the plan of what to prefetch
// is CFetchPlan (VyrFetchPlan.h). The records kept here are plain data that
// the functions of this header make and read: SNearest (Locate's answer),
// SBlock (a prepared block), SGeometry (GeometryOf's, for the preparations)
// and SPrefetch (PrefetchOf's, for PrefetchPixels).
// Internal to the image library.
#pragma once

#include "VyrFetchPlan.h"
#include "VyrImageSamples.h"
#include "VyrImageView.h"

#include <vyr/VyrPoint.h>
#include <vyr/VyrVector.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// The plain loops that the vector kernels call for their last points are
// inlined into them: a call from AVX code into code built for the baseline
// costs far more than the loop itself.
#if defined(__GNUC__) || defined(__clang__)
#define VYR_INLINE __attribute__((always_inline)) inline
#else
#define VYR_INLINE inline
#endif

namespace vyr::image {

using PhsPoint = TVyrPoint<double, 6>;
using PhsPointList = TVyrVector<PhsPoint, 4100>;

/// The channel count of a loop instantiated for any channel count: it reads
/// the view's own at run time.
constexpr int kAnyChannels = 0;

// Where a point falls: its nearest pixel, and whether that pixel is inside.
struct SNearest {
  bool inside;
  int x;
  int y;
};

// The nearest pixel of x: floor(x), or the pixel after it where x lies half
// a pixel or more beyond floor(x). Decided from x itself: x - floor(x) is
// exact for x >= 0, and where it rounds (-1 < x < 0) it cannot cross 0.5.
// (floor(x + 0.5) would put 0.49999999999999994 into pixel 1: the sum rounds
// up to 1.) NaN stays NaN and an infinity stays infinite.
inline double NearestPixel(double x) noexcept {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1.0 : f;
}

// For x in [-0.5, 2^31), the nearest pixel is also x + kNearestBias
// truncated: the sum reaches the next whole number exactly where
// x - floor(x) >= 0.5 (a tie k + 0.5 gives k + 1 - 2^-54, which rounds up to
// k + 1, to even for k = 0; 0.49999999999999994 gives 1 - 2^-53, below 1),
// and a sum in [-2^-54, 0) truncates to 0. One addition, as cheap as
// floor(x + 0.5) and without its fault.
constexpr double kNearestBias = 0.49999999999999994; // 0.5 - 2^-54

inline SNearest Locate(double x, double y, int width, int height) noexcept {
  const double rx = NearestPixel(x);
  const double ry = NearestPixel(y);
  // Written so that NaN fails every comparison.
  if (rx >= 0.0 && rx < static_cast<double>(width) && ry >= 0.0 && ry < static_cast<double>(height)) {
    return {true, static_cast<int>(rx), static_cast<int>(ry)};
  }
  return {false, 0, 0};
}

constexpr unsigned int kBlock = 64;

struct SBlock {
  std::int64_t offset[kBlock]; // of the top-left tap, or of the nearest pixel
  double f[2 * kBlock];        // the fractions fx, fy of each point, in turn
  double box[4];               // its points' smallest x and y and largest x and y
};

// What preparing a block needs, worked out once per call.
struct SGeometry {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixelBytes;
  // The bounds of a point that needs no check: low <= x < maxX and
  // low <= y < maxY. For nearest reading, x in [-0.5, width - 0.5) is
  // exactly a nearest pixel in [0, width).
  double low;
  double maxX;
  double maxY;
  std::ptrdiff_t reach; // from a point's first byte in a row to its last
  bool far;             // reach spans 8 bytes or more: prefetch the line of its end too
  bool narrow;          // stride below 2^31: offsets can be formed in 32-bit lanes
};

SGeometry GeometryOf(const SView& src, std::size_t sampleSize, bool bilinear) noexcept;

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

inline SPrefetch PrefetchOf(const SGeometry& g, EFetch fetch) noexcept {
  return {reinterpret_cast<std::uintptr_t>(g.data), static_cast<std::uintptr_t>(g.stride),
          static_cast<std::uintptr_t>(g.reach), g.far, fetch};
}

// A prefetch costs about as much as the arithmetic of a sample: only the
// lines that are likely missing are fetched (see CFetchPlan::Next).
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

// Prepares points first..n-1 of the block from p[first..n-1], one at a time.
// A tail (first > 0) leaves block.box as the vector part set it.
template <bool kBilinear>
VYR_INLINE bool PrepareScalar(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int first, unsigned int n,
                              SBlock& block) noexcept {
  const SPrefetch f = PrefetchOf(g, fetch);
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();
  const double low = g.low;
  const double maxX = g.maxX;
  const double maxY = g.maxY;
  const std::ptrdiff_t stride = g.stride;
  const std::ptrdiff_t pixelBytes = g.pixelBytes;
  for (unsigned int i = first; i < n; ++i) {
    const double x = p[i].x;
    const double y = p[i].y;
    // Written so that NaN fails.
    if (!(x >= low && x < maxX && y >= low && y < maxY)) {
      return false;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
    // Truncation is floor here (bilinear: x >= 0), or the nearest pixel
    // (see kNearestBias).
    const int ix = static_cast<int>(kBilinear ? x : x + kNearestBias);
    const int iy = static_cast<int>(kBilinear ? y : y + kNearestBias);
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

// The bilinear value of taps of sample type S: integer taps are finite, so
// their interpolation is too.
template <class S>
VYR_INLINE double BilinearOf(double p00, double p10, double p01, double p11, double fx, double fy) noexcept {
  if constexpr (std::is_integral_v<S>) {
    return Interpolate(p00, p10, p01, p11, fx, fy);
  } else {
    return Bilinear(p00, p10, p01, p11, fx, fy);
  }
}

// A nearest read into the source's own type copies the samples' bits:
// integers convert to themselves, and so does a float through double, except
// that the conversion, where a compiler keeps it, quiets a signalling NaN.
// Every path copies, so no build and no path differs in that bit.
// Reads points first..n-1 of a block prepared for nearest reading: C
// channels (kAnyChannels: src.channels at run time).
template <class S, class D, int C>
VYR_INLINE void ReadNearestScalar(const SView& src, const SBlock& block, unsigned int first, unsigned int n,
                                  std::uint8_t* out) noexcept {
  const int ch = C != kAnyChannels ? C : src.channels;
  const std::uint8_t* const data = src.data;
  const std::size_t outBytes = static_cast<std::size_t>(ch) * sizeof(D);
  out += first * outBytes;
  for (unsigned int i = first; i < n; ++i, out += outBytes) {
    const std::uint8_t* q = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    if constexpr (std::is_same_v<S, D>) {
      // A sample converts to itself (see above).
      std::memcpy(out, q, outBytes);
    } else {
      for (int c = 0; c < ch; ++c) {
        Store<D>(out + static_cast<std::size_t>(c) * sizeof(D),
                 ToDouble<S>(q + static_cast<std::size_t>(c) * sizeof(S)));
      }
    }
  }
}

// Reads points first..n-1 of a block prepared for bilinear reading: C
// channels (kAnyChannels: src.channels at run time).
template <class S, class D, int C>
VYR_INLINE void ReadBilinearScalar(const SView& src, const SBlock& block, unsigned int first, unsigned int n,
                                   std::uint8_t* out) noexcept {
  const int ch = C != kAnyChannels ? C : src.channels;
  const auto pixelBytes = static_cast<std::ptrdiff_t>(ch) * static_cast<std::ptrdiff_t>(sizeof(S));
  const std::uint8_t* const data = src.data;
  const std::ptrdiff_t stride = src.stride;
  const std::size_t outBytes = static_cast<std::size_t>(ch) * sizeof(D);
  out += first * outBytes;
  for (unsigned int i = first; i < n; ++i, out += outBytes) {
    const std::uint8_t* q = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    const double fx = block.f[2 * i];
    const double fy = block.f[2 * i + 1];
    for (int c = 0; c < ch; ++c) {
      const auto oc = static_cast<std::ptrdiff_t>(c) * static_cast<std::ptrdiff_t>(sizeof(S));
      const double p00 = ToDouble<S>(q + oc);
      const double p10 = ToDouble<S>(q + pixelBytes + oc);
      const double p01 = ToDouble<S>(q + stride + oc);
      const double p11 = ToDouble<S>(q + stride + pixelBytes + oc);
      Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), BilinearOf<S>(p00, p10, p01, p11, fx, fy));
    }
  }
}

// The checked path of reading: any point, one at a time, with every bound
// tested.
template <class S, class D>
void ReadChecked(const SView& src, const PhsPoint* p, unsigned int count, std::uint8_t* out, bool bilinear) noexcept {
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
      if constexpr (std::is_same_v<S, D>) {
        std::memcpy(out, px, static_cast<std::size_t>(ch) * sizeof(D));
        continue;
      }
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
      Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), BilinearOf<S>(p00, p10, p01, p11, fx, fy));
    }
  }
}

// The checked path of injection: points first..first+n-1, one at a time.
// Value i of the source is its pixel i in row-major order.
template <class S, class D>
void WriteChecked(const SView& src, const PhsPoint* p, unsigned int first, unsigned int n, const SView& dst) noexcept {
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

} // namespace vyr::image
