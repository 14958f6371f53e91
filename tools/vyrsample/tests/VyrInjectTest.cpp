// End-to-end: values written along a region come back when the region is
// extracted again, and nothing off the path changes.
#include "VyrCsvTable.h"
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The pixels the samples of `table` fall on, each with the last value written
// there (a later sample wins).
std::map<std::pair<int, int>, double> PathPixels(const SVyrCsvTable& table) {
  std::map<std::pair<int, int>, double> pixels;
  const std::vector<double> xs = table.Column("x");
  const std::vector<double> ys = table.Column("y");
  const std::vector<double> values = table.Column("value");
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Halves round up, also below zero: 2.5 gives 3 and -0.5 gives 0, where std::round would give
    // -1. Assigning through operator[] replaces an earlier value, which is what lets the later
    // sample win.
    pixels[{static_cast<int>(std::floor(xs[i] + 0.5)), static_cast<int>(std::floor(ys[i] + 0.5))}] = values[i];
  }
  return pixels;
}

TEST(VyrSampleInject, ExtractedValuesComeBackAndTheRestIsUntouched) {
  CVyrTempDir out;
  const std::vector<std::vector<std::string>> regions = {
      {"line", "5", "5", "50", "40"}, {"circle", "30", "24", "30", "4"}, {"arc", "2", "40", "30", "3", "62", "44"}};
  for (const std::vector<std::string>& region : regions) {
    SCOPED_TRACE(region[0]);
    // Values from one image, written along the same region into another.
    std::vector<std::string> extract = {region[0], VyrFixture("other.png")};
    // The image path goes between the subcommand and its coordinates, so region[0] is already in
    // place and only the rest is appended. The inject command below takes the region whole, after
    // its image.
    extract.insert(extract.end(), region.begin() + 1, region.end());
    // Nearest reads return single pixel values; interpolated ones could carry fractions, which the
    // 8-bit result could not hold exactly. The output path must stay the last argument, because
    // the second extraction replaces extract.back().
    extract.insert(extract.end(), {"--nearest", "-o", out.File("values.csv")});
    ASSERT_EQ(VyrRunTool(extract).exitCode, 0);
    std::vector<std::string> inject = {"inject", VyrFixture("gray.png")};
    inject.insert(inject.end(), region.begin(), region.end());
    inject.insert(inject.end(), {"--values", out.File("values.csv"), "-o", out.File("injected.png")});
    const SVyrToolRun run = VyrRunTool(inject);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With -o the result goes to the file, so joining both streams checks in one step that neither
    // printed anything.
    EXPECT_EQ(run.out + run.err, "");

    const SVyrCsvTable values = VyrParseCsv(VyrReadBytes(out.File("values.csv")));
    const std::map<std::pair<int, int>, double> path = PathPixels(values);
    const CVyrImage before = VyrReadPages(VyrFixture("gray.png")).at(0);
    const CVyrImage after = VyrReadPages(out.File("injected.png")).at(0);
    ASSERT_EQ(after.GetPixelType(), VYR_PIXEL_U8);
    for (int y = 0; y < before.GetHeight(); ++y) {
      for (int x = 0; x < before.GetWidth(); ++x) {
        // A pixel on the path must hold the last value sampled there, and any other pixel must
        // still equal the source image.
        const auto on = path.find({x, y});
        EXPECT_EQ(after.GetValue(x, y), on == path.end() ? before.GetValue(x, y) : on->second) << x << ", " << y;
      }
    }
    // Extracting again gives the injected values, sample for sample.
    extract[1] = out.File("injected.png");
    extract.back() = out.File("again.csv");
    ASSERT_EQ(VyrRunTool(extract).exitCode, 0);
    // Samples that share a pixel cannot disagree here: the first extraction read them from one
    // pixel too, so overwriting leaves the same value.
    EXPECT_EQ(VyrParseCsv(VyrReadBytes(out.File("again.csv"))).Column("value"), values.Column("value"));
  }
}

TEST(VyrSampleInject, ReadsTheChannelsOfAHeaderOfTheUsersOwn) {
  CVyrTempDir out;
  // Three samples of RGB, as plain rows and with headers naming the columns
  // (any case, any order, other columns beside) or not (by position).
  const std::string files[][2] = {
      {"plain.csv", "10,20,30\n40,50,60\n70,80,90\n"},
      {"named.csv", "Blue,note,red,GREEN\n30,a,10,20\n60,b,40,50\n90,c,70,80\n"},
      {"placed.csv", "r,g,b\n10,20,30\n40,50,60\n70,80,90\n"},
  };
  std::vector<CVyrImage> written;
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    VyrWriteBytes(out.File(name), text);
    // The line from (1, 1) to (3, 1) has three samples, one for each data row. In named.csv the
    // first row, 30,a,10,20, must land as red 10, green 20, blue 30.
    const SVyrToolRun run = VyrRunTool({"inject", VyrFixture("rgb.png"), "line", "1", "1", "3", "1", "--values",
                                        out.File(name), "-o", out.File("copy.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    written.push_back(VyrReadPages(out.File("copy.png")).at(0));
  }
  // The second sample lies at x = 2, and its blue is 60. This pins one absolute value; the
  // comparisons below only show that the three files agree with each other.
  EXPECT_EQ(written[0].GetValue(2, 1, 2), 60.0);
  EXPECT_TRUE(VyrSameImage(written[0], written[1]));
  EXPECT_TRUE(VyrSameImage(written[0], written[2]));
}

TEST(VyrSampleInject, WritesIntoOnePageAndKeepsTheStack) {
  CVyrTempDir out;
  // The value is negative and fractional, so it comes back exactly only if the page is still
  // stored as floating point.
  const SVyrToolRun run = VyrRunTool({"inject", VyrFixture("stack.tif"), "line", "3", "0", "3", "7", "--value", "-2.5",
                                      "--page", "1", "-o", out.File("stack.tiff")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<CVyrImage> before = VyrReadPages(VyrFixture("stack.tif"));
  const std::vector<CVyrImage> after = VyrReadPages(out.File("stack.tiff"));
  ASSERT_EQ(after.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 32; ++x) {
        // No test on y is needed: the line runs from y = 0 to 7, the full height of the page, so
        // column 3 of page 1 changes as a whole.
        const double expected = p == 1 && x == 3 ? -2.5 : before[static_cast<std::size_t>(p)].GetValue(x, y);
        EXPECT_EQ(after[static_cast<std::size_t>(p)].GetValue(x, y), expected) << x << ", " << y << " page " << p;
      }
    }
  }
}

} // namespace
