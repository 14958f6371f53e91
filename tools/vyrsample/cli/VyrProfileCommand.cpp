#include "VyrCommands.h"

#include "VyrBandText.h"
#include "VyrImageLoading.h"
#include "VyrKymograph.h"
#include "VyrOutputSet.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrPlot.h"
#include "VyrProfile.h"
#include "VyrRegionFactory.h"
#include "VyrTableFormat.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PlotTitle(const SVyrProfileRequest& request, std::size_t pages) {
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

// The points the overlay rings: the region's, or the path's vertices.
TVyrPhsPointList MarkedPoints(const SVyrProfileRequest& request) {
  if (request.vertices.empty()) {
    return VyrShapePoints(request.region);
  }
  TVyrPhsPointList points;
  for (std::size_t i = 0; i + 1 < request.vertices.size(); i += 2) {
    points.Add({request.vertices[i], request.vertices[i + 1]});
  }
  return points;
}

void WriteTable(const SVyrProfile& profile, const SVyrProfileRequest& request, std::FILE* stream,
                const std::string& name) {
  if (request.format == "json") {
    VyrWriteJson(profile, request, stream, name);
  } else {
    VyrWriteCsv(profile, stream, name);
  }
}

} // namespace

int VyrRunProfile(const SVyrProfileRequest& request) {
  // Every output is opened first: a missing folder is reported before any
  // work, and nothing is committed unless everything was written.
  CVyrOutputSet outputs({request.image});
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* plot = request.plot.empty() ? nullptr : outputs.Open(request.plot);
  CVyrOutputFile* overlay = request.overlay.empty() ? nullptr : outputs.Open(request.overlay);
  CVyrOutputFile* kymograph = request.kymograph.empty() ? nullptr : outputs.Open(request.kymograph);

  // Every page for a kymograph, otherwise the one profiled only.
  std::vector<CVyrImage> pages;
  int pageCount = 0;
  if (kymograph != nullptr) {
    pages = VyrLoadPages(request.image);
    pageCount = static_cast<int>(pages.size());
  } else {
    pages.push_back(VyrLoadPage(request.image, request.page, &pageCount));
  }
  CVyrImage& page = kymograph != nullptr ? VyrSelectPage(pages, request.page, request.image) : pages[0];
  // The overlay's size is settled before any work.
  const SVyrOverlaySize overlaySize = overlay == nullptr
                                          ? SVyrOverlaySize{0, 0}
                                          : VyrOverlaySizeOf(page.GetWidth(), page.GetHeight(), request.overlayScale);
  // Either the region extracts its own values, or the profile layer reads
  // them along a path made once, here, for every page.
  std::unique_ptr<CVyrRxUnidim> region;
  CVyrProfilePath path;
  const SVyrProfileOptions options = VyrProfileOptionsOf(request);
  const bool bilinear = !request.nearest;
  SVyrProfile profile;
  if (request.UsesProfiler()) {
    path = VyrMakeProfilePath(request, &page);
    profile = VyrMeasurePathProfile(path, page, options);
  } else {
    region = VyrMakeRegion(request.region, &page, request.image);
    profile = VyrMeasureProfile(*region, page, bilinear);
  }

  if (table != nullptr) {
    WriteTable(profile, request, table->GetStream(), table->GetPath());
  }
  if (plot != nullptr) {
    VyrWritePlot(profile, PlotTitle(request, static_cast<std::size_t>(pageCount)), plot);
  }
  if (overlay != nullptr) {
    VyrWriteOverlay(page, overlaySize, profile, MarkedPoints(request), request.region.kind == VYR_REGION_CIRCLE,
                    overlay);
  }
  if (kymograph != nullptr) {
    // Made in place and moved, never copied: the kymograph can be the
    // largest thing the run holds.
    std::vector<CVyrImage> images;
    if (request.UsesProfiler()) {
      images = VyrMakePathKymograph(path, options, pages, request.workers);
    } else {
      images.push_back(VyrMakeKymograph(request.region, profile.samples, pages, bilinear, request.workers));
    }
    CVyrImageFile file;
    if (!file.Write(kymograph, images)) {
      throw CVyrToolError(file.GetError());
    }
  }
  outputs.CommitAll();
  if (table == nullptr) {
    WriteTable(profile, request, stdout, "standard output");
    errno = 0;
    if (std::fflush(stdout) != 0) {
      throw CVyrToolError(std::string("standard output: cannot write (") + std::strerror(errno) + ")");
    }
  }
  return 0;
}
