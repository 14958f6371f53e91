// The part of the block machinery that runs once per call (see
// VyrImageBlock.h).
#include "VyrImageBlock.h"

namespace vyr::image {

// The bounds are fixed once per call; after that, each block's box is compared with the one kept
// from the block before to choose what to prefetch next.
SGeometry GeometryOf(const SView& src, std::size_t sampleSize, bool bilinear) noexcept {
  const auto pixelBytes = static_cast<std::ptrdiff_t>(src.channels) * static_cast<std::ptrdiff_t>(sampleSize);
  // Three float channels give 2 * 12 - 1 = 23 for two neighbouring bilinear taps, three byte
  // channels only 5, which stays below the far threshold of 8.
  const std::ptrdiff_t reach = bilinear ? 2 * pixelBytes - 1 : pixelBytes - 1;
  return {src.data,
          src.stride,
          pixelBytes,
          bilinear ? 0.0 : -0.5,
          bilinear ? src.width - 1.0 : src.width - 0.5,
          bilinear ? src.height - 1.0 : src.height - 0.5,
          reach,
          reach >= 8,
          src.stride >= 0 && src.stride <= 0x7fffffff};
}

} // namespace vyr::image
