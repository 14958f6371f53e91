// VyrImageJProfile.h: the paths and distances of ImageJ's Plot Profile, for
// --compat imagej: the same samples, read bilinearly with pixel centres at
// whole coordinates, and distances that count samples.
//
//   CVyrProfilePath path = VyrImageJLinePath(10.5, 20, 110, 70.25);
//   SVyrProfile profile = VyrMeasurePathProfile(path, page, VyrImageJOptions(5));
//   VyrApplyScale(profile, scale);
//   VyrImageJDistances(profile);
//
// The rules, found by experiment against ImageJ 1.53t:
//   - a straight line of length L: n = round(L) + 1 samples evenly spaced
//     from the first end point to the second, both included; a width w > 1
//     averages the w parallel lines at offsets -(w - 1) / 2 ... (w - 1) / 2
//     along the line's normal;
//   - a segmented line of width 1: samples one pixel apart along each
//     segment from its first sample; past a vertex, the next sample is the
//     first point at a whole hundredth of a pixel from a following vertex
//     that lies at least one pixel (straight distance) from the sample
//     before; the walk ends where no such point is left (the last vertex is
//     not itself a sample unless a step lands on it);
//   - a segmented line wider than 1: the spline through its vertices
//     (CVyrProfilePath::SetSpline) with its band averaged, close to ImageJ's
//     straightened spline but not equal (docs/roi-files.md gives the size of
//     the difference);
//   - the i-th distance is i times the pixel width, whatever the spacing.
#pragma once

#include "VyrProfile.h"

#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>

#include <string>
#include <vector>

/// The straight line from (x0, y0) to (x1, y1) as ImageJ samples it, with
/// the line's normal at each sample. Throws CVyrToolError when a coordinate
/// is not finite, the end points coincide or the line is too long.
CVyrProfilePath VyrImageJLinePath(double x0, double y0, double x1, double y1);

/// The samples ImageJ reads along the segmented line through `vertices`
/// (x, y, x, y, ...) at width 1. Throws CVyrToolError for fewer than two
/// vertices, a coordinate that is not finite or too many samples.
TVyrPhsPointList VyrImageJPolylineSamples(const std::vector<double>& vertices);

/// The path of a segmented line: the samples above for width 1 (a path
/// without normals), the spline through the vertices for a wider one.
/// Throws as above, and for two equal consecutive vertices of a wide line.
CVyrProfilePath VyrImageJPolylinePath(const std::vector<double>& vertices, int width);

/// The profile layer's options for ImageJ's reading: bilinear, the mean
/// across `width` paths, the constant 0 beyond the border.
SVyrProfileOptions VyrImageJOptions(int width);

/// Sets profile.distance[i] to i times profile.scale.pixelWidth (1 in
/// pixels), as ImageJ's plot counts its x values.
void VyrImageJDistances(SVyrProfile& profile);
