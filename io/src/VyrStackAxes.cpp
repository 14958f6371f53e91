/*
 * Maps a channel, slice and frame to a page index by strides: an axis's stride is the product of
 * the sizes of the axes listed before it in `order`, so the first one listed varies fastest.
 */
#include <vyr/VyrStackAxes.h>

int SVyrStackAxes::GetSize(char axis) const noexcept {
  switch (axis) {
  case 'C': return channels;
  case 'Z': return slices;
  default: return frames;
  }
}

int SVyrStackAxes::StrideOf(char axis) const noexcept {
  int stride = 1;
  for (const char a : order) {
    if (a == axis) {
      return stride;
    }
    stride *= GetSize(a);
  }
  return stride;
}

int SVyrStackAxes::PageOf(int c, int z, int t) const noexcept {
  return c * StrideOf('C') + z * StrideOf('Z') + t * StrideOf('T');
}

const char* VyrAxesSourceName(EVyrAxesSource source) noexcept {
  switch (source) {
  case VYR_AXES_IMAGEJ: return "ImageJ description";
  case VYR_AXES_OME_XML: return "OME-XML";
  default: return "none";
  }
}
