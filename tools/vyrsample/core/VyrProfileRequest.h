// VyrProfileRequest.h: SVyrProfileRequest, what a profile command asks for:
// filled by the command line (CVyrCommandLine) or the viewer's query
// (VyrReadViewQuery), carried out by the core's profile, plot, overlay and
// kymograph makers.
#pragma once

#include "VyrBandRequest.h"
#include "VyrDisplay.h"
#include "VyrRegionShape.h"
#include "VyrScaleRequest.h"

#include <optional>
#include <string>
#include <vector>

/// vyrsample line|circle|arc|path IMAGE COORDS... [options]
struct SVyrProfileRequest {
  std::string image;
  /// A line, circle or arc of integer points, or VYR_REGION_PATH.
  SVyrRegionShape region;
  /// The points in doubles, x and y of each: a path's vertices, or the end
  /// points of a line sampled inclusively. Empty for the regions.
  std::vector<double> vertices;
  /// line --spacing inclusive: the line through `vertices`, both ends
  /// included.
  bool inclusive = false;
  /// path --spline: the smooth curve through `vertices`, its own normals.
  bool spline = false;
  /// path --join round: the polyline's band bends through each vertex (a
  /// fan of normals) instead of taking each segment's own normal.
  bool roundJoin = false;
  bool nearest = false;
  SVyrBandRequest band;
  /// Threads that profile the pages of --all-pages.
  int workers = 1;
  std::string format = "csv";
  /// The table's file; "-" for standard output.
  std::string output = "-";
  std::string plot;
  std::string overlay;
  /// --overlay-scale: picture pixels per image pixel; empty for the default
  /// fit (VyrOverlay.h).
  std::optional<double> overlayScale;
  /// --stretch: how the overlay shows 16-bit and float pages.
  EVyrStretch stretch = VYR_STRETCH_AUTO;
  int page = 0;
  bool allPages = false;
  std::string kymograph;
  /// The unit of the distances (VyrResolveScale).
  SVyrScaleRequest scale;
  /// --stats: the table is followed by the profile's statistics;
  /// --stats-only: the statistics alone.
  bool stats = false;
  bool statsOnly = false;
  /// A plane of a hyperstack: --channel, --slice, --frame, from 0; -1 where
  /// not given (0 when another of them is).
  int channel = -1;
  int slice = -1;
  int frame = -1;
  /// The kymograph's rows along time or z at the plane's other coordinates.
  bool allFrames = false;
  bool allSlices = false;
  /// --pages A:B[:STEP] as given; empty without.
  std::string pages;
  /// --track FILE: the key frames of a region that moves through the stack
  /// (VyrTrack.h), for --all-pages; empty without one.
  std::string track;
  /// --track-regions FILE.csv: each page's region of the track, written as
  /// the track file is (one row per page).
  std::string trackRegions;
  /// --compat imagej: ImageJ's Plot Profile samples, values and distances
  /// (VyrImageJProfile.h), for a line or a path.
  bool imagej = false;
  /// --save-roi: the region written to a ROI file (.roi, .zip, .geojson).
  std::string saveRoi;

  /// True when the profile goes through the profile layer (CVyrProfiler):
  /// for a path, an inclusive line, or any of the band's options. Otherwise
  /// the region itself extracts its values, as before those existed.
  bool UsesProfiler() const noexcept {
    return region.kind == VYR_REGION_PATH || inclusive || imagej || band.AnyGiven();
  }
};
