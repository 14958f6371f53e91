// Files of the read-only formats written through their own libraries, for
// the io tests: JPEG through libjpeg, GIF through giflib.
#pragma once

#include <vyr/VyrImage.h>

#include <cstdint>
#include <string>
#include <vector>

/// An 8-bit image of 1 (gray), 3 (RGB) or 4 (CMYK) channels as a JPEG file's
/// bytes: baseline, or progressive in libjpeg's usual scans, or (gray only)
/// progressive in 64 scans of one coefficient each.
std::string VyrEncodeJpeg(const CVyrImage& image, bool progressive = false, bool scanPerCoefficient = false);
/// The pixels of JPEG bytes as libjpeg itself decodes them (gray or RGB).
CVyrImage VyrDecodeJpeg(const std::string& bytes);

/// One frame of a GIF: its rectangle on the screen, colour indices row by
/// row, and its graphic control (transparent index or -1, disposal 0 to 3).
struct SVyrGifFrame {
  int left;
  int top;
  int width;
  int height;
  std::vector<std::uint8_t> indices;
  int transparent;
  int disposal;
};
/// A GIF of a width x height screen with one colour table (r, g, b triples)
/// and `frames` in order, written to `path`; `interlaced` stores the rows of
/// every frame in the four passes of GIF interlacing (rows 0, 8, 16, ...;
/// 4, 12, ...; 2, 6, ...; 1, 3, ...).
void VyrWriteGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& palette,
                 const std::vector<SVyrGifFrame>& frames, bool interlaced = false);
