// VyrImageKernels.h: the table of block kernels that the point services call,
// one set per instruction set, chosen once per process (Kernels). Each kernel
// performs, lane by lane, the IEEE operations of the plain loops in
// VyrImageBlock.h in their order, so every set gives the same bits.
//
//   scalar  the plain loops: builds without SSE2
//   sse2    the baseline of x86-64 (and of the 32-bit builds, which ask for it)
//   avx2    four points at a time, on processors that have AVX2; compiled
//           with target attributes, so the build itself stays baseline
//
// Setting VYR_IMAGE_NO_AVX2 in the environment keeps the SSE2 set where AVX2
// would be chosen (the tests run both). Internal to the image library.
#pragma once

#include "VyrImageBlock.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VYR_IMAGE_SSE2 1
#endif
#if defined(VYR_IMAGE_SSE2) && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VYR_IMAGE_AVX2 1
#define VYR_TARGET_AVX2 __attribute__((target("avx2")))
#endif

namespace vyr::image {

/// Prepares a block of n <= kBlock points (see VyrImageBlock.h); false when a
/// point lies where a bound could bite, and the block must take the checked path.
using PrepareKernel = bool (*)(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n,
                               SBlock& block) noexcept;
/// Reads the n points of a prepared block into `out`, packed.
using ReadKernel = void (*)(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept;
/// Reads `count` points of a packed view whose geometry is narrow by nearest
/// pixel into `out`, samples of the view's own type: locating, checking and
/// copying in one pass, with no block of offsets in between. The values are
/// those of the block path, to the bit.
using NearestKernel = void (*)(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                               std::uint8_t* out) noexcept;

/// The value reading's bounds (GetValueSet): a point is inside where
/// -0.5 <= x < insideX and -0.5 <= y < insideY (its nearest pixel lies in the
/// image), and needs its border reading where it is not within
/// 0 <= x < interiorX and 0 <= y < interiorY (or is NaN).
struct SValueBounds {
  double insideX;
  double insideY;
  double interiorX;
  double interiorY;
};
/// Points per flag of the value scan.
constexpr unsigned int kValueRun = 64;
/// Scans `count` points: inside[i] (where inside is not null) as above, and
/// border[r] 1 where a point of the r-th run of kValueRun points needs its
/// border reading, else 0.
using ValueScanKernel = void (*)(const PhsPoint* p, unsigned int count, const SValueBounds& bounds,
                                 std::uint8_t* inside, std::uint8_t* border) noexcept;

/// Cubic B-spline coefficients as the cubic value reading sees them: planes
/// of width x height doubles, one per channel, the image's coordinates
/// shifted by `pad`.
struct SCubicPlanes {
  const double* data;
  std::size_t width;
  std::size_t plane;
  int channels;
  double pad;
  double lastX; // width - 3: the last floor(x + pad) whose taps all lie in a row
  double lastY;
};
/// Reads the cubic value of every four points at p whose 4 x 4 taps all lie
/// in the coefficients (1 <= floor(x + pad) <= lastX, the same for y) into
/// values (channels per point); the first index of each four that has a
/// point elsewhere, and of the last count % 4 points, goes to `rest` for the
/// caller's plain reading. Returns the number of such indices.
using CubicKernel = unsigned int (*)(const SCubicPlanes& c, const PhsPoint* p, unsigned int count, double* values,
                                     unsigned int* rest) noexcept;

struct SVyrKernels {
  const char* name;
  PrepareKernel prepareBilinear;
  PrepareKernel prepareNearest; // also the preparation of injection
  // Bilinear reads whose source and destination share the sample type.
  ReadKernel bilinearU8x1;
  ReadKernel bilinearU8x3;
  ReadKernel bilinearU16x1;
  ReadKernel bilinearU16x3;
  ReadKernel bilinearF32x1;
  ReadKernel bilinearF32x3;
  // Bilinear reads of one channel of bytes into doubles.
  ReadKernel bilinearU8x1F64;
  // Nearest reads whose source and destination share the sample type.
  ReadKernel nearestU8x1;
  // Nearest reads in one pass, by sample type (u8, u16, f32) and channel
  // count (1, 3); null where the block path serves.
  NearestKernel nearestPoints[3][2];
  // The value reading's scan and its cubic reading; null where the plain
  // loops of VyrImageValues.cpp serve.
  ValueScanKernel valueScan;
  CubicKernel cubicInterior;
};

/// The set for this processor, chosen on the first call.
const SVyrKernels& Kernels() noexcept;

/// Walks `count` points at p block by block: each block of kBlock points is
/// prepared while the one before it is used, with the prefetching that
/// CFetchPlan judges from the blocks so far, and handed to
/// use(first, n, block), block null where it must take the checked path.
template <class Use>
inline void ForEachBlock(const SGeometry& g, PrepareKernel prepare, const PhsPoint* p, unsigned int count,
                         Use&& use) noexcept {
  SBlock blocks[2];
  CFetchPlan plan(g.pixelBytes);
  unsigned int n = std::min(kBlock, count);
  bool ready = prepare(g, EFetch::Both, p, n, blocks[0]);
  for (unsigned int first = 0, k = 0; first < count; first += kBlock, ++k) {
    const unsigned int next = first + kBlock;
    const unsigned int nextN = next < count ? std::min(kBlock, count - next) : 0u;
    const EFetch fetch = plan.Next(ready, blocks[k & 1].box, n);
    const bool nextReady = nextN != 0 && prepare(g, fetch, p + next, nextN, blocks[(k + 1) & 1]);
    use(first, n, ready ? &blocks[k & 1] : nullptr);
    ready = nextReady;
    n = nextN;
  }
}

namespace scalar {
extern const SVyrKernels kKernels;
}
#ifdef VYR_IMAGE_SSE2
namespace sse2 {
extern const SVyrKernels kKernels;
/// The nearest read of one channel of bytes, which the AVX2 set shares.
void NearestU8x1(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept;
} // namespace sse2
#endif
#ifdef VYR_IMAGE_AVX2
namespace avx2 {
extern const SVyrKernels kKernels;
#if defined(__x86_64__)
/// The one-pass nearest reads of the AVX2 set (VyrImageAvx2Nearest.cpp).
void NearestPointsU8x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                       std::uint8_t* out) noexcept;
void NearestPointsU8x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                       std::uint8_t* out) noexcept;
void NearestPointsU16x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept;
void NearestPointsU16x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept;
void NearestPointsF32x1(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept;
void NearestPointsF32x3(const SView& src, const SGeometry& g, const PhsPoint* p, unsigned int count,
                        std::uint8_t* out) noexcept;
#endif
/// The value reading's scan and cubic reading (VyrImageAvx2Values.cpp).
void ValueScan(const PhsPoint* p, unsigned int count, const SValueBounds& bounds, std::uint8_t* inside,
               std::uint8_t* border) noexcept;
unsigned int CubicInterior(const SCubicPlanes& c, const PhsPoint* p, unsigned int count, double* values,
                           unsigned int* rest) noexcept;
} // namespace avx2
#endif

} // namespace vyr::image
