// Round trips through ImageJ itself (ImageJ 1.53t, headless under Xvfb):
// the regions ImageJ makes are read at the coordinates ImageJ prints for
// them, and the regions written here open in ImageJ, one file at a time and
// as a ROI set, with the same type, coordinates, width, name and position.
// Skipped when ImageJ, Java or xvfb-run is missing. Two JVM starts in all.
#include <vyr/VyrRoiFile.h>

#include "VyrIoTestSupport.h"
#include "VyrRoiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// A fixed path: a jar kept anywhere else counts as not installed, and both tests skip.
constexpr const char* kImageJ = "/usr/share/java/ij.jar";

// The file is looked for first, so no shell is started when the jar is absent. The shell returns 0
// only when both commands are found.
bool HaveImageJ() {
  return std::filesystem::exists(kImageJ) &&
         std::system("command -v xvfb-run >/dev/null 2>&1 && command -v java >/dev/null 2>&1") == 0;
}

/// Runs an ImageJ macro on `arg` and gives what it printed.
std::string RunMacro(const std::string& macro, const std::string& arg) {
  // Both the macro and its argument stand in single quotes, so neither path may contain one. The
  // -a option lets xvfb-run pick a free display number, and dropping stderr leaves only what is
  // printed to stdout.
  const std::string command =
      "xvfb-run -a java -jar " + std::string(kImageJ) + " -batch '" + macro + "' '" + arg + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  // ASSERT_NE returns without a value and cannot be used in a function that returns a string. The
  // failure is recorded here, and the null checks below let the function run on to return an empty
  // text.
  EXPECT_NE(pipe, nullptr) << command;
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    out.append(buffer, n);
  }
  if (pipe != nullptr) {
    // pclose waits for the command to end, so the files the macro writes are complete before the
    // caller opens them. A failed run is reported but what it printed is still returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  return out;
}

// The reverse of the switch in VyrExpectedRoi; the two must agree on ImageJ's numbers. Other kinds
// give -1.
int ImageJType(EVyrRoiKind kind) {
  switch (kind) {
  case VYR_ROI_RECTANGLE: return 0;
  case VYR_ROI_OVAL: return 1;
  case VYR_ROI_LINE: return 5;
  case VYR_ROI_POLYLINE: return 6;
  case VYR_ROI_FREELINE: return 7;
  default: return -1;
  }
}

/// What ImageJ should print for a region written here: its type, float
/// coordinates (a box's as bounds), width and position.
void ExpectOpenedAsWritten(const SVyrRoi& roi, const SVyrImageJRecord& record) {
  // Adds the label to each failure below, which would otherwise not say which region it was about.
  SCOPED_TRACE(record.label);
  EXPECT_EQ(record.type, ImageJType(roi.kind));
  EXPECT_EQ(record.name, roi.name);
  EXPECT_EQ(record.width, static_cast<float>(roi.strokeWidth));
  if (roi.kind == VYR_ROI_OVAL || roi.kind == VYR_ROI_RECTANGLE) {
    const float x = static_cast<float>(roi.points[0].x), y = static_cast<float>(roi.points[0].y);
    // The difference is taken in doubles and rounded once. For the circle at (54.5, 64.75) with
    // radius 15.25 the box starts at x = 39.75 and ends at 70.25, so the width is 30.5.
    const float w = static_cast<float>(roi.points[1].x - roi.points[0].x);
    const float h = static_cast<float>(roi.points[1].y - roi.points[0].y);
    EXPECT_EQ(record.bounds[0], x);
    EXPECT_EQ(record.bounds[1], y);
    EXPECT_EQ(record.bounds[2], w);
    EXPECT_EQ(record.bounds[3], h);
  } else {
    // Ends only this function on a mismatch and guards the indexing below; the calling test goes
    // on with its next record.
    ASSERT_EQ(record.coordinates.size(), roi.points.size());
    for (std::size_t i = 0; i < roi.points.size(); ++i) {
      EXPECT_EQ(record.coordinates[i].x, static_cast<float>(roi.points[i].x)) << "vertex " << i;
      EXPECT_EQ(record.coordinates[i].y, static_cast<float>(roi.points[i].y)) << "vertex " << i;
    }
  }
  const SVyrRoiPosition& at = roi.position;
  // A plain stack position is printed as a slice with channel and frame 0: stack 3 is expected as
  // (0, 3, 0), while {0, 2, 3, 4} is expected as (2, 3, 4).
  if (at.channel == 0 && at.frame == 0) {
    EXPECT_EQ(record.channel, 0);
    EXPECT_EQ(record.slice, at.stack);
    EXPECT_EQ(record.frame, 0);
  } else {
    EXPECT_EQ(record.channel, at.channel);
    EXPECT_EQ(record.slice, at.slice);
    EXPECT_EQ(record.frame, at.frame);
  }
}

TEST(VyrRoiImageJ, RegionsImageJMakesAreReadAtItsCoordinates) {
  if (!HaveImageJ()) {
    GTEST_SKIP() << "ImageJ, Java or xvfb-run is not installed";
  }
  CVyrTempDir dir;
  // The macro both prints the records and leaves the .roi files and RoiSet.zip in the directory,
  // so it has to run before anything is read.
  const std::vector<SVyrImageJRecord> records =
      VyrParseImageJRecords(RunMacro(VyrRoiFixture("imagej/make-rois.ijm"), dir.GetPath()));
  ASSERT_FALSE(records.empty());
  CVyrRoiFile file;
  SVyrRoiSet set;
  ASSERT_TRUE(file.Read(dir.File("RoiSet.zip"), &set)) << file.GetError();
  std::size_t inSet = 0, readable = 0;
  for (const SVyrImageJRecord& record : records) {
    SVyrRoiSet one;
    ASSERT_TRUE(file.Read(dir.File(record.label + ".roi"), &one)) << file.GetError();
    if (!VyrIsReadable(record)) {
      EXPECT_EQ(one.refused.size(), 1u) << record.label;
      EXPECT_TRUE(one.rois.empty()) << record.label;
      continue;
    }
    ++readable;
    ASSERT_EQ(one.rois.size(), 1u) << record.label;
    VyrExpectSameRegion(VyrExpectedRoi(record), one.rois[0], record.label);
    // These two are not in the set, so inSet must not advance for them. The other readable regions
    // stand in the set in the order of the listing.
    if (record.label != "line-czt" && record.label != "polyline-spline") {
      ASSERT_LT(inSet, set.rois.size());
      SVyrRoi expected = VyrExpectedRoi(record);
      // In the set a region without a name of its own carries its label, so the label is expected
      // there, unlike in the single file above.
      expected.name = record.label;
      VyrExpectSameRegion(expected, set.rois[inSet++], "RoiSet.zip: " + record.label);
    }
  }
  // Catches regions in the set beyond those the listing accounts for.
  EXPECT_EQ(inSet, set.rois.size());
  EXPECT_EQ(readable, 13u);
}

TEST(VyrRoiImageJ, WrittenRegionsOpenInImageJAsWritten) {
  if (!HaveImageJ()) {
    GTEST_SKIP() << "ImageJ, Java or xvfb-run is not installed";
  }
  // Quarters and eighths are exact in a 32-bit float, so these coordinates lose nothing on their
  // way through the file.
  SVyrRoi subLine = SVyrRoi::MakeLine("sub-pixel line", 10.25, 20.5, 110.75, 70.125, 2.5);
  subLine.position.stack = 3;
  SVyrRoi freeline = SVyrRoi::MakePolyline("freehand", {{5, 5}, {6, 7}, {8, 8}, {11, 8}, {15, 6}});
  // A freehand line is stored as vertices like a polyline, and a rectangle as two corners like a
  // line's two ends, so changing the kind is enough to make them.
  freeline.kind = VYR_ROI_FREELINE;
  SVyrRoi rect = SVyrRoi::MakeLine("box", 5, 6, 45.5, 26);
  rect.kind = VYR_ROI_RECTANGLE;
  SVyrRoi czt = SVyrRoi::MakeLine("czt", 5, 6, 7.5, 8, 1);
  czt.position = {0, 2, 3, 4};
  const std::vector<SVyrRoi> rois = {
      SVyrRoi::MakeLine("line int", 10, 20, 110, 70),
      subLine,
      SVyrRoi::MakePolyline("path", {{10, 20}, {60, 30}, {90, 80}}),
      SVyrRoi::MakePolyline("sub-pixel path", {{10.5, 20.5}, {60.25, 30.125}, {90.75, 80}, {120, 81.5}}, 3),
      freeline,
      SVyrRoi::MakeCircle("Zelle \xc2\xb5", 54.5, 64.75, 15.25, 4),
      SVyrRoi::MakeCircle("ring", 54.5, 64.5, 15),
      rect,
      SVyrRoi::MakeArc("arc", 150, 100, 40, 0.25, 2.5, 2),
  };
  CVyrTempDir dir;
  CVyrRoiFile file;
  std::map<std::string, SVyrRoi> byFile;
  for (std::size_t i = 0; i < rois.size(); ++i) {
    // Nine regions give a.roi to i.roi. The key "file:" plus the name must match the label the
    // macro prints for that file.
    const std::string name = std::string(1, static_cast<char>('a' + i)) + ".roi";
    ASSERT_TRUE(file.Write(dir.File(name), {rois[i]})) << file.GetError();
    byFile["file:" + name] = rois[i];
  }
  // This region is written only as a file of its own, not into set.zip, so one more file than set
  // entries is expected: 10 + 9 = 19 records.
  ASSERT_TRUE(file.Write(dir.File("hyper.roi"), {czt})) << file.GetError();
  byFile["file:hyper.roi"] = czt;
  ASSERT_TRUE(file.Write(dir.File("set.zip"), rois)) << file.GetError();

  // The parser divides coordinates and bounds by 8388608, which is 2 to the 23rd. Dividing a
  // double by a power of two changes only its exponent, so the exact comparisons stay possible.
  const std::vector<SVyrImageJRecord> records =
      VyrParseImageJRecords(RunMacro(VyrRoiFixture("imagej/open-rois.ijm"), dir.GetPath()), 8388608.0);
  ASSERT_EQ(records.size(), byFile.size() + rois.size());
  std::size_t set = 0;
  for (const SVyrImageJRecord& record : records) {
    if (record.label.rfind("set:", 0) == 0) {
      // The entries must be listed in the order they were written, counted from 0.
      ASSERT_EQ(record.label, "set:" + std::to_string(set));
      ExpectOpenedAsWritten(rois[set++], record);
    } else {
      // Checked first because operator[] on the map would quietly add an empty region for a label
      // it does not know.
      ASSERT_EQ(byFile.count(record.label), 1u) << record.label;
      ExpectOpenedAsWritten(byFile[record.label], record);
    }
  }
  EXPECT_EQ(set, rois.size());
}

} // namespace
