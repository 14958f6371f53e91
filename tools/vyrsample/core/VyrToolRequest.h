// VyrToolRequest.h: what the command line asks of each subcommand, filled by
// CVyrCommandLine and carried out by the commands (VyrCommands.h).
#pragma once

#include "VyrRegionShape.h"

#include <vyr/VyrProfileChoices.h>

#include <optional>
#include <string>
#include <vector>

/// The profile layer's options as the command line gives them; unset ones
/// take the defaults of SVyrProfileOptions (order 0 with --nearest).
using SVyrBandRequest = SVyrProfileChoices;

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
  int page = 0;
  bool allPages = false;
  std::string kymograph;

  /// True when the profile goes through the profile layer (CVyrProfiler):
  /// for a path, an inclusive line, or any of the band's options. Otherwise
  /// the region itself extracts its values, as before those existed.
  bool UsesProfiler() const noexcept { return region.kind == VYR_REGION_PATH || inclusive || band.AnyGiven(); }
};

/// vyrsample inject IMAGE line|circle|arc COORDS... (--values CSV | --value V) -o OUT
struct SVyrInjectRequest {
  std::string image;
  SVyrRegionShape region;
  std::string valuesFile;
  std::optional<double> value;
  std::string output;
  int page = 0;
};

/// vyrsample info IMAGE
struct SVyrInfoRequest {
  std::string image;
};
