// VyrViewKymograph.h: the viewer's kymograph: the region's profile over every
// page of the stack, made by the command line's own kymograph writer (the
// TIFF with its calibration), and a picture of it to show.
//
//   const SVyrViewKymograph kymo = VyrMakeViewKymograph(request);
//   res.set_content(kymo.png, "image/png");   // later: kymo.tiff
#pragma once

#include "VyrProfileRequest.h"

#include <string>

struct SVyrViewKymograph {
  /// The TIFF, as `vyrsample ... --all-pages --kymograph FILE` writes it.
  std::string tiff;
  /// Its first image (one row per page), stretched as the picture is.
  std::string png;
  /// A file name from the image and the region: "cells-kymograph-line-1-2-30-40.tif".
  std::string fileName;
};

/// Runs `request` with --all-pages and --kymograph into a folder of its own
/// (removed after), and reads the kymograph back. Throws CVyrToolError as
/// the command line would (a bound exceeded, a page that cannot be read).
SVyrViewKymograph VyrMakeViewKymograph(const SVyrProfileRequest& request);
