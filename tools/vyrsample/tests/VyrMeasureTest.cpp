// vyrsample measure and --compat imagej against ImageJ 1.53t's own numbers:
// fixtures/imagej/profiles.ijm made profiles.tif (0.5 µm pixels), the ROI
// set profiles.zip and what ImageJ printed for each region (profiles.txt).
// The live test runs the macro again (one JVM start) and is skipped where
// ImageJ is not installed.
#include "VyrToolRunner.h"

#include "VyrTempDir.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrRoiFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string kFixtures = VYR_TOOL_FIXTURES "/imagej/";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    parts.push_back(part);
  }
  return parts;
}

struct SImageJRecord {
  std::vector<double> profile; // getProfile()
  std::vector<double> plotX;   // Plot Profile's calibrated x
  std::vector<double> stats;   // length, mean, sd, min, max
};

std::map<std::string, SImageJRecord> ParseImageJ(const std::string& text) {
  std::map<std::string, SImageJRecord> records;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> f = Split(line, '|');
    if (f.size() != 3) {
      continue;
    }
    SImageJRecord& r = records[f[1]];
    if (f[0] == "profile") {
      for (const std::string& v : Split(f[2], ';')) {
        r.profile.push_back(std::stod(v));
      }
    } else if (f[0] == "plot") {
      for (const std::string& v : Split(f[2], ';')) {
        r.plotX.push_back(std::stod(v.substr(0, v.find(' '))));
      }
    } else if (f[0] == "stats") {
      for (const std::string& v : Split(f[2], ' ')) {
        r.stats.push_back(std::stod(v));
      }
    }
  }
  return records;
}

struct SMeasuredRow {
  std::string image;
  int page;
  std::string roi;
  double distance, x, y, value;
  int inside;
};

// The long table of one channel, up to the blank line before the statistics.
std::vector<SMeasuredRow> ParseMeasured(const std::string& text) {
  std::vector<SMeasuredRow> rows;
  const std::vector<std::string> lines = Split(text, '\n');
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines[0], "image,page,roi,index,distance,x,y,value,inside");
  }
  for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
    const std::vector<std::string> f = Split(lines[i], ',');
    EXPECT_EQ(f.size(), 9u) << lines[i];
    if (f.size() == 9) {
      rows.push_back({f[0], std::stoi(f[1]), f[2], std::stod(f[4]), std::stod(f[5]), std::stod(f[6]), std::stod(f[7]),
                      std::stoi(f[8])});
    }
  }
  return rows;
}

std::map<std::string, std::vector<SMeasuredRow>> ByRoi(const std::vector<SMeasuredRow>& rows) {
  std::map<std::string, std::vector<SMeasuredRow>> by;
  for (const SMeasuredRow& r : rows) {
    by[r.roi].push_back(r);
  }
  return by;
}

// Every region of the set against ImageJ's profile: the sample count, the
// calibrated x values exactly, and the values within each case's bound
// (the reference prints 9 decimals; the image's range is about 370).
TEST(VyrMeasure, CompatImageJEqualsPlotProfile) {
  const std::map<std::string, SImageJRecord> imagej = ParseImageJ(ReadText(kFixtures + "profiles.txt"));
  const SVyrToolRun run =
      VyrRunTool({"measure", kFixtures + "profiles.tif", "--rois", kFixtures + "profiles.zip", "--compat", "imagej"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto measured = ByRoi(ParseMeasured(run.out));
  const struct {
    const char* roi;
    double bound;
  } cases[] = {
      {"line-int", 1e-8},    {"line-sub", 1e-8}, // width 1: ImageJ's doubles
      {"line-w5", 1e-4},     {"line-w4", 1e-4},  // wide lines: float precision (about 3e-7 of the range)
      {"poly-int", 1e-8},    {"poly-sub", 1e-8}, // segmented lines, their vertices included
      {"poly-w5", 1e-4},                         // straightened along ImageJ's spline: float precision
      {"rect", 1e-8},                            // column averages
      {"edge-out", 1e-8},                        // from beyond the image: 0 there, the border repeated next to it
      {"edge-bottom", 1e-8},                     // along the last row's far side
      {"edge-w3", 1e-4},                         // a wide line across two borders
  };
  ASSERT_EQ(measured.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roi);
    const SImageJRecord& ref = imagej.at(c.roi);
    const std::vector<SMeasuredRow>& rows = measured.at(c.roi);
    ASSERT_EQ(rows.size(), ref.profile.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NEAR(rows[i].value, ref.profile[i], c.bound) << "sample " << i;
      EXPECT_EQ(rows[i].distance, ref.plotX[i]) << "sample " << i;
    }
  }
}

// --stats under --compat imagej against ImageJ's Measure (getValue): the
// length is ImageJ's (the region's own, calibrated, not its samples'); for
// width 1 the mean, sample SD, min and max of the profile, which ImageJ
// takes over its values rounded to floats (hence the bound).
TEST(VyrMeasure, CompatStatsAreImageJs) {
  const std::map<std::string, SImageJRecord> imagej = ParseImageJ(ReadText(kFixtures + "profiles.txt"));
  const SVyrToolRun run = VyrRunTool({"measure", kFixtures + "profiles.tif", "--rois", kFixtures + "profiles.zip",
                                      "--compat", "imagej", "--stats-only"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Split(run.out, '\n');
  ASSERT_EQ(lines[0], "image,page,roi,unit,length,count,mean,sd,min,max,max_at");
  int lengths = 0, values = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = Split(lines[i], ',');
    ASSERT_EQ(f.size(), 11u);
    SCOPED_TRACE(f[2]);
    const SImageJRecord& ref = imagej.at(f[2]);
    EXPECT_EQ(f[3], "µm");
    EXPECT_EQ(std::stoul(f[5]), ref.profile.size()); // every value counts, 0 beyond the image included
    if (ref.stats.empty() || f[2] == "poly-w5") {
      continue; // a rectangle has no line statistics; ImageJ measures a wide spline's own length
    }
    EXPECT_NEAR(std::stod(f[4]), ref.stats[0], 1e-8);
    ++lengths;
    if (ref.stats.size() == 5) {
      for (std::size_t k = 1; k < 5; ++k) {
        EXPECT_NEAR(std::stod(f[5 + k]), ref.stats[k], 1e-5) << "statistic " << k;
      }
      ++values;
    }
  }
  EXPECT_EQ(lengths, 9);
  EXPECT_EQ(values, 6);
}

// The line and path commands under --compat imagej give the same samples
// and values as measure for the same region.
TEST(VyrMeasure, LineAndPathCompatAgreeWithMeasure) {
  const auto measured = ByRoi(ParseMeasured(
      VyrRunTool({"measure", kFixtures + "profiles.tif", "--rois", kFixtures + "profiles.zip", "--compat", "imagej"})
          .out));
  const struct {
    const char* roi;
    std::vector<std::string> args;
  } cases[] = {
      {"line-sub", {"line", kFixtures + "profiles.tif", "5.5", "7.25", "50.75", "30.5", "--compat", "imagej"}},
      {"line-w5", {"line", kFixtures + "profiles.tif", "8", "40", "55", "12", "--width", "5", "--compat", "imagej"}},
      {"poly-sub",
       {"path", kFixtures + "profiles.tif", "5.5", "6.5", "20.25", "30.125", "35.75", "10", "58", "40.5", "--compat",
        "imagej"}},
      {"poly-w5",
       {"path", kFixtures + "profiles.tif", "8", "8", "25", "35", "45", "12", "56", "38", "--width", "5", "--compat",
        "imagej"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roi);
    const SVyrToolRun run = VyrRunTool(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Split(run.out, '\n');
    const std::vector<SMeasuredRow>& rows = measured.at(c.roi);
    ASSERT_EQ(lines.size(), rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::vector<std::string> f = Split(lines[i + 1], ',');
      ASSERT_GE(f.size(), 5u);
      EXPECT_EQ(std::stod(f[1]), rows[i].distance);
      EXPECT_EQ(std::stod(f[2]), rows[i].x);
      EXPECT_EQ(std::stod(f[3]), rows[i].y);
      EXPECT_EQ(std::stod(f[4]), rows[i].value);
    }
  }
}

// Refused regions and a bad image are reported one line each; the rest is
// still measured and written, and the exit code says something failed.
TEST(VyrMeasure, BadRegionsAndImagesAreReportedAndSkipped) {
  CVyrTempDir dir;
  std::ofstream(dir.File("broken.tif")) << "not an image";
  const std::string out = dir.File("all.csv");
  const SVyrToolRun run =
      VyrRunTool({"measure", kFixtures + "profiles.tif", dir.File("broken.tif"), kFixtures + "profiles.tif", "--rois",
                  VYR_ROI_FIXTURES "/imagej/RoiSet.zip", "-o", out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("broken.tif"), std::string::npos) << run.err;
  for (const char* refused : {"polygon", "points", "angle", "ellipse", "composite", "oval-not-round"}) {
    EXPECT_NE(run.err.find(refused), std::string::npos) << refused << "\n" << run.err;
  }
  for (const std::string& line : Split(run.err, '\n')) {
    EXPECT_EQ(line.rfind("vyrsample: ", 0), 0u) << line;
  }
  const auto measured = ByRoi(ParseMeasured(ReadText(out)));
  // Lines, paths, the circle and the rectangle, on both good images.
  for (const char* roi : {"line-int", "polyline-int", "freeline", "circle", "rect"}) {
    ASSERT_TRUE(measured.count(roi)) << roi;
    const auto& rows = measured.at(roi);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const SMeasuredRow& r) { return r.distance == 0.0; }), 2)
        << roi;
  }
}

// An unreadable ROI file stops the run before any output exists.
TEST(VyrMeasure, UnreadableRoiFileWritesNothing) {
  CVyrTempDir dir;
  std::ofstream(dir.File("bad.roi")) << "Iout";
  const SVyrToolRun run =
      VyrRunTool({"measure", kFixtures + "profiles.tif", "--rois", dir.File("bad.roi"), "-o", dir.File("out.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.csv")));
}

// --save-roi writes the profiled region so that the ROI reader gives it back
// exactly, with the band's width; measure's --save-roi the regions measured.
TEST(VyrMeasure, SaveRoiRoundTrips) {
  CVyrTempDir dir;
  const SVyrToolRun line =
      VyrRunTool({"line", kFixtures + "profiles.tif", "5.5", "7.25", "50.75", "30.5", "--compat", "imagej", "--width",
                  "3", "-o", dir.File("p.csv"), "--save-roi", dir.File("line.roi")});
  ASSERT_EQ(line.exitCode, 0) << line.err;
  const SVyrToolRun path = VyrRunTool({"path", kFixtures + "profiles.tif", "1.5", "2", "30", "4.25", "20", "40",
                                       "--save-roi", dir.File("path.geojson")});
  ASSERT_EQ(path.exitCode, 0) << path.err;
  const SVyrToolRun set = VyrRunTool({"measure", kFixtures + "profiles.tif", "--rois", kFixtures + "profiles.zip", "-o",
                                      dir.File("m.csv"), "--save-roi", dir.File("again.zip")});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  CVyrRoiFile file;
  SVyrRoiSet read;
  ASSERT_TRUE(file.Read(dir.File("line.roi"), &read)) << file.GetError();
  ASSERT_EQ(read.rois.size(), 1u);
  EXPECT_EQ(read.rois[0].kind, VYR_ROI_LINE);
  EXPECT_EQ(read.rois[0].points, (std::vector<SVyrRoiPoint>{{5.5, 7.25}, {50.75, 30.5}}));
  EXPECT_EQ(read.rois[0].strokeWidth, 3.0);
  ASSERT_TRUE(file.Read(dir.File("path.geojson"), &read)) << file.GetError();
  ASSERT_EQ(read.rois.size(), 1u);
  EXPECT_EQ(read.rois[0].points, (std::vector<SVyrRoiPoint>{{1.5, 2}, {30, 4.25}, {20, 40}}));
  // A circle as its round oval, an arc as a segmented line from its first
  // point through its middle one to its last.
  for (const auto& [args, roi] :
       {std::pair{std::vector<std::string>{"circle", "20", "15", "28", "15"}, "c.roi"},
        std::pair{std::vector<std::string>{"arc", "2", "20", "12", "4", "22", "20"}, "a.roi"}}) {
    std::vector<std::string> command = args;
    command.insert(command.begin() + 1, kFixtures + "profiles.tif");
    for (const std::string& more : {std::string("-o"), dir.File("x.csv"), std::string("--save-roi"), dir.File(roi)}) {
      command.push_back(more);
    }
    const SVyrToolRun run = VyrRunTool(command);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(file.Read(dir.File(roi), &read)) << file.GetError();
    ASSERT_EQ(read.rois.size(), 1u);
  }
  ASSERT_TRUE(file.Read(dir.File("c.roi"), &read));
  double cx = 0.0, cy = 0.0, r = 0.0;
  ASSERT_TRUE(read.rois[0].GetCircle(&cx, &cy, &r));
  EXPECT_EQ(cx, 20.0);
  EXPECT_EQ(cy, 15.0);
  EXPECT_EQ(r, 8.0);
  ASSERT_TRUE(file.Read(dir.File("a.roi"), &read));
  const std::vector<SVyrRoiPoint>& arc = read.rois[0].points;
  ASSERT_EQ(arc.size() % 2, 1u);
  EXPECT_NEAR(arc.front().x, 2.0, 1e-5);
  EXPECT_NEAR(arc.front().y, 20.0, 1e-5);
  EXPECT_NEAR(arc[arc.size() / 2].x, 12.0, 1e-5); // symmetric: the middle vertex is the middle point
  EXPECT_NEAR(arc[arc.size() / 2].y, 4.0, 1e-5);
  EXPECT_NEAR(arc.back().x, 22.0, 1e-5);
  EXPECT_NEAR(arc.back().y, 20.0, 1e-5);
  SVyrRoiSet original;
  ASSERT_TRUE(file.Read(kFixtures + "profiles.zip", &original));
  ASSERT_TRUE(file.Read(dir.File("again.zip"), &read)) << file.GetError();
  EXPECT_EQ(read.rois, original.rois);
}

// One image in memory at a time: six images of 16 MB each (96 MB of
// pixels in all) measured under an address space of 90 MiB.
TEST(VyrMeasure, HoldsOneImageAtATime) {
  if (VyrUnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  CVyrTempDir dir;
  CVyrImage page;
  ASSERT_EQ(page.Create(4000, 4000, VYR_PIXEL_U8, 1), CVyrImage::ERR_NONE);
  CVyrImageFile file;
  std::vector<std::string> args = {"measure"};
  for (int i = 0; i < 6; ++i) {
    const std::string name = dir.File("big" + std::to_string(i) + ".tif");
    ASSERT_TRUE(file.Write(name, std::vector<CVyrImage>{page})) << file.GetError();
    args.push_back(name);
  }
  for (const char* more : {"--rois", VYR_TOOL_FIXTURES "/imagej/profiles.zip", "-o", "/dev/null"}) {
    args.push_back(more);
  }
  const SVyrToolRun run = VyrRunTool(args, {"/dev/null", "", std::size_t{90} << 20});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// The fixtures are ImageJ's: the macro run again prints the same text.
TEST(VyrMeasureImageJ, FixturesAreImageJs) {
  if (!std::filesystem::exists("/usr/share/java/ij.jar") ||
      std::system("command -v xvfb-run >/dev/null 2>&1 && command -v java >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageJ is not installed";
  }
  CVyrTempDir dir;
  const SVyrToolRun run =
      VyrRunProgram("/usr/bin/timeout", {"120", "xvfb-run", "-a", "java", "-jar", "/usr/share/java/ij.jar", "-batch",
                                         kFixtures + "profiles.ijm", dir.GetPath()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, ReadText(kFixtures + "profiles.txt"));
}

} // namespace
