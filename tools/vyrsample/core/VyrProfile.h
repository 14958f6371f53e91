// VyrProfile.h: SVyrProfile, the values of an image along a path's samples:
// extracted by a region itself (VyrMeasureProfile) or read by the profile
// layer (VyrMeasurePathProfile in VyrPathProfile.h).
//
//   auto region = VyrMakeRegion(shape, &image, "cells.png");
//   SVyrProfile profile = VyrMeasureProfile(*region, image, true);
//   double v = profile.values[i * profile.channels + c];
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrRxUnidim.h>

#include <string>
#include <vector>

/// The unit a profile's distances are measured in, and what else the
/// calibration it came from says (VyrResolveScale in VyrToolCalibration.h).
struct SVyrProfileScale {
  /// The length unit ("µm", ...); empty for distances in pixels.
  std::string unit;
  /// The size of a pixel along x and y, in `unit`; 1 in pixels.
  double pixelWidth = 1.0;
  double pixelHeight = 1.0;
  /// Where the sizes come from: the file's calibration source
  /// ("ImageJ description", ...) or "options".
  std::string source;
  /// The time between pages, in `timeUnit`, and the distance between slices,
  /// in `unit`; 0 when not known.
  double frameInterval = 0.0;
  std::string timeUnit;
  double sliceSpacing = 0.0;

  bool InUnits() const noexcept { return !unit.empty(); }
};

struct SVyrProfile {
  /// The path's samples, in path order.
  TVyrPhsPointList samples;
  /// Distance along the path in scale's unit: 0 at the first sample, then the
  /// running sum of the straight distances between consecutive samples.
  std::vector<double> distance;
  /// The unit of `distance`: pixels unless a calibration is applied
  /// (VyrApplyScale).
  SVyrProfileScale scale;
  /// The exact values, sample by sample, then row by row, then channel by
  /// channel: values[(i * rows + r) * channels + c].
  std::vector<double> values;
  /// inside[i * rows + r]: 1 where the value saw the image (the sample's
  /// nearest pixel lies inside it; after a reduction across a band, that of
  /// any point of the band), 0 elsewhere.
  std::vector<int> inside;
  int channels = 1;
  /// Values per sample: 1, or the band's width with --reduce none, row r at
  /// offsets[r] across the path.
  int rows = 1;
  std::vector<double> offsets;
  /// True when the profile layer read the values: the plot then leaves gaps
  /// where inside is 0. A region's own extraction reads 0 there, and its plot
  /// shows it.
  bool gaps = false;
  /// The points read on the band's two outer paths, at offsets -(w - 1) / 2
  /// and +(w - 1) / 2; empty for a width of 1.
  TVyrPhsPointList bandFirst;
  TVyrPhsPointList bandLast;
};

/// Samples `region` (bound to `image`) and extracts its values, bilinear or
/// from the nearest pixel. Throws CVyrToolError when the region has no
/// samples or the extraction fails.
SVyrProfile VyrMeasureProfile(CVyrRxUnidim& region, const CVyrImage& image, bool bilinear);

/// Fills profile.distance from profile.samples in profile.scale's unit. For
/// square pixels each distance is the pixel distance times the pixel size,
/// exactly; otherwise each step counts sqrt((dx w)^2 + (dy h)^2).
void VyrMeasureDistances(SVyrProfile& profile);

/// Sets profile.scale to `scale` and measures the distances again.
void VyrApplyScale(SVyrProfile& profile, const SVyrProfileScale& scale);

/// Column names of the channels: "value"; "value", "alpha"; "red", "green",
/// "blue"; "red", "green", "blue", "alpha".
std::vector<std::string> VyrChannelNames(int channels);
