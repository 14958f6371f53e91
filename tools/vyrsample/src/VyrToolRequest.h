// VyrToolRequest.h: what the command line asks of each subcommand, filled by
// CVyrCommandLine and carried out by the commands (VyrCommands.h).
#pragma once

#include "VyrRegionShape.h"

#include <optional>
#include <string>

/// vyrsample line|circle|arc IMAGE COORDS... [options]
struct SVyrProfileRequest {
  std::string image;
  SVyrRegionShape region;
  bool nearest = false;
  std::string format = "csv";
  /// The table's file; "-" for standard output.
  std::string output = "-";
  std::string plot;
  std::string overlay;
  int page = 0;
  bool allPages = false;
  std::string kymograph;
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
