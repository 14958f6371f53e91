// The tick rule of the plot's axes, which the viewer's page draws too (the
// server sends it the plot's axes with each profile).
#include "VyrAxisScale.h"
#include "VyrPlot.h"
#include "VyrViewJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct STickCase {
  double low, high;
  int count;
  bool extend;
  double step, axisLow, axisHigh;
  std::vector<std::string> labels;
};

// The step is 1, 2 or 5 times a power of ten, whichever is nearest to the
// span over the count: 2 up to a raw step of 3, 5 up to 7 (a page that
// rounded 3.2 down to 2, or 7.2 down to 5, drew other ticks than the plot).
const STickCase kTickCases[] = {
    {0.0, 100.0, 8, false, 10.0, 0.0, 100.0, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
    {3.2, 97.5, 6, true, 20.0, 0.0, 100.0, {"0", "20", "40", "60", "80", "100"}},
    {0.0, 19.2, 6, true, 5.0, 0.0, 20.0, {"0", "5", "10", "15", "20"}},
    {0.0, 43.2, 6, true, 10.0, 0.0, 50.0, {"0", "10", "20", "30", "40", "50"}},
    {-3.7, 12.1, 6, true, 2.0, -4.0, 14.0, {"-4", "-2", "0", "2", "4", "6", "8", "10", "12", "14"}},
    {0.0, 1.0, 8, false, 0.1, 0.0, 1.0, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
    // The ends are ticks, each a whole number of steps (6 * 0.05, not 0.3).
    {0.03, 0.26, 6, true, 0.05, 0.0, 6 * 0.05, {"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"}},
    // Without extending, the axis ends where the data does, between ticks.
    {0.5, 9.5, 4, false, 2.0, 0.5, 9.5, {"2", "4", "6", "8"}},
    {1e8, 5e8, 4, true, 1e8, 1e8, 5e8, {"1e+08", "2e+08", "3e+08", "4e+08", "5e+08"}},
};

TEST(VyrAxisScaleTest, StepsEndsAndLabels) {
  for (const STickCase& c : kTickCases) {
    const SVyrAxisScale scale = VyrMakeAxisScale(c.low, c.high, c.count, c.extend);
    const std::string name = std::to_string(c.low) + ".." + std::to_string(c.high);
    EXPECT_EQ(scale.step, c.step) << name;
    EXPECT_EQ(scale.low, c.axisLow) << name;
    EXPECT_EQ(scale.high, c.axisHigh) << name;
    std::vector<std::string> labels;
    for (const double t : scale.ticks) {
      labels.push_back(VyrTickLabel(scale, t));
    }
    EXPECT_EQ(labels, c.labels) << name;
  }
}

TEST(VyrAxisScaleTest, ATickAHairBelowZeroReadsZero) {
  const SVyrAxisScale scale = VyrMakeAxisScale(-0.3, 0.3, 6, true);
  EXPECT_EQ(VyrTickLabel(scale, -1e-17), "0.0");
  EXPECT_EQ(VyrTickLabel(scale, -0.1), "-0.1");
}

// A profile of two channels over 19.2 pixels, values 3.2 to 97.5, one of
// them in a gap that the axis leaves out.
SVyrProfile GapProfile() {
  SVyrProfile profile;
  profile.channels = 2;
  profile.gaps = true;
  profile.samples.Add({0.0, 0.0});
  profile.samples.Add({19.2, 0.0});
  profile.samples.Add({19.2, 0.0});
  profile.distance = {0.0, 19.2, 19.2};
  profile.values = {3.2, 50.0, 97.5, 10.0, 1000.0, -1000.0};
  profile.inside = {1, 1, 0};
  return profile;
}

TEST(VyrAxisScaleTest, ThePageIsSentThePlotsAxes) {
  const SVyrPlotAxes axes = VyrPlotAxesOf(GapProfile());
  EXPECT_EQ(axes.distance.step, 2.0);
  EXPECT_EQ(axes.distance.high, 19.2);
  EXPECT_EQ(axes.value.low, 0.0);
  EXPECT_EQ(axes.value.high, 100.0);

  SVyrProfileRequest request;
  request.image = "a.png";
  request.region = {VYR_REGION_LINE, {0, 0, 19, 0}};
  const std::string json = VyrViewProfileJson(GapProfile(), request);
  EXPECT_NE(
      json.find("\"axes\": {\"distance\": {\"low\": 0, \"high\": 19.2, \"ticks\": [0, 2, 4, 6, 8, 10, 12, 14, 16, "
                "18], \"labels\": [\"0\", \"2\", \"4\", \"6\", \"8\", \"10\", \"12\", \"14\", \"16\", \"18\"], "
                "\"label\": \"distance along the path (pixels)\"}, "
                "\"value\": {\"low\": 0, \"high\": 100, \"ticks\": [0, 20, 40, 60, 80, 100], \"labels\": "
                "[\"0\", \"20\", \"40\", \"60\", \"80\", \"100\"], \"label\": \"value\"}}"),
      std::string::npos)
      << json;
  EXPECT_EQ(json.rfind("{\"command\": \"vyrsample line a.png 0 0 19 0\",\n", 0), 0u) << json;
  // The statistics go with the profile, not into its command.
  EXPECT_NE(json.find("\"stats\": {\"length\": 19.2, "), std::string::npos) << json;

  // In a calibration: the axis in its unit, its ticks over the calibrated
  // length.
  SVyrProfile scaled = GapProfile();
  SVyrProfileScale um;
  um.unit = "\u00b5m";
  um.pixelWidth = um.pixelHeight = 0.5;
  VyrApplyScale(scaled, um);
  const std::string calibrated = VyrViewProfileJson(scaled, request);
  EXPECT_NE(calibrated.find("\"high\": 9.6, \"ticks\": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], "), std::string::npos)
      << calibrated;
  EXPECT_NE(calibrated.find("\"label\": \"distance along the path (\u00b5m)\"}"), std::string::npos) << calibrated;
}

} // namespace
