// VyrImageInfo.h: a plain record describing an image, filled by
// CVyrImage::GetInfo. Trivially copyable and of fixed size; width and height
// come first, in that order.
#pragma once

#include <cstdint>
#include <type_traits>

struct SVyrImageInfo {
  std::int32_t width;          ///< pixels along x
  std::int32_t height;         ///< pixels along y
  std::int32_t pixelType;      ///< an EVyrPixelType value
  std::int32_t channels;       ///< samples per pixel, 1 to 4 (1 for an untyped empty image)
  std::int32_t bytesPerSample; ///< bytes of one sample, 0 when untyped
  std::int32_t ownsPixels;     ///< 1 when the image owns its buffer, 0 when it wraps caller memory
  std::int64_t rowStride;      ///< bytes from one row to the next
};

static_assert(std::is_trivially_copyable_v<SVyrImageInfo>);
static_assert(sizeof(SVyrImageInfo) == 32);
