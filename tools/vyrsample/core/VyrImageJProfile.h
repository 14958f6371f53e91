// VyrImageJProfile.h: the paths and distances of ImageJ's Plot Profile, for
// --compat imagej: the same samples, read bilinearly with pixel centres at
// whole coordinates, and distances that count samples.
//
//   CVyrProfilePath path = VyrImageJLinePath(10.5, 20, 110, 70.25);
//   SVyrProfile profile = VyrImageJMeasure(CVyrProfiler(&page), path, 5, page.GetWidth(), page.GetHeight());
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
//   - a segmented line wider than 1 is straightened along a spline: the
//     natural cubic spline of x and y over the knots t(i+1) = t(i) +
//     sqrt(|v(i+1) - v(i)|), evaluated at floor(2 L) + 1 evenly spaced
//     parameters (L the segmented line's length), that polygon resampled at
//     round(Lp) + 1 points evenly spaced along its length Lp, both ends
//     included; at each point the normal of the step from the point before
//     (the first point: of the step to the second), and the mean of the w
//     points at offsets -(w - 1) / 2 ... (w - 1) / 2 along it;
//   - each point read is interpolated bilinearly with the border pixels
//     repeated up to a pixel beyond the image, and is 0 farther out (a
//     point outside [-1, width) x [-1, height));
//   - the i-th distance is i times the pixel width, whatever the spacing.
#pragma once

#include "VyrProfile.h"

#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfiler.h>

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

/// The path of a segmented line at width 1: the samples above, a path
/// without normals. Throws as above.
CVyrProfilePath VyrImageJPolylinePath(const std::vector<double>& vertices);

/// The centre points of the straightened spline through `vertices` and the
/// unit normal at each, as described above. Throws CVyrToolError for fewer
/// than two vertices, two equal consecutive ones, a coordinate that is not
/// finite or too many points.
void VyrImageJSplineSamples(const std::vector<double>& vertices, TVyrPhsPointList* centres, TVyrPhsPointList* normals);

/// The profile of a segmented line of `width` (> 1) as ImageJ straightens
/// it, read by `profiler`: the centre points as samples, each value the mean
/// of the width's points, inside where any of them saw the image.
SVyrProfile VyrImageJWideSplineProfile(const CVyrProfiler& profiler, const std::vector<double>& vertices, int width,
                                       int imageWidth, int imageHeight);

/// ImageJ's reading of `path` (with normals when `width` > 1) on the page
/// of `profiler`, `imageWidth` x `imageHeight`: at each sample the mean of
/// the `width` points across it, each read as described above; inside where
/// any of them saw the image. Throws as VyrMeasurePathProfile.
SVyrProfile VyrImageJMeasure(const CVyrProfiler& profiler, const CVyrProfilePath& path, int width, int imageWidth,
                             int imageHeight);

/// The profile layer's options for ImageJ's reading: bilinear, `width`
/// paths, the border pixel repeated (VyrImageJMeasure sets the points far
/// beyond it to 0 and takes the mean).
SVyrProfileOptions VyrImageJOptions(int width);

/// Sets profile.distance[i] to i times profile.scale.pixelWidth (1 in
/// pixels), as ImageJ's plot counts its x values.
void VyrImageJDistances(SVyrProfile& profile);
