// VyrProfile.h: SVyrProfile, the values of an image along a region's samples.
//
//   auto region = VyrMakeRegion(shape, &image, "cells.png");
//   SVyrProfile profile = VyrMeasureProfile(*region, image, true);
//   double v = profile.values[i * profile.channels + c];
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrRxUnidim.h>

#include <string>
#include <vector>

struct SVyrProfile {
  /// The region's samples, in path order.
  TVyrPhsPointList samples;
  /// Distance along the path: 0 at the first sample, then the running sum of
  /// the straight distances between consecutive samples.
  std::vector<double> distance;
  /// The exact values (extracted into a double image), sample by sample:
  /// values[i * channels + c].
  std::vector<double> values;
  /// 1 where the sample's nearest pixel lies inside the image, 0 where the
  /// sample lies outside (and reads 0).
  std::vector<int> inside;
  int channels = 1;
};

/// Samples `region` (bound to `image`) and extracts its values, bilinear or
/// from the nearest pixel. Throws CVyrToolError when the region has no
/// samples or the extraction fails.
SVyrProfile VyrMeasureProfile(CVyrRxUnidim& region, const CVyrImage& image, bool bilinear);

/// Column names of the channels: "value"; "value", "alpha"; "red", "green",
/// "blue"; "red", "green", "blue", "alpha".
std::vector<std::string> VyrChannelNames(int channels);
