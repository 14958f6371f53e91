// VyrRegionFactory.h: the region classes made from a SVyrRegionShape, with the
// reason in words when the points do not define a path.
#pragma once

#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrRxUnidim.h>

#include <memory>
#include <string>

/// A CVyrRxLine or CVyrRxArc of the shape's points bound to `image`, unchecked:
/// for the pages of a stack that receive the samples of another page.
std::unique_ptr<CVyrRxUnidim> VyrNewRegion(const SVyrRegionShape& shape, CVyrImage* image);

/// As VyrNewRegion, after checking that the points define a path: a line's
/// end points must lie within the image by CVyrRxLine's rule, a circle's or
/// arc's points must be accepted by CVyrCircleCalc. Throws CVyrToolError
/// naming the point, the image size or the calculator's reason.
std::unique_ptr<CVyrRxUnidim> VyrMakeRegion(const SVyrRegionShape& shape, CVyrImage* image,
                                            const std::string& imageName);
