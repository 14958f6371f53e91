// The reading loop of GetPixelSet: blocks of points prepared one ahead of
// the block that is read, each read by a kernel of the chosen set
// (VyrImageKernels.h), the plain loop for the other formats, or the checked
// path.
#include "VyrImageKernels.h"
#include "VyrImagePoints.h"

namespace vyr::image {
namespace {

// Maps the template arguments to a kernel at compile time, so each instance holds a single call.
// The block must come from a successful prepare of the same kind: the bilinear readers use its
// fractions as well as its offsets.
template <class S, class D, int C, bool kBilinear>
void ReadPrepared(const SVyrKernels& kernels, const SView& src, const SBlock& block, unsigned int n,
                  std::uint8_t* out) noexcept {
  constexpr bool kBytes = std::is_same_v<S, std::uint8_t> && std::is_same_v<D, std::uint8_t>;
  constexpr bool kWords = std::is_same_v<S, std::uint16_t> && std::is_same_v<D, std::uint16_t>;
  constexpr bool kFloats = std::is_same_v<S, float> && std::is_same_v<D, float>;
  if constexpr (kBilinear && kBytes && C == 1) {
    kernels.bilinearU8x1(src, block, n, out);
  } else if constexpr (kBilinear && kBytes && C == 3) {
    kernels.bilinearU8x3(src, block, n, out);
  } else if constexpr (kBilinear && kWords && C == 1) {
    kernels.bilinearU16x1(src, block, n, out);
  } else if constexpr (kBilinear && kWords && C == 3) {
    kernels.bilinearU16x3(src, block, n, out);
  } else if constexpr (kBilinear && kFloats && C == 1) {
    kernels.bilinearF32x1(src, block, n, out);
  } else if constexpr (kBilinear && kFloats && C == 3) {
    kernels.bilinearF32x3(src, block, n, out);
  } else if constexpr (kBilinear && std::is_same_v<S, std::uint8_t> && std::is_same_v<D, double> && C == 1) {
    kernels.bilinearU8x1F64(src, block, n, out);
  } else if constexpr (kBilinear) {
    // Bilinear reads without a table entry end here, such as bytes to float, or any read with
    // kAnyChannels. This branch must stay ahead of the nearest ones below, which do not test
    // kBilinear.
    ReadBilinearScalar<S, D, C>(src, block, 0, n, out);
  } else if constexpr (kBytes && C == 1) {
    kernels.nearestU8x1(src, block, n, out);
  } else {
    ReadNearestScalar<S, D, C>(src, block, 0, n, out);
  }
}

// The one-pass nearest kernel of S into S with C channels, if the set has one.
template <class S, class D, int C> NearestKernel NearestPointsOf(const SVyrKernels& kernels) noexcept {
  // The index must match the order u8, u16, f32 of nearestPoints. A double also gets 2, but the
  // condition below rules it out before the index is used.
  constexpr int kType = std::is_same_v<S, std::uint8_t> ? 0 : std::is_same_v<S, std::uint16_t> ? 1 : 2;
  if constexpr (std::is_same_v<S, D> && !std::is_same_v<S, double> && (C == 1 || C == 3)) {
    return kernels.nearestPoints[kType][C == 1 ? 0 : 1];
  } else {
    return nullptr;
  }
}

// Expects a view that is packed for S, which ReadPoints has checked. C is either the view's
// channel count or kAnyChannels.
template <class S, class D, int C, bool kBilinear>
void ReadBlocks(const SView& src, const PhsPointList& points, std::uint8_t* out) noexcept {
  const unsigned int count = points.GetSize();
  const PhsPoint* p = points.GetStorage();
  const SGeometry g = GeometryOf(src, sizeof(S), kBilinear);
  const SVyrKernels& kernels = Kernels();
  if constexpr (!kBilinear) {
    // The one-pass kernels require a narrow geometry; a wide one goes through the blocks even
    // where the set has such a kernel. The kernel handles the whole point set itself, so nothing
    // is left to do after it.
    if (const NearestKernel nearest = NearestPointsOf<S, D, C>(kernels); nearest != nullptr && g.narrow) {
      nearest(src, g, p, count, out);
      return;
    }
  }
  const PrepareKernel prepare = kBilinear ? kernels.prepareBilinear : kernels.prepareNearest;
  // Taken from src.channels and not from C, which may be kAnyChannels. Three channels read into
  // float give 3 * 4 = 12 bytes per point, so the pixel of point 10 starts at byte 120 of out.
  const std::size_t outBytes = static_cast<std::size_t>(src.channels) * sizeof(D);
  // ForEachBlock has already prepared the following block when it calls this, so the lambda must
  // use only the block it is handed.
  ForEachBlock(g, prepare, p, count, [&](unsigned int first, unsigned int n, const SBlock* block) {
    std::uint8_t* o = out + first * outBytes;
    if (block != nullptr) {
      ReadPrepared<S, D, C, kBilinear>(kernels, src, *block, n, o);
    } else {
      // Only the block whose preparation failed takes this path; its neighbours keep their
      // kernels. Both paths write the same n pixels from o, so the output stays in point order.
      ReadChecked<S, D>(src, p + first, n, o, kBilinear);
    }
  });
}

// Turns the run-time channel count and the bilinear flag into template arguments. A view that is
// not packed for S skips the blocks altogether, and the checked loop reads all its points in one
// call.
template <class S, class D>
void ReadPoints(const SView& src, const PhsPointList& points, std::uint8_t* out, bool bilinear) noexcept {
  if (!src.Packed<S>()) {
    ReadChecked<S, D>(src, points.GetStorage(), points.GetSize(), out, bilinear);
    return;
  }
  // One and three channels (grey and colour) have kernels of their own.
  switch (src.channels) {
  case 1: bilinear ? ReadBlocks<S, D, 1, true>(src, points, out) : ReadBlocks<S, D, 1, false>(src, points, out); break;
  case 3: bilinear ? ReadBlocks<S, D, 3, true>(src, points, out) : ReadBlocks<S, D, 3, false>(src, points, out); break;
  default:
    bilinear ? ReadBlocks<S, D, kAnyChannels, true>(src, points, out)
             : ReadBlocks<S, D, kAnyChannels, false>(src, points, out);
    break;
  }
}

// Second step of the type dispatch: S is fixed by ReadPixels and D is chosen here, so each of the
// four source types can be read into each of the four destination types.
template <class S>
void ReadPointsTo(EVyrPixelType dstType, const SView& src, const PhsPointList& points, std::uint8_t* out,
                  bool bilinear) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: ReadPoints<S, std::uint8_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPoints<S, std::uint16_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPoints<S, float>(src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPoints<S, double>(src, points, out, bilinear); break;
  // Any other destination type leaves out untouched, and the caller gets no sign of it.
  default: break;
  }
}

} // namespace

void ReadPixels(EVyrPixelType srcType, EVyrPixelType dstType, const SView& src, const PhsPointList& points,
                std::uint8_t* out, bool bilinear) noexcept {
  switch (srcType) {
  case VYR_PIXEL_U8: ReadPointsTo<std::uint8_t>(dstType, src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPointsTo<std::uint16_t>(dstType, src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPointsTo<float>(dstType, src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPointsTo<double>(dstType, src, points, out, bilinear); break;
  default: {
    // An empty, untyped image: every point lies outside it.
    const SView none{nullptr, 0, 0, 0, src.channels, 0};
    // The view keeps src.channels because that count still sets how many samples each point gets
    // in out. The byte type is only a placeholder for S, as no sample is read from an empty view.
    ReadPointsTo<std::uint8_t>(dstType, none, points, out, bilinear);
    break;
  }
  }
}

} // namespace vyr::image
