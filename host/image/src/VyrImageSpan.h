// VyrImageSpan.h: the bytes that an image's pixels span, and whether two
// spans share any, for the services that refuse (or copy) memory shared with
// the image they read or write. Internal to the image library.
#pragma once

#include <vyr/VyrImage.h>

#include <cstddef>
#include <cstdint>

namespace vyr::image {

/// Bytes [first, end); empty when first == end.
struct SSpan {
  std::uintptr_t first = 0;
  std::uintptr_t end = 0;
};

/// From the first byte of the image's first pixel to the last byte of its
/// last, row padding and the bytes between strided pixels included; empty
/// for an empty image. Strides are positive, so the last byte lies
/// (height - 1) rows and (width - 1) pixels on, plus one pixel.
inline SSpan SpanOf(const CVyrImage& image) noexcept {
  if (image.IsEmpty()) {
    return {};
  }
  const auto pixelBytes = static_cast<std::uintptr_t>(image.GetChannels()) *
                          static_cast<std::uintptr_t>(VyrPixelTypeSize(image.GetPixelType()));
  const auto first = reinterpret_cast<std::uintptr_t>(image.GetData());
  return {first,
          first + static_cast<std::uintptr_t>(image.GetHeight() - 1) * static_cast<std::uintptr_t>(image.GetStride()) +
              static_cast<std::uintptr_t>(image.GetWidth() - 1) * static_cast<std::uintptr_t>(image.GetPixelStride()) +
              pixelBytes};
}

/// `bytes` bytes from `data`.
inline SSpan SpanOf(const void* data, std::size_t bytes) noexcept {
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  return {first, first + bytes};
}

/// Whether two spans share a byte; an empty span shares none.
inline bool Overlap(const SSpan& a, const SSpan& b) noexcept {
  return a.first < a.end && b.first < b.end && a.first < b.end && b.first < a.end;
}

} // namespace vyr::image
