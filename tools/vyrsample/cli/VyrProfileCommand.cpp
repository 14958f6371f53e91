#include "VyrCommands.h"

#include "VyrFileSink.h"
#include "VyrImageJProfile.h"
#include "VyrImageLoading.h"
#include "VyrKymograph.h"
#include "VyrOutputSet.h"
#include "VyrOverlay.h"
#include "VyrPathProfile.h"
#include "VyrPlot.h"
#include "VyrProfile.h"
#include "VyrProfileOutputs.h"
#include "VyrRegionFactory.h"
#include "VyrRoiProfiles.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrRoiFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

int VyrRunProfile(const SVyrProfileRequest& request) {
  // Every output is opened first: a missing folder is reported before any
  // work, and nothing is committed unless everything was written.
  CVyrOutputSet outputs({request.image});
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* plot = request.plot.empty() ? nullptr : outputs.Open(request.plot);
  CVyrOutputFile* overlay = request.overlay.empty() ? nullptr : outputs.Open(request.overlay);
  CVyrOutputFile* kymograph = request.kymograph.empty() ? nullptr : outputs.Open(request.kymograph);
  CVyrOutputFile* savedRoi = request.saveRoi.empty() ? nullptr : outputs.Open(request.saveRoi);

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
  const SVyrProfileOptions options =
      request.imagej ? VyrImageJOptions(request.band.width.value_or(1)) : VyrProfileOptionsOf(request);
  const bool bilinear = !request.nearest;
  SVyrProfile profile;
  if (request.UsesProfiler()) {
    const std::vector<double>& v = request.vertices;
    const bool straightened = request.imagej && request.region.kind == VYR_REGION_PATH && options.width > 1;
    if (straightened) {
      // ImageJ straightens a wide segmented line along its spline.
      profile = VyrImageJWideSplineProfile(CVyrProfiler(&page), v, options.width, page.GetWidth(), page.GetHeight());
    } else {
      if (!request.imagej) {
        path = VyrMakeProfilePath(request, &page);
      } else if (request.region.kind == VYR_REGION_LINE) {
        path = VyrImageJLinePath(v[0], v[1], v[2], v[3]);
      } else {
        path = VyrImageJPolylinePath(v);
      }
      profile = request.imagej
                    ? VyrImageJMeasure(CVyrProfiler(&page), path, options.width, page.GetWidth(), page.GetHeight())
                    : VyrMeasurePathProfile(path, page, options);
    }
  } else {
    region = VyrMakeRegion(request.region, &page, request.image);
    profile = VyrMeasureProfile(*region, page, bilinear);
  }
  // Distances in the file's calibration, or the options' (the file's is
  // not read with --pixels).
  const SVyrCalibration stack = request.scale.pixels ? SVyrCalibration() : VyrLoadCalibration(request.image, true);
  VyrApplyScale(profile, VyrResolveScale(request.scale, stack));
  if (request.imagej) {
    VyrImageJDistances(profile);
  }
  // The statistics of every page, for a run over the stack.
  std::vector<SVyrPageStats> pageStats;
  if (request.allPages && (request.stats || request.statsOnly)) {
    pageStats = VyrPageStatistics(profile, request.region, bilinear, request.UsesProfiler() ? &path : nullptr, options,
                                  pages, request.workers);
  }

  if (table != nullptr) {
    CVyrFileSink sink(table->GetStream(), table->GetPath());
    VyrWriteTable(profile, request, sink, pageStats);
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
    if (request.UsesProfiler()) {
      images = VyrMakePathKymograph(path, options, pages, request.workers);
    } else {
      images.push_back(VyrMakeKymograph(request.region, profile.samples, pages, bilinear, request.workers));
    }
    CVyrImageFile file;
    if (!file.Write(kymograph, images)) {
      throw CVyrToolError(file.GetError());
    }
    // The stack's scale, when it has one: x per sample step, y per frame.
    const SVyrCalibration scale = VyrKymographCalibration(VyrCalibrationOf(profile.scale), profile.samples);
    if (!scale.IsEmpty() && !file.WriteCalibration(kymograph->GetTempPath(), scale)) {
      throw CVyrToolError(file.GetError());
    }
  }
  if (savedRoi != nullptr) {
    // The region alone; a .zip holds a set of it alone, replacing the file.
    CVyrRoiFile file;
    std::vector<std::uint8_t> bytes;
    const SVyrRoi roi = VyrRoiOfRequest(request, VyrRegionKindName(request.region.kind));
    if (!file.WriteMemory(CVyrRoiFile::FormatFromName(request.saveRoi), {roi}, request.saveRoi, &bytes)) {
      throw CVyrToolError(file.GetError());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), savedRoi->GetStream()) != bytes.size()) {
      throw CVyrToolError(request.saveRoi + ": cannot write");
    }
  }
  outputs.CommitAll();
  if (table == nullptr) {
    CVyrFileSink sink(stdout, "standard output");
    VyrWriteTable(profile, request, sink, pageStats);
    errno = 0;
    if (std::fflush(stdout) != 0) {
      throw CVyrToolError(std::string("standard output: cannot write (") + std::strerror(errno) + ")");
    }
  }
  return 0;
}
