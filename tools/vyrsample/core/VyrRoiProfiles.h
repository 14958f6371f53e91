// VyrRoiProfiles.h: the regions of a ROI file as profile paths, and the
// pages each is measured on, for `vyrsample measure`; and a profile
// command's region as a ROI, for --save-roi.
//
//   SVyrRoiPath p = VyrRoiPath(roi, band, false, false);
//   SVyrProfile profile = VyrMeasurePathProfile(p.path, page, p.options);
#pragma once

#include "VyrBandRequest.h"
#include "VyrProfile.h"
#include "VyrProfileRequest.h"

#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfiler.h>
#include <vyr/VyrRoi.h>

#include <string>
#include <vector>

struct SVyrRoiPath {
  CVyrProfilePath path;
  SVyrProfileOptions options;
  /// The region's own length in pixels (a line's, the sum of a path's
  /// segments, a circle's circumference, a rectangle's profiled side).
  double length = 0.0;
  /// With --compat imagej, a segmented line wider than 1: its vertices (x,
  /// y, ...), straightened as ImageJ does (VyrImageJWideSplineProfile) in
  /// place of `path`.
  std::vector<double> imagejSpline;
  /// Read as ImageJ reads (VyrImageJMeasure).
  bool imagej = false;
};

/// The profile of `roi`'s path on `page`, read by `profiler` (of `page`).
/// Throws CVyrToolError as VyrMeasurePathProfile does.
SVyrProfile VyrMeasureRoiPath(const CVyrProfiler& profiler, const CVyrImage& page, const SVyrRoiPath& roi);

/// How `roi` is profiled:
///   - a line: the inclusive line between its end points (ImageJ's samples
///     with `imagej`);
///   - a segmented or freehand line: the polyline through its vertices, the
///     spline through them when the file asks for one (ImageJ's samples
///     with `imagej`);
///   - a round oval: its circle, vertices at most a pixel of arc apart,
///     from the rightmost point clockwise on the screen (refused with
///     `imagej`: ImageJ profiles no oval);
///   - a rectangle: ImageJ's column averages, a sample at each column's
///     centre, the band across the rectangle's height.
/// The band is the region's stroke width (0 for 1, rounded to a whole
/// number of pixels) unless band.width is given; the other options come
/// from `band` (ImageJ's bilinear mean with `imagej`). Throws CVyrToolError
/// with a one-line reason for anything else.
SVyrRoiPath VyrRoiPath(const SVyrRoi& roi, const SVyrBandRequest& band, bool nearest, bool imagej);

/// The region of a profile command as a ROI named `name`: a line with its
/// two end points, a path with its vertices, a circle as a round oval, an
/// arc as a segmented line; the band's width as the stroke width.
SVyrRoi VyrRoiOfRequest(const SVyrProfileRequest& request, const std::string& name);
