// VyrKymograph.h: the profile along one path through every page of a stack,
// one row per page.
//
//   CVyrImage kymo = VyrMakeKymograph(shape, samples, pages, true);
//   // kymo: samples.GetSize() x pages.size(), float32, the pages' channels
#pragma once

#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>

#include <vector>

/// Row p holds the values of page p at `samples` (computed once, on one
/// page), read bilinearly or from the nearest pixel and rounded to float32:
/// each page's region receives the samples through SetPhysicalCoords, so the
/// path is not sampled again. Throws CVyrToolError when the pages differ in
/// their channel count.
CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, std::vector<CVyrImage>& pages,
                           bool bilinear);
