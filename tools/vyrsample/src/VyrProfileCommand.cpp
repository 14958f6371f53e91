/*
 * Runs the profile command from request to finished files. The selected page is measured once, and
 * that single profile feeds the table, plot, overlay and kymograph. Each result goes into an
 * output opened beforehand, and a throw at any step before CommitAll leaves the set uncommitted.
 * Table text for standard output is held back until the files are in place.
 */
#include "VyrCommands.h"

#include "VyrImageLoading.h"
#include "VyrKymograph.h"
#include "VyrOutputSet.h"
#include "VyrOverlay.h"
#include "VyrPlot.h"
#include "VyrProfile.h"
#include "VyrRegionFactory.h"
#include "VyrTableFormat.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>

#include <cstdio>

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The page number appears only for a stack, so "/data/cells.tif" with one page is titled by
// "cells.tif" and the region alone.
std::string PlotTitle(const SVyrProfileRequest& request, std::size_t pages) {
  std::string title = BaseName(request.image) + " \u2014 " + VyrDescribeRegion(request.region);
  if (pages > 1) {
    title += ", page " + std::to_string(request.page);
  }
  return request.nearest ? title + " (nearest pixel)" : title;
}

void WriteText(const std::string& text, std::FILE* stream, const std::string& name) {
  // The stream is buffered, so a full disk may show only when it is flushed; fwrite alone could
  // report success.
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    throw CVyrToolError(name + ": cannot write");
  }
}

} // namespace

int VyrRunProfile(const SVyrProfileRequest& request) {
  // Every output is opened first: a missing folder is reported before any
  // work, and nothing is committed unless everything was written.
  CVyrOutputSet outputs;
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* plot = request.plot.empty() ? nullptr : outputs.Open(request.plot);
  CVyrOutputFile* overlay = request.overlay.empty() ? nullptr : outputs.Open(request.overlay);
  CVyrOutputFile* kymograph = request.kymograph.empty() ? nullptr : outputs.Open(request.kymograph);

  std::vector<CVyrImage> pages = VyrLoadPages(request.image);
  CVyrImage& page = VyrSelectPage(pages, request.page, request.image);
  // The region is given the address of an element of `pages`, so the vector must not be resized
  // while the region is in use.
  const auto region = VyrMakeRegion(request.region, &page, request.image);
  const bool bilinear = !request.nearest;
  const SVyrProfile profile = VyrMeasureProfile(*region, page, bilinear);

  // Any format other than "json" gives CSV.
  const std::string text = request.format == "json" ? VyrFormatJson(profile, request) : VyrFormatCsv(profile);
  if (table != nullptr) {
    WriteText(text, table->GetStream(), table->GetPath());
  }
  if (plot != nullptr) {
    VyrWritePlot(profile, PlotTitle(request, pages.size()), plot);
  }
  if (overlay != nullptr) {
    VyrWriteOverlay(page, profile.samples, request.region, overlay);
  }
  if (kymograph != nullptr) {
    // The samples already measured are passed on, so the kymograph's columns match the table's
    // rows.
    const CVyrImage rows = VyrMakeKymograph(request.region, profile.samples, pages, bilinear);
    CVyrImageFile file;
    if (!file.Write(kymograph, {rows})) {
      throw CVyrToolError(file.GetError());
    }
  }
  outputs.CommitAll();
  // Printed text cannot be taken back, so it comes last: a failed commit prints no table. If this
  // write fails, though, the files stay committed.
  if (table == nullptr) {
    WriteText(text, stdout, "standard output");
  }
  return 0;
}
