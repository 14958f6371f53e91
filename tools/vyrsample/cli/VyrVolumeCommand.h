// VyrVolumeCommand.h: `vyrsample volume STACK X0 Y0 Z0 X1 Y1 Z1`, a line
// profile through the pages of a z-stack (page k at z = k), with a square
// cross-section, the orders and border modes of the profile layer, and the
// usual table (CSV or JSON) and plot.
#pragma once

#include <CLI/CLI.hpp>

#include <array>
#include <string>

struct SVyrVolumeRequest {
  std::string image;
  /// x0, y0, z0, x1, y1, z1, as given.
  std::array<double, 6> ends{};
  int width = 1;
  std::string reduce = "mean";
  int order = 1;
  std::string mode = "constant";
  double cval = 0.0;
  /// dz, dy, dx: the voxel's size.
  std::vector<double> voxelSize{1.0, 1.0, 1.0};
  std::string output = "-";
  std::string format;
  std::string plot;
};

/// Adds the subcommand "volume" to `app`, its arguments stored in
/// `*request`; returns it.
CLI::App* VyrAddVolumeCommand(CLI::App& app, SVyrVolumeRequest* request);

/// Profiles the stack; throws CVyrToolError for a file, stack or line it
/// cannot profile, with nothing written.
int VyrRunVolume(const SVyrVolumeRequest& request);
