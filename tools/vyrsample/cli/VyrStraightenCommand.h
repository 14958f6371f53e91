// VyrStraightenCommand.h: `vyrsample straighten IMAGE X0 Y0 X1 Y1 ... --width
// W -o OUT.tif`, the band along a polyline or spline laid out as an image:
// W rows, one column a sample.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

/// What straighten is asked for, as the command line gives it.
struct SVyrStraightenRequest {
  std::string image;
  /// X0 Y0 X1 Y1 ... as given.
  std::vector<std::string> coords;
  int width = 0;
  bool spline = false;
  /// "" or "imagej".
  std::string compat;
  bool allPages = false;
  int page = 0;
  std::string output;
  /// "float32" (default), "float64" or "same" (the image's pixel type).
  std::string type = "float32";
  /// The profile layer's reading; empty for the defaults (order 1, constant 0).
  std::string order, mode, cval;
};

/// Adds the subcommand "straighten" to `app`, its arguments into `*request`;
/// returns it.
CLI::App* VyrAddStraightenCommand(CLI::App& app, SVyrStraightenRequest* request);

/// Writes the straightened band; returns the exit code, throws
/// CVyrToolError (exit 1 for bad input, 2 for a bad command line).
int VyrRunStraighten(const SVyrStraightenRequest& request);
