// VyrImageJStraighten.h: the band ImageJ's Straighten lays out for a wide
// segmented line, worked out from its output: the spline through the
// vertices (CVyrProfilePath::SetSpline's curve, drawn as the polygon of its
// one-pixel samples), round(length) + 1 columns evenly spaced along that
// polygon, the first on the first vertex and the last on the last; at each
// column the normal of the step that leads to it (the first column takes the
// step out of it); row r at offset (width - 1) / 2 - r along the normal, as
// VyrStraighten lays out its rows.
//
//   SVyrImageJBand band;
//   if (VyrImageJBand(vertices, 21, &band) == CVyrProfilePath::ERR_NONE) {
//     CVyrImage straight;
//     VyrReadImageJBand(image, band, &straight);   // F64, band.columns x 21
//   }
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrProfilePath.h>

class CVyrImage;

/// The points of a straightened band, row after row.
struct SVyrImageJBand {
  int columns = 0;
  int rows = 0;
  TVyrPhsPointList points;
};

/// The band of `width` rows (1 or more) along the spline through `vertices`.
/// Returns the spline's error (ERR_TOO_FEW_POINTS, ERR_REPEATED_POINT, ...),
/// ERR_BAD_JOIN for a width below 1 and ERR_TOO_LONG for more than
/// CVyrProfilePath::kMaxSamples points in all; `*band` is unchanged on
/// failure.
VYRPROFILE_EXPORT CVyrProfilePath::ERR_TYPE VyrImageJBand(const TVyrPhsPointList& vertices, int width,
                                                          SVyrImageJBand* band);

/// Reads `band`'s points from `image` as ImageJ reads them for Straighten:
/// linear between the four pixels around the point, the border pixels
/// repeated beyond the border, from x = -1 to below the width (y alike) and
/// 0 beyond, into `*out`, an F64 image of band.columns x band.rows with the
/// image's channels. False, `*out` unchanged, for a null `out` or a band
/// whose points do not fill its rows and columns.
VYRPROFILE_EXPORT bool VyrReadImageJBand(const CVyrImage& image, const SVyrImageJBand& band, CVyrImage* out);
