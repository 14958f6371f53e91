// VyrStraighten.h: a band along a path laid out as an image, the path's
// samples as its columns and the band's parallel paths as its rows: a curved
// structure straightened.
//
//   CVyrProfilePath path;
//   path.SetSpline(clicks);
//   SVyrProfileOptions options;
//   options.width = 21;
//   CVyrImage straight;                       // 21 rows, one column a sample
//   if (VyrStraighten(profiler, path, options, &straight) == CVyrProfiler::ERR_NONE) ...
//
// Row r of the image is the band's parallel path at offset
// (width - 1) / 2 - r along the normal: the normal's side on top, so that a
// line drawn left to right straightens into the pixels as they lie (row r is
// row width - 1 - r of the profile with VYR_REDUCE_NONE). The values are the
// exact doubles the profile holds (after its tap type), in an F64 image with
// the image's channels.
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfileValues.h>
#include <vyr/VyrProfiler.h>

class CVyrImage;

/// Lays out `band`, a profile read with VYR_REDUCE_NONE (or of width 1), as
/// above into `*out`. Returns false, leaving `*out` unchanged, for a null
/// `out`, an empty profile or a reduced one of width above 1.
VYRPROFILE_EXPORT bool VyrBandToImage(const CVyrProfileValues& band, CVyrImage* out);

/// Reads the band of `options.width` along `path` with `profiler` (every
/// row kept: `options.reduce` is not used) and lays it out into `*out`.
/// Returns the profiler's error, `*out` unchanged on failure. Holds the
/// profile and the image at once: about width x samples x (41 + 16 x
/// channels) bytes at its peak. Throws std::bad_alloc when memory runs out.
VYRPROFILE_EXPORT CVyrProfiler::ERR_TYPE VyrStraighten(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                                                       const SVyrProfileOptions& options, CVyrImage* out);
