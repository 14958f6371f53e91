// End-to-end: `vyrsample volume`, a line through the pages of a stack.
#include "VyrCsvTable.h"
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// stack.tif holds 100000 z + 1000 y + x: a line along z through (3, 5)
// with voxels twice as deep as wide is 4 units long, so 5 samples half a
// page apart, each read exactly by trilinear interpolation.
TEST(VyrVolumeCommand, ReadsAcrossThePagesWithTheVoxelSize) {
  const SVyrToolRun run =
      VyrRunTool({"volume", VyrFixture("stack.tif"), "3", "5", "0", "3", "5", "2", "--voxel-size", "2", "1", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const SVyrCsvTable table = VyrParseCsv(run.out);
  EXPECT_EQ(table.header, (std::vector<std::string>{"index", "distance", "x", "y", "z", "value", "inside"}));
  EXPECT_EQ(table.Column("z"), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
  EXPECT_EQ(table.Column("distance"), (std::vector<double>{0.0, 1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(table.Column("value"), (std::vector<double>{5003.0, 55003.0, 105003.0, 155003.0, 205003.0}));
  // Nearest voxel on a diagonal, a cross-section of 3 x 3 reduced by its
  // largest tap, and the JSON table.
  const SVyrToolRun nearest = VyrRunTool({"volume", VyrFixture("stack.tif"), "0", "0", "0", "8", "4", "2", "--order",
                                          "0", "--width", "3", "--reduce", "max", "--mode", "nearest"});
  ASSERT_EQ(nearest.exitCode, 0) << nearest.err;
  for (const double v : VyrParseCsv(nearest.out).Column("value")) {
    EXPECT_EQ(v, static_cast<double>(static_cast<long long>(v))); // a voxel's own value
  }
  const SVyrToolRun json =
      VyrRunTool({"volume", VyrFixture("stack.tif"), "3", "5", "0", "3", "5", "2", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find(
                "{\"index\": 2, \"distance\": 2, \"x\": 3, \"y\": 5, \"z\": 2, \"value\": 205003, \"inside\": true}"),
            std::string::npos)
      << json.out;
}

TEST(VyrVolumeCommand, RefusesWhatItCannotProfileInOneLineWritingNothing) {
  const std::string out = VyrFixtureDir().File("volume-refused.csv");
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"volume", VyrFixture("rgb.png"), "0", "0", "0", "1", "1", "0", "-o", out}, 1, "has 3 channels"},
      {{"volume", VyrFixture("stack.tif"), "0", "0", "0", "1", "1", "0", "--width", "0", "-o", out}, 2, "positive"},
      {{"volume", VyrFixture("stack.tif"), "0", "0", "0", "1", "1", "0", "--voxel-size", "1", "0", "1", "-o", out},
       2,
       "positive"},
      {{"volume", VyrFixture("stack.tif"), "0", "0", "0", "1e300", "1", "0", "-o", out}, 1, "cannot profile this line"},
  };
  for (const auto& c : cases) {
    const SVyrToolRun run = VyrRunTool(c.args);
    EXPECT_EQ(run.exitCode, c.code) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(::access(out.c_str(), F_OK), 0) << out; // nothing written
  }
}

} // namespace
