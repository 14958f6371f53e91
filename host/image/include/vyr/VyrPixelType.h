// VyrPixelType.h: the pixel sample types of CVyrImage.
#pragma once

#include <cstddef>

/// The type of one sample (one channel of one pixel).
enum EVyrPixelType : int {
  VYR_PIXEL_NONE = 0, ///< no type yet: a default-constructed image
  VYR_PIXEL_U8 = 1,   ///< unsigned 8-bit integer
  VYR_PIXEL_U16 = 2,  ///< unsigned 16-bit integer
  VYR_PIXEL_F32 = 3,  ///< IEEE-754 single precision
  VYR_PIXEL_F64 = 4,  ///< IEEE-754 double precision (exact interpolated values)
};

/// Bytes of one sample of `type`; 0 for VYR_PIXEL_NONE or an unknown value.
constexpr std::size_t VyrPixelTypeSize(EVyrPixelType type) noexcept {
  switch (type) {
  case VYR_PIXEL_U8: return 1;
  case VYR_PIXEL_U16: return 2;
  case VYR_PIXEL_F32: return 4;
  case VYR_PIXEL_F64: return 8;
  default: return 0;
  }
}
