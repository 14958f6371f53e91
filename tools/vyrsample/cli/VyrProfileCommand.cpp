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
#include "VyrStackPages.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"
#include "VyrTrackKymograph.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrRoiFile.h>

#include <cerrno>
#include <cstdint>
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
    const bool line = given.region.kind == VYR_REGION_LINE;
    if (CVyrRoiFile::FormatFromName(given.track) == VYR_ROI_FORMAT_GEOJSON) {
      throw CVyrToolError(given.track + ": GeoJSON holds no stack positions: key frames come from a CSV track, "
                                        "a .roi file or a ROI set (.zip)");
    }
    if (VyrIsRoiTrack(given.track)) {
      // A region's hyperstack position is placed through the image's axes.
      const int count = static_cast<int>(VyrLoadPageFormats(given.image).size());
      track = VyrReadRoiTrack(given.track, line, VyrLoadAxes(given.image, count));
    } else {
      track = VyrReadTrack(given.track, line ? std::size_t{4} : std::size_t{0});
    }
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
  CVyrOutputFile* savedRoi = request.saveRoi.empty() ? nullptr : outputs.Open(request.saveRoi);

  // The page profiled, read alone; a kymograph's pages are read one at a
  // time later. The plane and rows asked for are settled from the headers.
  SVyrStackPlan plan;
  plan.page = request.page;
  const bool axisOptions =
      request.channel >= 0 || request.slice >= 0 || request.frame >= 0 || request.allFrames || request.allSlices;
  if (kymograph != nullptr || axisOptions) {
    const int count = static_cast<int>(VyrLoadPageFormats(request.image).size());
    const SVyrStackAxes axes = axisOptions ? VyrLoadAxes(request.image, count) : SVyrStackAxes();
    plan = VyrPlanStack(request, request.image, count, axes);
  }
  int pageCount = 0;
  CVyrImage page = VyrLoadPage(request.image, plan.page, &pageCount);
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
  // What the kymograph holds at once, within the limits before any of its
  // pages is read: itself and a page per worker.
  const SVyrReadLimits limits = VyrToolReadLimits();
  if (kymograph != nullptr) {
    const int images = request.UsesProfiler() && options.reduce == VYR_REDUCE_NONE ? options.width : 1;
    const std::uint64_t pageBytes =
        static_cast<std::uint64_t>(page.GetWidth()) * static_cast<std::uint64_t>(page.GetHeight()) *
        static_cast<std::uint64_t>(page.GetChannels()) * VyrPixelTypeSize(page.GetPixelType());
    VyrCheckHeldBytes(VyrKymographBytes(profile.samples.GetSize(), plan.rows.count, page.GetChannels(), images),
                      pageBytes, request.workers, limits);
  }
  SVyrProfileRequest titled = request;
  titled.page = plan.page;
  if (request.imagej) {
    VyrImageJDistances(profile);
  }
  // The statistics of every page of a run over the stack, read a page at a
  // time as the kymograph's are.
  std::vector<SVyrPageStats> pageStats;
  if (kymograph != nullptr && (request.stats || request.statsOnly)) {
    pageStats = VyrPageStatistics(profile, request.region, bilinear, request.UsesProfiler() ? &path : nullptr, options,
                                  VyrPagesOfFile(request.image, plan.rows, limits), page, plan.page, request.workers);
  }

  if (table != nullptr) {
    CVyrFileSink sink(table->GetStream(), table->GetPath());
    VyrWriteTable(profile, request, sink, pageStats);
  }
  if (plot != nullptr) {
    CVyrFileSink sink(plot->GetStream(), plot->GetPath());
    VyrWritePlot(profile, VyrPlotTitle(titled, static_cast<std::size_t>(pageCount)),
                 VyrIsSvgName(plot->GetPath()) ? VYR_PLOT_SVG : VYR_PLOT_PNG, sink);
  }
  if (overlay != nullptr) {
    CVyrFileSink sink(overlay->GetStream(), overlay->GetPath());
    VyrWriteOverlay(page, overlaySize, profile, VyrMarkedPoints(request), request.region.kind == VYR_REGION_CIRCLE,
                    sink, [&] {
                      SVyrDisplay display;
                      display.stretch = request.stretch;
                      return display;
                    }());
  }
  if (kymograph != nullptr) {
    // Made in place and moved, never copied: the kymograph can be the
    // largest thing the run holds.
    std::vector<CVyrImage> images;
    const SVyrPageSource pages = VyrPagesOfFile(request.image, plan.rows, limits);
    if (track) {
      const std::vector<CVyrProfilePath> paths =
          VyrMakeTrackPaths(request, *track, static_cast<std::size_t>(pageCount));
      images = VyrMakeTrackKymograph(paths, options, pages, page, plan.page, request.workers);
    } else if (request.UsesProfiler()) {
      images = VyrMakePathKymograph(path, options, pages, page, plan.page, request.workers);
    } else {
      images.push_back(
          VyrMakeKymograph(request.region, profile.samples, pages, page, plan.page, bilinear, request.workers));
    }
    CVyrImageFile file;
    if (!file.Write(kymograph, images)) {
      throw CVyrToolError(file.GetError());
    }
    // The stack's scale, when it has one: x per sample step, y per frame.
    // Rows along z are slice spacings apart, along time frame intervals.
    SVyrCalibration rows = VyrCalibrationOf(profile.scale);
    if (request.allSlices) {
      rows.frame_interval = 0;
      rows.time_unit.clear();
    } else if (request.allFrames) {
      rows.slice_spacing = 0;
    }
    const SVyrCalibration scale = VyrKymographCalibration(rows, profile.samples);
    if (!scale.IsEmpty() && !file.WriteCalibration(kymograph->GetTempPath(), scale)) {
      throw CVyrToolError(file.GetError());
    }
  }
  if (regions != nullptr) {
    const std::string text = VyrTrackRegionsText(*track, static_cast<std::size_t>(pageCount));
    CVyrFileSink sink(regions->GetStream(), regions->GetPath());
    if (!sink.Write(text.data(), text.size())) {
      throw CVyrToolError(regions->GetPath() + ": cannot write (" + std::strerror(errno) + ")");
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
