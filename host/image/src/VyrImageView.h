// VyrImageView.h: SView, the pixels of an image as the point services read
// and write them: where they start, how rows and pixels lie, how many.
//
//   const SView v{data, stride, width, height, channels, channels * sizeof(S)};
//   if (v.Packed<S>()) { /* the block kernels may read it */ }
//
// Internal to the image library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyr::image {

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

  /// Whether the pixels of samples of type S lie next to each other in a row.
  template <class S> bool Packed() const noexcept {
    return pixel == static_cast<std::ptrdiff_t>(channels) * static_cast<std::ptrdiff_t>(sizeof(S));
  }
};

} // namespace vyr::image
