// GeoJSON regions: a QuPath-style export read (lines, paths, each part of a
// MultiLineString, a polygon's outline, names from properties.name or the
// id), other geometries refused by name, written regions read back, and
// text over the limits or not JSON refused whole.
#include <vyr/VyrRoiFile.h>

#include "VyrIoTestSupport.h"
#include "VyrRoiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Read succeeds although four features are refused, because a refusal concerns one region and not
// the file.
TEST(VyrGeoJson, ReadsAnnotationsAndRefusesOtherGeometriesByName) {
  CVyrRoiFile file;
  SVyrRoiSet set;
  const std::string path = VyrRoiFixture("geojson/annotations.geojson");
  ASSERT_TRUE(file.Read(path, &set)) << file.GetError();
  EXPECT_EQ(file.GetFormat(), VYR_ROI_FORMAT_GEOJSON);
  SVyrRoi two = SVyrRoi::MakeLine("42", 0, 0, 5, 5);
  const std::vector<SVyrRoi> expected = {
      SVyrRoi::MakeLine("ridge", 10.5, 20, 110, 70.25),
      SVyrRoi::MakePolyline("path-7", {{1, 2}, {3, 4.5}, {6, 8}}),
      two,
      SVyrRoi::MakePolyline("42", {{7, 7}, {8, 9}, {10, 10}}),
      SVyrRoi::MakePolyline("Zelle \xc2\xb5", {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}),
  };
  ASSERT_EQ(set.rois.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(set.rois[i], expected[i]) << VyrDescribe(set.rois[i]);
  }
  // Indexes run on across both lists: the five regions read take 0 to 4, so the refusals start at
  // 5.
  const struct {
    std::size_t index;
    EVyrRoiKind kind;
    const char* message;
  } refused[] = {
      {5, VYR_ROI_MULTIPOINT, "ROI 'dot': a Point geometry"},
      {6, VYR_ROI_MULTIPOLYGON, "ROI 'islands': a MultiPolygon geometry"},
      {7, VYR_ROI_UNKNOWN, "ROI 'nothing': a feature without a geometry"},
      {8, VYR_ROI_POLYLINE, "ROI 'typo': a position that is not two numbers or more"},
  };
  ASSERT_EQ(set.refused.size(), std::size(refused));
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(set.refused[i].index, refused[i].index);
    EXPECT_EQ(set.refused[i].kind, refused[i].kind);
    EXPECT_EQ(set.refused[i].message, path + ": " + refused[i].message);
  }
}

// The same object writes and then reads. Write picks GeoJSON from the extension, and Read
// recognises it again from the content.
TEST(VyrGeoJson, WrittenRegionsReadBack) {
  SVyrRoi rect = SVyrRoi::MakeLine("box", 1, 2, 11.5, 22);
  // MakeLine stores just two points, so changing the kind turns them into opposite corners of a
  // box.
  rect.kind = VYR_ROI_RECTANGLE;
  // The value 1e-7 and the 1.0 / 3 below have no short plain decimal form, so they show whether
  // the text keeps full double precision.
  SVyrRoi freeline = SVyrRoi::MakePolyline("hand", {{0.1, 0.2}, {1e-7, 3}, {2, 2}});
  freeline.kind = VYR_ROI_FREELINE;
  const std::vector<SVyrRoi> rois = {
      SVyrRoi::MakeLine("", 0.1, 0.2, 1.0 / 3, 1e5),
      SVyrRoi::MakePolyline("ring", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}),
      SVyrRoi::MakePolyline("there and back", {{0, 0}, {4, 0}, {0, 0}}),
      freeline,
      rect,
      SVyrRoi::MakeCircle("c", 10, 10, 2),
  };
  CVyrTempDir dir;
  CVyrRoiFile file;
  ASSERT_TRUE(file.Write(dir.File("out.geojson"), rois)) << file.GetError();
  SVyrRoiSet set;
  ASSERT_TRUE(file.Read(dir.File("out.geojson"), &set)) << file.GetError();
  ASSERT_EQ(set.rois.size(), rois.size());
  // Lines and paths exactly (doubles survive the text); a freehand line
  // comes back as a segmented line, a box as its closed outline.
  for (std::size_t i = 0; i < 4; ++i) {
    // The kind read back depends on the point count alone: two points give a line, more give a
    // segmented line. "ring" and "there and back" end where they began and must still come back as
    // paths.
    SVyrRoi expected = rois[i];
    expected.kind = expected.points.size() == 2 ? VYR_ROI_LINE : VYR_ROI_POLYLINE;
    EXPECT_EQ(set.rois[i], expected) << VyrDescribe(set.rois[i]);
  }
  EXPECT_EQ(set.rois[4].points, (std::vector<SVyrRoiPoint>{{1, 2}, {11.5, 2}, {11.5, 22}, {1, 22}, {1, 2}}));
  // An oval is written as a closed outline: 72 steps around the circle plus the first point
  // repeated make 73.
  ASSERT_EQ(set.rois[5].points.size(), 73u);
  EXPECT_EQ(set.rois[5].points.front(), (SVyrRoiPoint{12.5, 10.5})); // the box's centre (10.5, 10.5) plus 2 in x
  EXPECT_EQ(set.rois[5].points.back(), set.rois[5].points.front());
}

TEST(VyrGeoJson, TextOverTheLimitsOrNotJsonIsRefusedWhole) {
  SVyrRoiLimits limits;
  // Small limits let short texts exceed them, with each case aimed at one limit.
  limits.maxEntries = 3;
  limits.maxPoints = 10;
  limits.maxJsonDepth = 16;
  // Two points per line, so the four copies used below hold 8 points, under the limit of 10, and
  // only the region limit of 3 is broken.
  const std::string line = R"({"type":"LineString","coordinates":[[0,0],[1,1]]})";
  // Makes 2001 numbers, well above the expected limit of 1256. That figure and the 269568 in the
  // huge text test both equal 4 * maxPoints + 64 * maxEntries + 1024; here 40 + 192 + 1024.
  // Changing the limits in either test changes the number in its message.
  std::string manyValues = "[0";
  for (int i = 0; i < 2000; ++i) {
    manyValues += ",0";
  }
  manyValues += "]";
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"not JSON", "{\"type\": FeatureCollection}", "not valid JSON: parse error at line 1, column 10"},
      {"cut short", "{\"type\": \"Feature\", \"geometry\": {\"type\"", "not valid JSON"},
      {"nested too deep", std::string(17, '[') + std::string(17, ']'), "nested deeper than the limit of 16 levels"},
      {"too many regions", "[" + line + "," + line + "," + line + "," + line + "]", "more than the limit of 3 regions"},
      {"too many points",
       R"({"type":"LineString","coordinates":[[0,0],[1,1],[2,2],[3,3],[4,4],[5,5],)"
       R"([6,6],[7,7],[8,8],[9,9],[10,10]]})",
       "more than the limit of 10 points"},
      {"too many values", manyValues, "more than the limit of 1256 JSON values"},
      {"a collection without features", R"({"type":"FeatureCollection"})", "without a \"features\" array"},
  };
  for (const auto& c : cases) {
    // A new reader for each case, so no error text is carried over from the one before.
    CVyrRoiFile file;
    file.SetLimits(limits);
    SVyrRoiSet set;
    EXPECT_FALSE(file.ReadMemory(c.text.data(), c.text.size(), "bad.geojson", &set)) << c.what;
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file name.
    EXPECT_EQ(file.GetError().rfind("bad.geojson: ", 0), 0u) << file.GetError();
    EXPECT_NE(file.GetError().find(c.error), std::string::npos) << c.what << ": " << file.GetError();
    // Messages have to stay on one line even when part of the text comes from the JSON parser.
    EXPECT_EQ(file.GetError().find('\n'), std::string::npos) << c.what;
  }
}

} // namespace

namespace {

TEST(VyrGeoJson, NamesWithControlCharactersKeepMessagesOnOneLine) {
  const std::string text = R"([{"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},)"
                           R"("properties":{"name":"two\nlines\u0007"}}])";
  CVyrRoiFile file;
  SVyrRoiSet set;
  ASSERT_TRUE(file.ReadMemory(text.data(), text.size(), "n.geojson", &set)) << file.GetError();
  ASSERT_EQ(set.refused.size(), 1u);
  // The stored name keeps the raw characters; only the message has them escaped.
  EXPECT_EQ(set.refused[0].name, "two\nlines\a");
  EXPECT_EQ(set.refused[0].message, "n.geojson: ROI 'two\\x0alines\\x07': a Point geometry");
}

} // namespace

namespace {

// Checks that the value limit takes effect while parsing: a reader that built the whole tree first
// and counted afterwards would need more than the 48 MiB allowed.
TEST(VyrGeoJson, HugeTextIsRefusedInBoundedMemory) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "the address space cannot be limited under this tool";
  }
  // Four million values: some 100 MiB as a tree, refused after 269568.
  std::string text = "[0";
  text.reserve(std::size_t{8} << 20);
  while (text.size() < (std::size_t{8} << 20)) {
    text += ",0";
  }
  text += "]";
  // The text is built beforehand and captured by reference, so the limited run neither builds nor
  // copies it.
  const int code = VyrRunWithAddressSpaceLimit(std::uint64_t{48} << 20, [&text] {
    SVyrRoiLimits limits;
    limits.maxPoints = 1u << 16;
    limits.maxEntries = 100;
    CVyrRoiFile file;
    file.SetLimits(limits);
    SVyrRoiSet set;
    // Gives 0 only for a refusal with exactly this message, so a successful read or another error,
    // such as one about memory, fails the test.
    return !file.ReadMemory(text.data(), text.size(), "huge.json", &set) &&
                   file.GetError() == "huge.json: more than the limit of 269568 JSON values"
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
}

} // namespace

namespace {

// Each member here is valid JSON of an unexpected type: an object as type, a number as name, true
// as id, an object as features. Each element must become a refusal of its own while the read as a
// whole succeeds.
TEST(VyrGeoJson, MembersOfTheWrongTypeAreRefusedNotThrown) {
  const std::string text =
      R"([{"type":"Feature","geometry":{"type":{"x":1},"coordinates":[]},)"
      R"("properties":{"name":5},"id":true},{"type":7},{"type":"FeatureCollection","features":{}}])";
  CVyrRoiFile file;
  SVyrRoiSet set;
  ASSERT_TRUE(file.ReadMemory(text.data(), text.size(), "t.json", &set)) << file.GetError();
  ASSERT_EQ(set.refused.size(), 3u);
  // Neither the number nor true serves as a name, so the message falls back to the position.
  EXPECT_EQ(set.refused[0].message, "t.json: ROI 1: not a GeoJSON geometry");
  EXPECT_EQ(set.refused[1].message, "t.json: ROI 2: not a GeoJSON geometry");
  // Inside an array a FeatureCollection with unusable features costs one refusal, while one
  // without features at the top level, tested above, fails the whole text.
  EXPECT_EQ(set.refused[2].message, "t.json: ROI 3: a FeatureCollection geometry");
}

} // namespace
