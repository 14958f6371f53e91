// VyrImageValueSource.h: the image as the value reading and the spline
// prefilter see it, and one sample of it as a double. Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyr::image {

// The image as the reads see it.
struct SSource {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixel;
  int width;
  int height;
  int channels;
};

template <class T> inline double At(const SSource& src, long long x, long long y, int c) noexcept {
  T value;
  std::memcpy(&value,
              src.data + static_cast<std::ptrdiff_t>(y) * src.stride + static_cast<std::ptrdiff_t>(x) * src.pixel +
                  c * static_cast<std::ptrdiff_t>(sizeof(T)),
              sizeof(T));
  return static_cast<double>(value);
}

} // namespace vyr::image
