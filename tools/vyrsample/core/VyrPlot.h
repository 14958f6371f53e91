// VyrPlot.h: a profile plotted against the distance along its path.
//
// One curve per channel, with a frame, grid, ticks, tick labels, axis labels,
// a title and, for several channels, a legend in a row above the plot area
// (alpha drawn dashed, so that the colour under it shows); a band kept whole (several
// rows) has a curve per offset and channel, the outer ones lighter. Values
// that are not finite, and for a profile that marks gaps values that did not
// see the image, break the curve and do not count towards the value axis. 720 x 420 pixels as PNG, the
// same in points as SVG; the format follows the file name's extension.
#pragma once

#include "VyrProfile.h"

#include <vyr/VyrOutputFile.h>

#include <string>

/// Plot width and height: pixels in a PNG, points in an SVG.
inline constexpr int kVyrPlotWidth = 720;
inline constexpr int kVyrPlotHeight = 420;

/// True for file names ending in .svg (any case): those get an SVG plot, all
/// others a PNG.
bool VyrIsSvgName(const std::string& path);

/// Draws `profile` under `title` into the open `out`. Throws CVyrToolError
/// naming the file when Cairo fails.
void VyrWritePlot(const SVyrProfile& profile, const std::string& title, CVyrOutputFile* out);
