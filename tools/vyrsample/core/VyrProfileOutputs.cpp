/*
 * Turns a measured profile and its request into a table, a plot title and the points to mark on an
 * overlay. The three functions share no state and need no order between them: each works from the
 * request it is given, and the table goes straight to the caller's sink.
 */
#include "VyrProfileOutputs.h"

#include "VyrBandText.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrTableFormat.h"

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void VyrWriteTable(const SVyrProfile& profile, const SVyrProfileRequest& request, CVyrByteSink& sink,
                   const std::vector<SVyrPageStats>& pages) {
  const bool json = request.format == "json";
  if (!request.stats && !request.statsOnly) {
    if (json) {
      VyrWriteJson(profile, request, sink);
    } else {
      VyrWriteCsv(profile, sink);
    }
    return;
  }
  // Statistics the caller has already gathered win; otherwise this one profile is summarised under
  // request.page, so the writers below get at least one entry.
  const std::vector<SVyrPageStats> stats =
      pages.empty() ? std::vector<SVyrPageStats>{{request.page, VyrProfileStatistics(profile)}} : pages;
  if (json) {
    VyrWriteJson(profile, request, sink, stats, !request.statsOnly);
    return;
  }
  if (!request.statsOnly) {
    VyrWriteCsv(profile, sink);
  }
  // The last argument is true exactly when the profile's own rows were written just before.
  VyrWriteCsvStats(profile, stats, sink, !request.statsOnly);
}

std::string VyrPlotTitle(const SVyrProfileRequest& request, std::size_t pages) {
  std::string title = BaseName(request.image) + " \u2014 " + VyrDescribePath(request);
  if (pages > 1) {
    title += ", page " + std::to_string(request.page);
  }
  if (request.UsesProfiler()) {
    const std::string options = VyrDescribeOptions(VyrProfileOptionsOf(request));
    return options.empty() ? title : title + " (" + options + ")";
  }
  return request.nearest ? title + " (nearest pixel)" : title;
}

TVyrPhsPointList VyrMarkedPoints(const SVyrProfileRequest& request) {
  // Vertices in doubles take precedence over the region's integer points; an x left without its y
  // is dropped.
  if (request.vertices.empty()) {
    return VyrShapePoints(request.region);
  }
  TVyrPhsPointList points;
  for (std::size_t i = 0; i + 1 < request.vertices.size(); i += 2) {
    points.Add({request.vertices[i], request.vertices[i + 1]});
  }
  return points;
}
