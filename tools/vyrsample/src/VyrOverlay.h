// VyrOverlay.h: the image with a region's path drawn over it.
//
// The picture has the page's size, one picture pixel per image pixel. 8-bit
// pages are shown as they are; 16-bit and float pages are stretched from
// their smallest to their largest finite sample. Gray pages are gray, the
// alpha channel is ignored. The path runs through the samples (pixel centres
// at integer coordinates) in yellow (255, 255, 0), 1.5 pixels wide, closed
// for a full circle; each defining point is ringed in magenta (255, 0, 255),
// radius 4. A band wider than one pixel is outlined in cyan (0, 230, 255),
// 1 pixel wide, through the points read on its two outer paths: joined at
// the ends for an open path, two rings for a full circle.
#pragma once

#include "VyrProfile.h"
#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrOutputFile.h>

/// The defining points of `shape`, to mark.
TVyrPhsPointList VyrShapePoints(const SVyrRegionShape& shape);

/// Draws `page` with the path through the samples of `profile` (closed when
/// `closed`), its band when it has one, and `marks` ringed, and writes it as
/// an RGB PNG into the open `out`. Throws CVyrToolError naming the file when
/// Cairo fails (a page larger than 32767 pixels a side, for one).
void VyrWriteOverlay(const CVyrImage& page, const SVyrProfile& profile, const TVyrPhsPointList& marks, bool closed,
                     CVyrOutputFile* out);
