// VyrProfileOutputs.h: what a profile's outputs say about its request: the
// table in the request's format, the plot's title, the points the overlay
// rings. The command line and the viewer's downloads both use them, so that
// their files are the same bytes.
//
//   VyrWriteTable(profile, request, sink);
//   VyrWritePlot(profile, VyrPlotTitle(request, pages.size()), VYR_PLOT_PNG, plotSink);
#pragma once

#include "VyrByteSink.h"
#include "VyrProfile.h"
#include "VyrProfileRequest.h"
#include "VyrProfileStats.h"

#include <cstddef>
#include <string>
#include <vector>

/// Writes the table of `profile` as request.format says: JSON for "json",
/// CSV otherwise (VyrTableFormat.h). With request.stats the statistics
/// follow (in CSV after a blank line); with request.statsOnly they come
/// alone. They are those of `pages` (a run over every page), or when it is
/// empty those of `profile`.
void VyrWriteTable(const SVyrProfile& profile, const SVyrProfileRequest& request, CVyrByteSink& sink,
                   const std::vector<SVyrPageStats>& pages = {});

/// "<image's file name> — <path>", ", page N" for a file of several pages,
/// and the interpolation and band options in parentheses.
std::string VyrPlotTitle(const SVyrProfileRequest& request, std::size_t pages);

/// The points the overlay rings: the region's defining points, or the
/// path's vertices.
TVyrPhsPointList VyrMarkedPoints(const SVyrProfileRequest& request);
