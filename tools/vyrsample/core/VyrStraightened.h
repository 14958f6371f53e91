// VyrStraightened.h: the band along a path laid out as an image (vyrsample
// straighten): the profile layer's own layout (VyrStraighten.h), and the
// layout ImageJ's Straighten gives a segmented line (VyrImageJStraighten.h),
// with the tool's errors.
//
//   CVyrImage straight = VyrStraightenPage(page, path, options);   // F64
//   const SVyrImageJBand band = VyrMakeImageJBand(vertices, 9);
//   CVyrImage same = VyrStraightenImageJ(page, band);                // F64
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrImageJStraighten.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>

/// VyrImageJBand; throws CVyrToolError for vertices the spline refuses.
SVyrImageJBand VyrMakeImageJBand(const TVyrPhsPointList& vertices, int width);

/// VyrReadImageJBand; throws CVyrToolError when it fails.
CVyrImage VyrStraightenImageJ(const CVyrImage& page, const SVyrImageJBand& band);

/// The band of `options.width` along `path` on `page`, every row kept, the
/// normal's side on top (VyrStraighten). F64. Throws CVyrToolError saying
/// why it cannot be read.
CVyrImage VyrStraightenPage(const CVyrImage& page, const CVyrProfilePath& path, const SVyrProfileOptions& options);
