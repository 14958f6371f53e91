// VyrStraightened.h: the band along a path laid out as an image (vyrsample
// straighten): the profile layer's own layout, and the layout ImageJ's
// Straighten gives a segmented line.
//
//   CVyrImage straight = VyrStraightenPage(page, path, options);   // F64
//   const SVyrImageJBand band = VyrImageJBand(vertices, 9);
//   CVyrImage same = VyrStraightenImageJ(page, band);                // F64
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>

/// The points ImageJ's Straighten reads for a segmented line of `width`:
/// `columns` points evenly spaced along the spline through the vertices
/// (measured along the spline drawn as a polygon of one-pixel steps), their
/// count the rounded length plus one; at each the normal of the step that
/// leads to it (the first takes the next step's); row r at offset
/// (width - 1) / 2 - r along the normal. `points` holds row after row.
struct SVyrImageJBand {
  int columns = 0;
  int rows = 0;
  TVyrPhsPointList points;
};

/// The band above. Throws CVyrToolError for vertices the spline refuses
/// (fewer than two, two equal in a row, too long).
SVyrImageJBand VyrImageJBand(const TVyrPhsPointList& vertices, int width);

/// `band`'s points read from `page` as ImageJ reads them for Straighten:
/// linear between the four pixels around each point (the nearest border pixel
/// repeated beyond the border), 0 where the point's nearest pixel lies outside
/// the image. An F64 image of band.columns x band.rows, the page's channels.
CVyrImage VyrStraightenImageJ(const CVyrImage& page, const SVyrImageJBand& band);

/// The band of `options.width` along `path` on `page`, every row kept, the
/// normal's side on top (VyrStraighten). F64. Throws CVyrToolError saying
/// why it cannot be read.
CVyrImage VyrStraightenPage(const CVyrImage& page, const CVyrProfilePath& path, const SVyrProfileOptions& options);
