// The writing loop of SetPixelSet: blocks of points prepared as for a nearest
// read of the destination (every nearest pixel inside, offsets computed,
// lines prefetched) and written in the points' order, so that the later of
// two points on a pixel still wins.
#include "VyrImageKernels.h"
#include "VyrImagePoints.h"

namespace vyr::image {
namespace {

// The values of a block of a source whose pixels lie in one row: the usual
// 1 x N profile.
template <class S, class D>
void WritePrepared(const std::uint8_t* in, int channels, const SBlock& block, unsigned int n,
                   std::uint8_t* data) noexcept {
  const auto inBytes = static_cast<std::size_t>(channels) * sizeof(S);
  const auto outBytes = static_cast<std::size_t>(channels) * sizeof(D);
  for (unsigned int i = 0; i < n; ++i, in += inBytes) {
    std::uint8_t* px = data + static_cast<std::ptrdiff_t>(block.offset[i]);
    if constexpr (std::is_same_v<S, D> && std::is_integral_v<S>) {
      std::memcpy(px, in, outBytes); // an integer sample converts to itself
    } else {
      for (int c = 0; c < channels; ++c) {
        Store<D>(px + static_cast<std::size_t>(c) * sizeof(D),
                 ToDouble<S>(in + static_cast<std::size_t>(c) * sizeof(S)));
      }
    }
  }
}

template <class S, class D> void WritePoints(const SView& src, const PhsPointList& points, const SView& dst) noexcept {
  const unsigned int count = points.GetSize();
  const PhsPoint* p = points.GetStorage();
  if (!src.Packed<S>() || !dst.Packed<D>()) {
    WriteChecked<S, D>(src, p, 0, count, dst);
    return;
  }
  auto* data = const_cast<std::uint8_t*>(dst.data);
  const SGeometry g = GeometryOf(dst, sizeof(D), false);
  const PrepareKernel prepare = Kernels().prepareNearest;
  const auto inBytes = static_cast<std::size_t>(src.channels) * sizeof(S);
  // Only the values of a source of one row follow each other in memory: the
  // rows of a taller one may lie further apart than a row.
  const bool oneRow = static_cast<unsigned int>(src.width) >= count;
  ForEachBlock(g, prepare, p, count, [&](unsigned int first, unsigned int n, const SBlock* block) {
    if (block != nullptr && oneRow) {
      WritePrepared<S, D>(src.data + first * inBytes, src.channels, *block, n, data);
    } else {
      WriteChecked<S, D>(src, p, first, n, dst);
    }
  });
}

template <class S>
bool WritePointsFrom(EVyrPixelType dstType, const SView& src, const PhsPointList& points, const SView& dst) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: WritePoints<S, std::uint8_t>(src, points, dst); return true;
  case VYR_PIXEL_U16: WritePoints<S, std::uint16_t>(src, points, dst); return true;
  case VYR_PIXEL_F32: WritePoints<S, float>(src, points, dst); return true;
  case VYR_PIXEL_F64: WritePoints<S, double>(src, points, dst); return true;
  default: return false;
  }
}

} // namespace

bool WritePixels(EVyrPixelType srcType, EVyrPixelType dstType, const SView& src, const PhsPointList& points,
                 const SView& dst) noexcept {
  switch (srcType) {
  case VYR_PIXEL_U8: return WritePointsFrom<std::uint8_t>(dstType, src, points, dst);
  case VYR_PIXEL_U16: return WritePointsFrom<std::uint16_t>(dstType, src, points, dst);
  case VYR_PIXEL_F32: return WritePointsFrom<float>(dstType, src, points, dst);
  case VYR_PIXEL_F64: return WritePointsFrom<double>(dstType, src, points, dst);
  default: return false;
  }
}

} // namespace vyr::image
