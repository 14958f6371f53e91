#include "VyrCommands.h"

#include "VyrFileSink.h"
#include "VyrImageLoading.h"
#include "VyrKymograph.h"
#include "VyrOutputSet.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrPlot.h"
#include "VyrProfile.h"
#include "VyrProfileOutputs.h"
#include "VyrRegionFactory.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"
#include "VyrTrackKymograph.h"

#include <vyr/VyrImageFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

int VyrRunProfile(const SVyrProfileRequest& given) {
  // --track: the region of each page from the track file, that of --page for
  // the table, plot and overlay.
  SVyrProfileRequest request = given;
  std::optional<CVyrTrack> track;
  if (!given.track.empty()) {
    track = VyrReadTrack(given.track, given.region.kind == VYR_REGION_LINE ? std::size_t{4} : std::size_t{0});
    request.vertices = track->At(given.page);
    request.inclusive = given.region.kind == VYR_REGION_LINE;
  }
  // Every output is opened first: a missing folder is reported before any
  // work, and nothing is committed unless everything was written.
  CVyrOutputSet outputs({request.image});
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* plot = request.plot.empty() ? nullptr : outputs.Open(request.plot);
  CVyrOutputFile* overlay = request.overlay.empty() ? nullptr : outputs.Open(request.overlay);
  CVyrOutputFile* kymograph = request.kymograph.empty() ? nullptr : outputs.Open(request.kymograph);
  CVyrOutputFile* regions = request.trackRegions.empty() ? nullptr : outputs.Open(request.trackRegions);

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
    CVyrFileSink sink(table->GetStream(), table->GetPath());
    VyrWriteTable(profile, request, sink);
  }
  if (plot != nullptr) {
    CVyrFileSink sink(plot->GetStream(), plot->GetPath());
    VyrWritePlot(profile, VyrPlotTitle(request, static_cast<std::size_t>(pageCount)),
                 VyrIsSvgName(plot->GetPath()) ? VYR_PLOT_SVG : VYR_PLOT_PNG, sink);
  }
  if (overlay != nullptr) {
    CVyrFileSink sink(overlay->GetStream(), overlay->GetPath());
    VyrWriteOverlay(page, overlaySize, profile, VyrMarkedPoints(request), request.region.kind == VYR_REGION_CIRCLE,
                    sink);
  }
  if (kymograph != nullptr) {
    // Made in place and moved, never copied: the kymograph can be the
    // largest thing the run holds.
    std::vector<CVyrImage> images;
    if (track) {
      const std::vector<CVyrProfilePath> paths = VyrMakeTrackPaths(request, *track, pages.size());
      images = VyrMakeTrackKymograph(paths, options, pages, request.workers);
    } else if (request.UsesProfiler()) {
      images = VyrMakePathKymograph(path, options, pages, request.workers);
    } else {
      images.push_back(VyrMakeKymograph(request.region, profile.samples, pages, bilinear, request.workers));
    }
    CVyrImageFile file;
    if (!file.Write(kymograph, images)) {
      throw CVyrToolError(file.GetError());
    }
    // The stack's scale, when it has one: x per sample step, y per frame.
    const SVyrCalibration scale = VyrKymographCalibration(VyrLoadCalibration(request.image), profile.samples);
    if (!scale.IsEmpty() && !file.WriteCalibration(kymograph->GetTempPath(), scale)) {
      throw CVyrToolError(file.GetError());
    }
  }
  if (regions != nullptr) {
    const std::string text = VyrTrackRegionsText(*track, pages.size());
    CVyrFileSink sink(regions->GetStream(), regions->GetPath());
    if (!sink.Write(text.data(), text.size())) {
      throw CVyrToolError(regions->GetPath() + ": cannot write (" + std::strerror(errno) + ")");
    }
  }
  outputs.CommitAll();
  if (table == nullptr) {
    CVyrFileSink sink(stdout, "standard output");
    VyrWriteTable(profile, request, sink);
    errno = 0;
    if (std::fflush(stdout) != 0) {
      throw CVyrToolError(std::string("standard output: cannot write (") + std::strerror(errno) + ")");
    }
  }
  return 0;
}
