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

#include "VyrAxisScale.h"
#include "VyrByteSink.h"
#include "VyrProfile.h"

#include <string>

/// Plot width and height: pixels in a PNG, points in an SVG.
inline constexpr int kVyrPlotWidth = 720;
inline constexpr int kVyrPlotHeight = 420;

enum EVyrPlotFormat { VYR_PLOT_PNG, VYR_PLOT_SVG };

/// The plot's axes: distance from 0 to the path's length (1 when it has
/// none), about 8 ticks, exactly; values over their finite range (gaps left
/// out, an empty range widened), about 6 ticks, the ends moved out to ticks.
struct SVyrPlotAxes {
  SVyrAxisScale distance;
  SVyrAxisScale value;
};

/// True for file names ending in .svg (any case): those get an SVG plot, all
/// others a PNG.
bool VyrIsSvgName(const std::string& path);

/// The distance axis's label: "distance along the path (µm)", or
/// "(pixels)" for a profile in pixels.
std::string VyrDistanceAxisLabel(const SVyrProfileScale& scale);

/// The axes the plot of `profile` draws.
SVyrPlotAxes VyrPlotAxesOf(const SVyrProfile& profile);

/// Draws `profile` under `title` as `format` into `out`. An SVG's ids are
/// numbered within the document (CVyrSvgIdSink), so that the same plot gives
/// the same bytes whatever the process drew before. Throws CVyrToolError
/// naming the sink when Cairo fails or a write does.
void VyrWritePlot(const SVyrProfile& profile, const std::string& title, EVyrPlotFormat format, CVyrByteSink& out);
