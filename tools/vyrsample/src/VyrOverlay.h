// VyrOverlay.h: the image with a region's path drawn over it.
//
// The picture has the page's size, one picture pixel per image pixel. 8-bit
// pages are shown as they are; 16-bit and float pages are stretched from
// their smallest to their largest finite sample. Gray pages are gray, the
// alpha channel is ignored. The path runs through the samples (pixel centres
// at integer coordinates) in yellow (255, 255, 0), 1.5 pixels wide, closed
// for a full circle; each defining point is ringed in magenta (255, 0, 255),
// radius 4.
#pragma once

#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrOutputFile.h>

/// Draws `page` with the path through `samples` and the points of `shape`
/// marked, and writes it as an RGB PNG into the open `out`. Throws
/// CVyrToolError naming the file when Cairo fails (a page larger than 32767
/// pixels a side, for one).
void VyrWriteOverlay(const CVyrImage& page, const TVyrPhsPointList& samples, const SVyrRegionShape& shape,
                     CVyrOutputFile* out);
