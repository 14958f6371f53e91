// VyrMeasureRequest.h: SVyrMeasureRequest, what `vyrsample measure` asks
// for: every region of a ROI file profiled on every image.
#pragma once

#include "VyrBandRequest.h"
#include "VyrScaleRequest.h"

#include <optional>
#include <string>
#include <vector>

/// vyrsample measure IMAGE... --rois FILE [options]
struct SVyrMeasureRequest {
  std::vector<std::string> images;
  /// The ROI file: .roi, a ROI set (.zip) or GeoJSON.
  std::string rois;
  bool nearest = false;
  SVyrBandRequest band;
  /// --compat imagej: ImageJ's Plot Profile samples, values and distances.
  bool imagej = false;
  std::string format = "csv";
  /// The table's file; "-" for standard output.
  std::string output = "-";
  /// --page N: every region on page N. Otherwise a region with a stack
  /// position on that page, the others on page 0, or with --all-pages on
  /// every page.
  std::optional<int> page;
  bool allPages = false;
  SVyrScaleRequest scale;
  bool stats = false;
  bool statsOnly = false;
  /// --save-roi: the regions measured, written again (.roi, .zip, .geojson).
  std::string saveRoi;
};
