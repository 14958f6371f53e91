// VyrImageFormat.h: the image file formats that CVyrImageFile reads and
// writes.
#pragma once

enum EVyrImageFormat : int {
  VYR_FORMAT_NONE = 0, ///< not an image file of a known format
  VYR_FORMAT_PNG = 1,  ///< PNG: one page of 8- or 16-bit samples
  VYR_FORMAT_TIFF = 2, ///< TIFF: one or more pages of integer or float samples
  VYR_FORMAT_JPEG = 3, ///< JPEG: one page of 8-bit gray or RGB (read only)
  VYR_FORMAT_GIF = 4,  ///< GIF: one page per frame, 8-bit (read only)
};
