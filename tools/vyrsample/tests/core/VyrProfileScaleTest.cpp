// Distances in a calibration's unit, the scale a profile command resolves,
// and the statistics of a profile with their tables.
#include "VyrMemorySink.h"
#include "VyrProfile.h"
#include "VyrProfileOutputs.h"
#include "VyrProfileStats.h"
#include "VyrTableFormat.h"
#include "VyrToolCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SVyrProfileScale Scale(double w, double h, const std::string& unit = "\u00b5m") {
  SVyrProfileScale scale;
  scale.unit = unit;
  scale.pixelWidth = w;
  scale.pixelHeight = h;
  scale.source = "options";
  return scale;
}

SVyrProfile Along(const std::vector<TVyrPhsPoint>& points) {
  SVyrProfile profile;
  for (const TVyrPhsPoint& p : points) {
    profile.samples.Add(p);
  }
  VyrMeasureDistances(profile);
  return profile;
}

TEST(VyrProfileScaleTest, SquarePixelsScaleThePixelDistanceExactly) {
  // Steps whose lengths are no binary fractions: a per-step product or a sum
  // of scaled steps would round differently from the scaled sum.
  const SVyrProfile pixels = Along({{0.0, 0.0}, {0.1, 0.3}, {0.7, 0.2}, {2.3, 5.9}, {9.1, 1.7}});
  for (const double size : {0.25, 0.1, 0.3, 1.0 / 3.0, 17.0}) {
    SVyrProfile profile = pixels;
    VyrApplyScale(profile, Scale(size, size));
    ASSERT_EQ(profile.distance.size(), pixels.distance.size());
    for (std::size_t i = 0; i < pixels.distance.size(); ++i) {
      EXPECT_EQ(profile.distance[i], pixels.distance[i] * size) << size << " at " << i;
    }
    // And back to pixels: the distances as they were.
    VyrApplyScale(profile, SVyrProfileScale());
    EXPECT_EQ(profile.distance, pixels.distance);
  }
}

TEST(VyrProfileScaleTest, AnisotropicStepsAreMeasuredEachInBothSizes) {
  // Pixels 1 wide and 2 high: a step of (3, 2) pixels is (3, 4) long, 5; a
  // step straight down, 2; one back along x, 3.
  SVyrProfile profile = Along({{1.0, 1.0}, {4.0, 3.0}, {4.0, 4.0}, {1.0, 4.0}});
  VyrApplyScale(profile, Scale(1.0, 2.0));
  EXPECT_EQ(profile.distance, (std::vector<double>{0.0, 5.0, 7.0, 10.0}));
  // 0.5 x 0.25: (1.5, 0.5), then 0.25, then 1.5.
  VyrApplyScale(profile, Scale(0.5, 0.25));
  const double first = std::sqrt(2.5);
  EXPECT_EQ(profile.distance, (std::vector<double>{0.0, first, first + 0.25, first + 0.25 + 1.5}));
}

SVyrCalibration File(double w, double h, const std::string& unit, const std::string& yUnit = "") {
  SVyrCalibration file;
  file.pixel_width = w;
  file.pixel_height = h;
  file.unit = unit;
  file.y_unit = yUnit;
  file.source = VYR_CALIBRATION_IMAGEJ;
  return file;
}

TEST(VyrProfileScaleTest, TheFilesCalibrationUnlessTheOptionsSayOtherwise) {
  SVyrCalibration timed = File(0.25, 0.5, "\u00b5m");
  timed.frame_interval = 0.75;
  timed.time_unit = "s";
  timed.slice_spacing = 2.0;
  SVyrCalibration onlyTime;
  onlyTime.frame_interval = 3.0;
  onlyTime.time_unit = "min";
  onlyTime.source = VYR_CALIBRATION_IMAGEJ;
  SVyrScaleRequest pixels;
  pixels.pixels = true;
  SVyrScaleRequest size;
  size.pixelWidth = 2.0;
  size.pixelHeight = 3.0;
  size.unit = "nm";
  SVyrScaleRequest sameUnit = size;
  sameUnit.unit = "\u00b5m";
  SVyrScaleRequest interval;
  interval.frameInterval = 5.0;
  const struct {
    const char* name;
    SVyrScaleRequest request;
    SVyrCalibration file;
    std::string unit; // empty: pixels
    double w, h;
    std::string source;
    double frameInterval;
    std::string timeUnit;
    double sliceSpacing;
  } cases[] = {
      {"the file's", {}, timed, "\u00b5m", 0.25, 0.5, "ImageJ description", 0.75, "s", 2.0},
      {"none", {}, SVyrCalibration(), "", 1, 1, "", 0, "", 0},
      {"--pixels", pixels, timed, "", 1, 1, "", 0, "", 0},
      // A kymograph read back: x in µm, y in seconds; no distance in both.
      {"x and y of two kinds", {}, File(0.25, 0.5, "\u00b5m", "s"), "", 1, 1, "", 0, "", 0},
      {"a frame interval alone", {}, onlyTime, "", 1, 1, "", 0, "", 0},
      // The options' size; the file's spacing only in the same unit.
      {"--pixel-size in another unit", size, timed, "nm", 2, 3, "options", 0.75, "s", 0},
      {"--pixel-size in the file's unit", sameUnit, timed, "\u00b5m", 2, 3, "options", 0.75, "s", 2.0},
      {"--pixel-size without a file's", size, SVyrCalibration(), "nm", 2, 3, "options", 0, "", 0},
      {"--frame-interval, in seconds", interval, timed, "\u00b5m", 0.25, 0.5, "ImageJ description", 5, "s", 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SVyrProfileScale scale = VyrResolveScale(c.request, c.file);
    EXPECT_EQ(scale.unit, c.unit);
    EXPECT_EQ(scale.pixelWidth, c.w);
    EXPECT_EQ(scale.pixelHeight, c.h);
    EXPECT_EQ(scale.source, c.source);
    EXPECT_EQ(scale.frameInterval, c.frameInterval);
    EXPECT_EQ(scale.timeUnit, c.timeUnit);
    EXPECT_EQ(scale.sliceSpacing, c.sliceSpacing);
    // The kymograph inherits exactly what the distances are measured in.
    const SVyrCalibration back = VyrCalibrationOf(scale);
    EXPECT_EQ(back.IsEmpty(), c.unit.empty());
    EXPECT_EQ(back.IsSpatial(), !c.unit.empty());
  }
}

// Five samples 0.5 apart, two channels, two rows of a band kept whole; the
// profile layer's gaps where a row saw no pixel.
SVyrProfile Band() {
  SVyrProfile profile;
  profile.channels = 2;
  profile.rows = 2;
  profile.offsets = {-0.5, 0.5};
  profile.gaps = true;
  profile.distance = {0.0, 0.5, 1.0, 1.5, 2.0};
  for (int i = 0; i < 5; ++i) {
    profile.samples.Add({i * 0.5, 0.0});
  }
  // Channel 0, row 0: 1 2 3 4 5; row 1: 5 outside, then 9 (the maximum, last
  // sample), NaN, 9 (a tie, not taken), 1. Channel 1: 7 everywhere but NaN.
  const double c0[5][2] = {{1, 5}, {2, 9}, {3, kNaN}, {4, 9}, {5, 1}};
  const int inside[5][2] = {{1, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
  for (int i = 0; i < 5; ++i) {
    for (int r = 0; r < 2; ++r) {
      profile.values.push_back(c0[i][r]);
      profile.values.push_back(kNaN);
      profile.inside.push_back(inside[i][r]);
    }
  }
  profile.values[1] = 7.0; // channel 1: one value
  return profile;
}

TEST(VyrProfileStatsTest, CountsTheValuesThatSawTheImage) {
  const SVyrProfileStats stats = VyrProfileStatistics(Band());
  EXPECT_EQ(stats.length, 2.0);
  // Channel 0: 1 2 3 4 5 9 9 1, the 5 outside and the NaN left out.
  EXPECT_EQ(stats.count, (std::vector<std::size_t>{8, 1}));
  EXPECT_EQ(stats.mean[0], 34.0 / 8.0);
  const double squares = 3.25 * 3.25 * 2 + 2.25 * 2.25 + 1.25 * 1.25 + 0.25 * 0.25 + 0.75 * 0.75 + 4.75 * 4.75 * 2;
  EXPECT_EQ(stats.sd[0], std::sqrt(squares / 7.0));
  EXPECT_EQ(stats.min[0], 1.0);
  EXPECT_EQ(stats.max[0], 9.0);
  EXPECT_EQ(stats.maxAt[0], 0.5); // the first of the two nines
  // One value: its mean and extremes, no deviation.
  EXPECT_EQ(stats.mean[1], 7.0);
  EXPECT_TRUE(std::isnan(stats.sd[1]));
  EXPECT_EQ(stats.maxAt[1], 0.0);

  // A region's own extraction counts every sample, 0 outside included.
  SVyrProfile own = Band();
  own.gaps = false;
  EXPECT_EQ(VyrProfileStatistics(own).count[0], 9u);
  // No value at all: NaN, never a crash.
  SVyrProfile none = Band();
  none.values.assign(none.values.size(), kNaN);
  const SVyrProfileStats empty = VyrProfileStatistics(none);
  EXPECT_EQ(empty.count, (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(std::isnan(empty.mean[0]) && std::isnan(empty.min[0]) && std::isnan(empty.maxAt[0]));
}

// Two samples 5 pixels apart, the second outside, read as 0.25 µm pixels.
SVyrProfile Calibrated() {
  SVyrProfile profile;
  profile.samples.Add({1.0, 2.0});
  profile.samples.Add({4.0, 6.0});
  profile.values = {3.0, 1.0};
  profile.inside = {1, 0};
  SVyrProfileScale scale = Scale(0.25, 0.25);
  scale.source = "ImageJ description";
  scale.frameInterval = 0.5;
  scale.timeUnit = "s";
  VyrApplyScale(profile, scale);
  return profile;
}

std::string Table(const SVyrProfile& profile, const SVyrProfileRequest& request,
                  const std::vector<SVyrPageStats>& pages = {}) {
  CVyrMemorySink sink("t");
  VyrWriteTable(profile, request, sink, pages);
  return sink.TakeBytes();
}

TEST(VyrProfileStatsTest, TablesInTheUnit) {
  SVyrProfileRequest request;
  request.image = "a.tif";
  request.region = {VYR_REGION_LINE, {1, 2, 4, 6}};
  request.stats = true;
  const std::string profileCsv = "index,distance,x,y,value,inside\n0,0,1,2,3,1\n1,1.25,4,6,1,0\n";
  const std::string statsCsv = "page,unit,length,count,mean,sd,min,max,max_at\n"
                               "0,\u00b5m,1.25,2,2,1.4142135623730951,1,3,0\n";
  EXPECT_EQ(Table(Calibrated(), request), profileCsv + "\n" + statsCsv);
  request.stats = false;
  request.statsOnly = true;
  EXPECT_EQ(Table(Calibrated(), request), statsCsv);
  // Several channels: a column per statistic and channel; in pixels.
  SVyrProfile rgb;
  rgb.channels = 3;
  rgb.samples.Add({0.0, 0.0});
  rgb.values = {1.0, 2.0, 3.0};
  rgb.inside = {1};
  VyrMeasureDistances(rgb);
  EXPECT_EQ(Table(rgb, request), "page,unit,length,count_red,count_green,count_blue,mean_red,mean_green,mean_blue,"
                                 "sd_red,sd_green,sd_blue,min_red,min_green,min_blue,max_red,max_green,max_blue,"
                                 "max_at_red,max_at_green,max_at_blue\n"
                                 "0,pixel,0,1,1,1,1,2,3,nan,nan,nan,1,2,3,1,2,3,0,0,0\n");

  // JSON: the calibration named, the statistics before the samples; per page
  // with a run over the stack, "stats" that of the page in the table.
  request.format = "json";
  request.statsOnly = false;
  request.stats = true;
  request.page = 1;
  SVyrProfileStats other = VyrProfileStatistics(Calibrated());
  other.mean = {-1.5};
  const std::vector<SVyrPageStats> pages = {{0, other}, {1, VyrProfileStatistics(Calibrated())}};
  const std::string stats = "{\"length\": 1.25, \"count\": [2], \"mean\": [2], \"sd\": [1.4142135623730951], "
                            "\"min\": [1], \"max\": [3], \"max_at\": [0]}";
  EXPECT_EQ(Table(Calibrated(), request, pages),
            "{\n  \"image\": \"a.tif\",\n  \"page\": 1,\n"
            "  \"region\": {\"kind\": \"line\", \"points\": [[1, 2], [4, 6]]},\n"
            "  \"interpolation\": \"bilinear\",\n"
            "  \"calibration\": {\"unit\": \"\u00b5m\", \"pixel_width\": 0.25, \"pixel_height\": 0.25, "
            "\"source\": \"ImageJ description\", \"frame_interval\": 0.5, \"time_unit\": \"s\"},\n"
            "  \"channels\": [\"value\"],\n  \"stats\": " +
                stats +
                ",\n  \"page_stats\": [\n"
                "    {\"page\": 0, \"length\": 1.25, \"count\": [2], \"mean\": [-1.5], \"sd\": [1.4142135623730951], "
                "\"min\": [1], \"max\": [3], \"max_at\": [0]},\n"
                "    {\"page\": 1, " +
                stats.substr(1) +
                "\n  ],\n  \"samples\": [\n"
                "    {\"index\": 0, \"distance\": 0, \"x\": 1, \"y\": 2, \"values\": [3], \"inside\": true},\n"
                "    {\"index\": 1, \"distance\": 1.25, \"x\": 4, \"y\": 6, \"values\": [1], \"inside\": false}\n"
                "  ]\n}\n");
  request.stats = false;
  request.statsOnly = true;
  const std::string only = Table(Calibrated(), request);
  EXPECT_EQ(only.find("\"samples\""), std::string::npos) << only;
  EXPECT_EQ(only.substr(only.size() - 3 - stats.size()), stats + "\n}\n");
}

} // namespace
