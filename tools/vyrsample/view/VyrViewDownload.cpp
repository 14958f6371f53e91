/*
 * Finds a download by its request word in a fixed table, then renders it into memory from a
 * profile that the caller has already computed.
 */
#include "VyrViewDownload.h"

#include "VyrMemorySink.h"
#include "VyrOverlay.h"
#include "VyrPlot.h"
#include "VyrProfileOutputs.h"

#include <string_view>

namespace {

constexpr SVyrViewDownload kDownloads[] = {
    {"csv", "profile.csv", "text/csv; charset=utf-8"},
    {"json", "profile.json", "application/json"},
    {"plot.png", "plot.png", "image/png"},
    {"plot.svg", "plot.svg", "image/svg+xml"},
    {"overlay.png", "overlay.png", "image/png"},
};

} // namespace

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free.
const SVyrViewDownload* VyrFindViewDownload(const std::string& what) {
  for (const SVyrViewDownload& d : kDownloads) {
    if (what == d.what) {
      return &d;
    }
  }
  return nullptr;
}

std::string VyrMakeViewDownload(const SVyrViewDownload& download, const SVyrProfile& profile,
                                const SVyrProfileRequest& request, const CVyrImage& page, std::size_t pages) {
  // A view, because == on two const char pointers would compare addresses instead of text.
  const std::string_view what = download.what;
  CVyrMemorySink sink(download.fileName);
  if (what == "csv" || what == "json") {
    SVyrProfileRequest table = request;
    table.format = what == "json" ? "json" : "csv";
    VyrWriteTable(profile, table, sink);
  } else if (what == "plot.png" || what == "plot.svg") {
    VyrWritePlot(profile, VyrPlotTitle(request, pages), what == "plot.svg" ? VYR_PLOT_SVG : VYR_PLOT_PNG, sink);
  } else {
    // Whatever is neither a table nor a plot is drawn as an overlay, so a new kind of row in
    // kDownloads needs a branch of its own.
    const SVyrOverlaySize size = VyrOverlaySizeOf(page.GetWidth(), page.GetHeight(), request.overlayScale);
    VyrWriteOverlay(page, size, profile, VyrMarkedPoints(request), request.region.kind == VYR_REGION_CIRCLE, sink);
  }
  return sink.TakeBytes();
}
