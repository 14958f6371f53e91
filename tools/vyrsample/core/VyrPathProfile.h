// VyrPathProfile.h: profiles read through the profile layer (CVyrProfiler on
// a CVyrProfilePath), for the requests that ask for it
// (SVyrProfileRequest::UsesProfiler).
//
//   const SVyrProfileOptions options = VyrProfileOptionsOf(request);
//   const CVyrProfilePath path = VyrMakeProfilePath(request, &page);
//   SVyrProfile profile = VyrMeasurePathProfile(path, page, options);
#pragma once

#include "VyrProfile.h"
#include "VyrProfileRequest.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>

/// The request's band options, with the defaults for those it leaves out:
/// width 1, mean, order 1 (0 with --nearest), mode constant, cval 0.
SVyrProfileOptions VyrProfileOptionsOf(const SVyrProfileRequest& request);

/// The base path of the request on `page`: the samples of its line, circle or
/// arc (checked as VyrMakeRegion checks them), the inclusive line through its
/// two points, or the polyline through a path's vertices (its band bending
/// through them with `roundJoin`; the spline through them with `spline`). Throws
/// CVyrToolError naming the region when it cannot be sampled.
CVyrProfilePath VyrMakeProfilePath(const SVyrProfileRequest& request, CVyrImage* page);

/// `profiler`'s reading of `path` with `options`. Throws CVyrToolError saying
/// why it fails (a band too large, cubic coefficients beyond the limit);
/// `where` ("page 3: ") starts the message.
CVyrProfileValues VyrReadPath(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                              const SVyrProfileOptions& options, const std::string& where = std::string());

/// The profile of `page` along `path`: the path's samples and distances, the
/// values and inside flags of each row (one row, or one per offset with
/// VYR_REDUCE_NONE), the band's outer paths. Throws as VyrReadPath.
SVyrProfile VyrMeasurePathProfile(const CVyrProfilePath& path, const CVyrImage& page,
                                  const SVyrProfileOptions& options);
/// As above, read by `profiler` (of `page`), which keeps its spline
/// coefficients from one profile to the next.
SVyrProfile VyrMeasurePathProfile(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                                  const SVyrProfileOptions& options);
