// VyrReadLimits.h: SVyrReadLimits, the largest image a file may declare.
//
// A file states its width, height and sample format before its pixels; a
// reader compares those declarations with these limits and refuses the file
// before it allocates anything for the pixels, so that a few corrupt header
// bytes cannot ask for gigabytes.
//
//   SVyrReadLimits limits;
//   limits.maxPageBytes = 64u << 20;   // 64 MiB per page
//   CVyrImageFile file;
//   file.SetLimits(limits);
#pragma once

#include <cstdint>

struct SVyrReadLimits {
  /// Largest width or height of a page, in pixels.
  std::uint32_t maxDimension = 1000000;
  /// Largest decoded page, in bytes.
  std::uint64_t maxPageBytes = std::uint64_t{1} << 30;
  /// Largest decoded file (every page of a stack together), in bytes, where
  /// every page is held at once (CVyrImageFile::Read); a read that hands the
  /// pages over one by one holds one page, and only the page limit applies.
  /// Each
  /// frame of a GIF file counts kPageOverheadBytes beyond its pixels: a frame
  /// can take as few as 12 bytes of the file, so that a file of many tiny
  /// frames would otherwise hold far more than it declares.
  std::uint64_t maxTotalBytes = std::uint64_t{1} << 32;

  /// What one page costs beyond its pixels: the image object, its allocation
  /// and its place in the list of pages.
  static constexpr std::uint64_t kPageOverheadBytes = 256;
};
