// VyrStackAxes.h: SVyrStackAxes, how the pages of a TIFF stack make a
// hyperstack of channels, slices (z) and frames (time), as its first page's
// description declares it.
//
//   CVyrImageFile file;
//   SVyrStackAxes axes;
//   file.ReadAxes("movie.tif", &axes, nullptr);
//   if (axes.HasAxes()) {
//     const int page = axes.PageOf(channel, slice, frame);
//   }
//
// An ImageJ description gives channels=, slices= and frames= (pages in the
// order channel, then slice, then frame); OME-XML gives SizeC, SizeZ, SizeT
// and DimensionOrder (its first Pixels element, the planes from the first
// page on). A plain stack has no axes: its pages are only pages.
#pragma once

#include <string>

/// Where the axes were read from.
enum EVyrAxesSource {
  VYR_AXES_NONE = 0, ///< a plain stack
  VYR_AXES_IMAGEJ,   ///< an ImageJ description
  VYR_AXES_OME_XML   ///< OME-XML
};

struct SVyrStackAxes {
  int channels = 1;
  int slices = 1;
  int frames = 1;
  /// The order of the axes from the fastest-varying page index on: a
  /// permutation of "CZT" ("CZT": page = c + C (z + Z t)).
  std::string order = "CZT";
  EVyrAxesSource source = VYR_AXES_NONE;

  /// True when the file declares hyperstack axes.
  bool HasAxes() const noexcept { return source != VYR_AXES_NONE; }
  /// The number of pages the axes span: channels x slices x frames.
  long long GetPlaneCount() const noexcept { return static_cast<long long>(channels) * slices * frames; }
  /// The size of axis 'C', 'Z' or 'T'.
  int GetSize(char axis) const noexcept;
  /// The page index of plane (c, z, t); the caller keeps each within its
  /// axis.
  int PageOf(int c, int z, int t) const noexcept;
  /// How far apart in pages two neighbours along axis 'C', 'Z' or 'T' lie.
  int StrideOf(char axis) const noexcept;
};

/// The source's name as `info` prints it: "ImageJ description", "OME-XML"
/// or "none".
const char* VyrAxesSourceName(EVyrAxesSource source) noexcept;
