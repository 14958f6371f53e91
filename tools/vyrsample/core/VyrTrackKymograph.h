// VyrTrackKymograph.h: a kymograph along a region that moves through the
// stack (--track): each page read along its own path, made from the track's
// coordinates on that page.
//
//   const CVyrTrack track = VyrReadTrack(request.track, ...);
//   std::vector<CVyrProfilePath> paths = VyrMakeTrackPaths(request, track, pageCount);
//   std::vector<CVyrImage> kymo = VyrMakeTrackKymograph(paths, options, pages, page0, 0, 4);
#pragma once

#include "VyrProfileRequest.h"
#include "VyrStackPages.h"
#include "VyrTrack.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfiler.h>

#include <string>
#include <vector>

/// The path of `request` (a line, always sampled inclusively, or a path with
/// its spline or join) through `track`'s coordinates on each of `pages`
/// pages. Throws CVyrToolError naming the page and the track file when a
/// page's path cannot be made (two equal points of a spline, ...).
std::vector<CVyrProfilePath> VyrMakeTrackPaths(const SVyrProfileRequest& request, const CVyrTrack& track,
                                               std::size_t pages);

/// Row r of image k holds row k of the profile of the source's row r (page p)
/// along paths[p], read with `options` and rounded to float32: one image, or
/// one per offset with VYR_REDUCE_NONE. The pages are read one at a time, as
/// for VyrMakePathKymograph. The images are as wide as the longest path of
/// their rows; a shorter path's row ends in NaN. Throws CVyrToolError as
/// VyrMakePathKymograph, or when a page has no path.
std::vector<CVyrImage> VyrMakeTrackKymograph(const std::vector<CVyrProfilePath>& paths,
                                             const SVyrProfileOptions& options, const SVyrPageSource& pages,
                                             const CVyrImage& reference, int referencePage, int workers = 1);

/// The regions of every page as a track file reads them: the header
/// "page,x0,y0,..." and a line "p,x0,y0,..." per page, each number with the
/// fewest digits that read back to it.
std::string VyrTrackRegionsText(const CVyrTrack& track, std::size_t pages);
