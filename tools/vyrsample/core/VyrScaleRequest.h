// VyrScaleRequest.h: SVyrScaleRequest, what a profile command says about the
// unit of its distances: the file's calibration (the default), sizes of its
// own, or pixels.
#pragma once

#include <optional>
#include <string>

/// --pixels, --pixel-size W[,H] with --unit, --frame-interval T with
/// --time-unit; the viewer's pixels=1.
struct SVyrScaleRequest {
  /// Distances in pixels whatever the file says; the file's calibration is
  /// not read.
  bool pixels = false;
  /// The pixel size along x and y in `unit` (both given or neither); the
  /// unit normalised (VyrNormaliseLengthUnit).
  std::optional<double> pixelWidth;
  std::optional<double> pixelHeight;
  std::string unit;
  /// The time between pages in `timeUnit` (normalised; "s" by default).
  std::optional<double> frameInterval;
  std::string timeUnit;
};
