// VyrPageFormat.h: SVyrPageFormat, what one page of an image file declares
// (CVyrImageFile::ReadInfo) before any pixel of it is decoded.
#pragma once

#include <vyr/VyrPixelType.h>

struct SVyrPageFormat {
  int width = 0;                       ///< pixels along x
  int height = 0;                      ///< pixels along y
  EVyrPixelType type = VYR_PIXEL_NONE; ///< the pixel type the page is read as
  int channels = 1;                    ///< 1 gray, 2 gray + alpha, 3 RGB, 4 RGB + alpha
};
