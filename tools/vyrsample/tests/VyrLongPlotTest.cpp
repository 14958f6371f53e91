// End-to-end: a profile of many more samples than the plot has columns is
// drawn thinned, and still shows every peak, every gap and a curve without
// seams.
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// 24,001 samples along row 0, 39 to a plot column: values 100 to 150 from a
// fixed pseudo-random sequence, one sample of 250 and one of 0, and not a
// number from 16,000 to 17,999.
constexpr int kSamples = 24001;
constexpr int kSpike = 7001;
constexpr int kDip = 13001;
constexpr int kGapFirst = 16000;
constexpr int kGapLast = 17999;

std::string WriteLongProfileImage(const CVyrTempDir& dir) {
  CVyrImage image;
  image.Create(kSamples, 1, VYR_PIXEL_F32, 1);
  std::uint32_t state = 12345;
  for (int x = 0; x < kSamples; ++x) {
    state = state * 1664525u + 1013904223u;
    double value = 100.0 + static_cast<double>(state >> 24) * 50.0 / 255.0;
    if (x == kSpike) {
      value = 250.0;
    } else if (x == kDip) {
      value = 0.0;
    } else if (x >= kGapFirst && x <= kGapLast) {
      value = std::numeric_limits<double>::quiet_NaN();
    }
    image.SetValue(x, 0, value);
  }
  const std::string path = dir.File("long.tif");
  CVyrImageFile file;
  EXPECT_TRUE(file.Write(path, {image})) << file.GetError();
  return path;
}

// The plot area runs from x = 76 to 696, the distance from 0 to its length.
double PlotColumn(int sample) { return 76.0 + sample * 620.0 / (kSamples - 1); }

// How blue a pixel is: 147 in the curve's colour, 0 in white or grey.
int Blueness(const CVyrImage& plot, int x, int y) {
  return static_cast<int>(plot.GetValue(x, y, 2) - plot.GetValue(x, y, 0));
}

// The topmost and lowest pixel of a column that is mostly of the curve's
// colour; -1 for none.
struct SInk {
  int top = -1;
  int bottom = -1;
};

SInk ColumnInk(const CVyrImage& plot, int x) {
  SInk ink;
  for (int y = 0; y < plot.GetHeight(); ++y) {
    if (Blueness(plot, x, y) > 100) {
      ink.top = ink.top < 0 ? y : ink.top;
      ink.bottom = y;
    }
  }
  return ink;
}

TEST(VyrSampleLongPlot, KeepsEveryPeakAndGapWithoutSeams) {
  const CVyrTempDir out;
  const std::string image = WriteLongProfileImage(out);
  const std::vector<std::string> line = {
      "line", image, "0", "0", std::to_string(kSamples - 1), "0", "--nearest", "-o", out.File("t.csv")};
  std::vector<std::string> args = line;
  args.insert(args.end(), {"--plot", out.File("p.png")});
  const SVyrToolRun run = VyrRunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const CVyrImage plot = VyrReadPages(out.File("p.png")).at(0);

  std::vector<SInk> columns;
  for (int x = 0; x < plot.GetWidth(); ++x) {
    columns.push_back(ColumnInk(plot, x));
  }
  // The spike is the highest ink, the dip the lowest, each within a column
  // of its place, and the spike stands out by more than twice the noise
  // band beside it.
  int highest = -1;
  int lowest = -1;
  for (int x = 0; x < plot.GetWidth(); ++x) {
    const SInk& ink = columns[static_cast<std::size_t>(x)];
    if (ink.top >= 0 && (highest < 0 || ink.top < columns[static_cast<std::size_t>(highest)].top)) {
      highest = x;
    }
    if (ink.top >= 0 && (lowest < 0 || ink.bottom > columns[static_cast<std::size_t>(lowest)].bottom)) {
      lowest = x;
    }
  }
  EXPECT_NEAR(highest, PlotColumn(kSpike), 1.5);
  EXPECT_NEAR(lowest, PlotColumn(kDip), 1.5);
  const SInk& spike = columns[static_cast<std::size_t>(highest)];
  const SInk& beside = columns[static_cast<std::size_t>(highest + 10)];
  EXPECT_GT(beside.top - spike.top, 2 * (beside.bottom - beside.top));

  // Every column of the curve has ink, and only the gap has none; between a
  // column's top and bottom edge the curve is solid: a seam between
  // thinned columns leaves light pixels there (1.6 % of them when whole
  // columns are thinned, 0.14 % unthinned).
  const int first = static_cast<int>(std::ceil(PlotColumn(0)));
  const int last = static_cast<int>(std::floor(PlotColumn(kSamples - 1)));
  int inner = 0;
  int light = 0;
  for (int x = first; x <= last; ++x) {
    const SInk& ink = columns[static_cast<std::size_t>(x)];
    const bool inGap = x > PlotColumn(kGapFirst - 1) + 1.5 && x < PlotColumn(kGapLast + 1) - 1.5;
    const bool nearGap = !inGap && x > PlotColumn(kGapFirst - 1) - 1.5 && x < PlotColumn(kGapLast + 1) + 1.5;
    if (inGap) {
      EXPECT_EQ(ink.top, -1) << "column " << x;
    } else if (!nearGap) {
      ASSERT_GE(ink.top, 0) << "column " << x;
      for (int y = ink.top + 2; y <= ink.bottom - 2; ++y) {
        ++inner;
        light += Blueness(plot, x, y) < 130 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(inner, 20000);
  EXPECT_LT(light * 100, inner);

  // The path holds a few points a half column, not one a sample (the
  // glyphs' outlines count too).
  args = line;
  args.insert(args.end(), {"--plot", out.File("p.svg")});
  ASSERT_EQ(VyrRunTool(args).exitCode, 0);
  const std::string svg = VyrReadBytes(out.File("p.svg"));
  std::size_t points = 0;
  for (std::size_t at = svg.find(" L "); at != std::string::npos; at = svg.find(" L ", at + 1)) {
    ++points;
  }
  EXPECT_GT(points, 1240u);
  EXPECT_LT(points, static_cast<std::size_t>(kSamples / 4));
}

} // namespace
