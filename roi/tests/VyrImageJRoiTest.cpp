// ImageJ's .roi files: the fixtures ImageJ made (tests/fixtures/imagej, with
// what ImageJ printed for each) read at ImageJ's coordinates, the kinds that
// are refused, written regions read back, and malformed files refused.
#include <vyr/VyrRoiFile.h>

#include "VyrIoTestSupport.h"
#include "VyrRoiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The saved listing stands in for ImageJ, so these tests run without it. A record's label is also
// the stem of its .roi fixture: the label circle belongs to imagej/circle.roi.
std::vector<SVyrImageJRecord> FixtureRecords() {
  return VyrParseImageJRecords(VyrReadBytes(VyrRoiFixture("imagej/make-rois.txt")));
}

// Overwrites four bytes in big-endian order, the order a .roi file uses: 0x7fc00000 becomes 7f c0
// 00 00. The bytes at `at` to `at` + 3 must already exist, as operator[] neither grows the string
// nor checks the index.
void PutU32(std::string* bytes, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) {
    (*bytes)[at + i] = static_cast<char>(v >> (24 - 8 * i));
  }
}

// Goes through memcpy to store the float's bit pattern. Converting f to an integer would store its
// value instead: -1.0f must go in as bf 80 00 00.
void PutFloat(std::string* bytes, std::size_t at, float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof(u));
  PutU32(bytes, at, u);
}

TEST(VyrImageJRoi, ReadsEveryReadableKindAtImageJsCoordinates) {
  const std::vector<SVyrImageJRecord> records = FixtureRecords();
  int read = 0;
  for (const SVyrImageJRecord& record : records) {
    // Kinds that are refused have their own test, RefusesOtherKindsByName.
    if (!VyrIsReadable(record)) {
      continue;
    }
    CVyrRoiFile file;
    SVyrRoiSet set;
    const std::string path = VyrRoiFixture("imagej/" + record.label + ".roi");
    ASSERT_TRUE(file.Read(path, &set)) << file.GetError();
    EXPECT_EQ(file.GetFormat(), VYR_ROI_FORMAT_ROI);
    // An assertion that ends the test, because set.rois[0] is indexed below.
    ASSERT_EQ(set.rois.size(), 1u) << record.label;
    EXPECT_TRUE(set.refused.empty()) << record.label;
    // Leaves the subPixel and splineFit flags out of the comparison, since the listing does not
    // carry them. ReadsTheSubPixelAndSplineFlags checks those against the fixtures.
    VyrExpectSameRegion(VyrExpectedRoi(record), set.rois[0], record.label);
    ++read;
  }
  // Without this count the test would pass on an empty listing, or on one whose lines the parser
  // had skipped for not having seven fields. A new readable fixture has to raise it.
  EXPECT_EQ(read, 13); // every kind, integer and sub-pixel, widths, positions, names
}

// The label, not a record, picks the file here, because the flags exist only in the .roi bytes and
// the expected values have to be spelled out by hand.
TEST(VyrImageJRoi, ReadsTheSubPixelAndSplineFlags) {
  const struct {
    const char* label;
    bool subPixel;
    bool splineFit;
  } cases[] = {
      {"polyline-int", false, false},
      {"polyline-sub-w3", true, false},
      {"circle-sub-w4", true, false},
      {"polyline-spline", true, true}, // the vertices, which ImageJ shows as a spline
  };
  for (const auto& c : cases) {
    CVyrRoiFile file;
    SVyrRoiSet set;
    ASSERT_TRUE(file.Read(VyrRoiFixture(std::string("imagej/") + c.label + ".roi"), &set)) << file.GetError();
    ASSERT_EQ(set.rois.size(), 1u);
    EXPECT_EQ(set.rois[0].subPixel, c.subPixel) << c.label;
    EXPECT_EQ(set.rois[0].splineFit, c.splineFit) << c.label;
  }
}

// A kind that is not supported is no read error: Read returns true, rois stays empty and the
// region is listed in refused with its kind, name and reason.
TEST(VyrImageJRoi, RefusesOtherKindsByName) {
  const struct {
    const char* label;
    EVyrRoiKind kind;
    const char* reason;
  } cases[] = {
      {"oval-not-round", VYR_ROI_ELLIPSE, "an oval that is not round (an ellipse)"},
      {"ellipse", VYR_ROI_ELLIPSE, "an ellipse selection"},
      {"polygon", VYR_ROI_POLYGON, "a polygon selection"},
      {"points", VYR_ROI_POINT, "a point selection"},
      {"angle", VYR_ROI_ANGLE, "an angle selection"},
      {"composite", VYR_ROI_COMPOSITE, "a composite selection"},
      {"freehand", VYR_ROI_FREEHAND, "a freehand area selection"},
      {"rotated-rect", VYR_ROI_ROTATED_RECT, "a rotated rectangle"},
      {"rounded-rect", VYR_ROI_ROUNDED_RECT, "a rectangle with rounded corners"},
      {"text", VYR_ROI_TEXT, "a text selection"},
  };
  for (const auto& c : cases) {
    CVyrRoiFile file;
    SVyrRoiSet set;
    const std::string path = VyrRoiFixture(std::string("imagej/") + c.label + ".roi");
    ASSERT_TRUE(file.Read(path, &set)) << file.GetError();
    EXPECT_TRUE(set.rois.empty()) << c.label;
    ASSERT_EQ(set.refused.size(), 1u) << c.label;
    EXPECT_EQ(set.refused[0].kind, c.kind) << c.label;
    EXPECT_EQ(set.refused[0].name, c.label);
    // The whole message is compared, so a change of wording in the reader has to be made in this
    // table too. Oval-not-round and ellipse share a kind and differ only in the reason.
    EXPECT_EQ(set.refused[0].message, path + ": ROI '" + c.label + "': " + c.reason);
  }
}

// Each region goes through WriteMemory and ReadMemory and must come back equal, flags included.
// The fixtures supply regions as ImageJ stored them; the ones added by hand cover values the
// fixtures may not hold.
TEST(VyrImageJRoi, WrittenRegionsReadBackTheSame) {
  std::vector<SVyrRoi> rois;
  for (const SVyrImageJRecord& record : FixtureRecords()) {
    if (VyrIsReadable(record)) {
      CVyrRoiFile file;
      SVyrRoiSet set;
      ASSERT_TRUE(file.Read(VyrRoiFixture("imagej/" + record.label + ".roi"), &set));
      rois.push_back(set.rois.at(0));
    }
  }
  SVyrRoi spline = SVyrRoi::MakePolyline("spline", {{1, 2}, {30, 4}, {50, 60}}, 7);
  spline.splineFit = true;
  // 32767 and -32768 are the two ends of the signed 16-bit range and must still be accepted.
  // RegionsThatCannotBeWrittenLeaveNoFile shows 32768 being refused.
  SVyrRoi czt = SVyrRoi::MakeLine("czt", -5.5, 3, 32767, -32768, 0.25);
  // The order is stack, channel, slice, frame. A hyperstack position leaves stack at 0.
  czt.position = {0, 2, 3, 4};
  rois.push_back(spline);
  rois.push_back(czt);
  rois.push_back(SVyrRoi::MakeCircle("circle", 10, 20, 5.25));
  rois.push_back(SVyrRoi::MakeArc("arc", 50, 50, 20, 0, 1.5, 2));
  rois.push_back(SVyrRoi::MakeLine("", 0.1, 0.2, 3, 4)); // no name, decimals that are not floats
  for (const SVyrRoi& roi : rois) {
    CVyrRoiFile file;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(file.WriteMemory(VYR_ROI_FORMAT_ROI, {roi}, "x.roi", &bytes)) << file.GetError();
    SVyrRoiSet set;
    ASSERT_TRUE(file.ReadMemory(bytes.data(), bytes.size(), "x.roi", &set)) << file.GetError();
    ASSERT_EQ(set.rois.size(), 1u) << roi.name;
    SVyrRoi expected = roi;
    // Coordinates pass through 32-bit floats in the file, so 0.1 comes back as the float nearest
    // to it, about 0.1000000015. The expected points are rounded the same way and can then be
    // compared exactly.
    expected.points = VyrAsFloats(expected.points);
    // A path or box with a coordinate that is not whole is written in
    // floats and flagged; a line always holds floats and keeps its flag.
    bool fractional = false;
    // Looks at the points as given, before rounding to floats. One fractional x or y is enough to
    // flag the whole region.
    for (const SVyrRoiPoint& p : roi.points) {
      fractional = fractional || p.x != std::floor(p.x) || p.y != std::floor(p.y);
    }
    // The line czt starts at x = -5.5 and is still expected with the flag it was made with, while
    // a circle or polyline with such a coordinate is expected back with subPixel set.
    expected.subPixel = roi.subPixel || (roi.kind != VYR_ROI_LINE && fractional);
    // Compares with operator== and not with VyrExpectSameRegion, which would clear the two flags
    // first.
    EXPECT_EQ(set.rois[0], expected) << VyrDescribe(set.rois[0]);
  }
}

TEST(VyrImageJRoi, CircleHelpersUseThePixelCentreConvention) {
  // ImageJ's oval at (40, 50), 30 pixels a side covers pixels 40..69 and 50..79.
  CVyrRoiFile file;
  SVyrRoiSet set;
  ASSERT_TRUE(file.Read(VyrRoiFixture("imagej/circle.roi"), &set));
  double cx = 0, cy = 0, r = 0;
  ASSERT_TRUE(set.rois.at(0).GetCircle(&cx, &cy, &r));
  // The box runs from 40 to 70, so its middle is 55. Whole coordinates name pixel centres, which
  // puts the circle's centre half a pixel lower: 55 - 0.5 = 54.5, and likewise (50 + 80) / 2 - 0.5
  // = 64.5 for y.
  EXPECT_EQ(cx, 54.5);
  EXPECT_EQ(cy, 64.5);
  EXPECT_EQ(r, 15.0);
  const SVyrRoi made = SVyrRoi::MakeCircle("circle", 54.5, 64.5, 15);
  // The way back: 54.5 + 0.5 - 15 gives the corner at 40 again, and 54.5 + 0.5 + 15 the one at 70.
  EXPECT_EQ(made.points, set.rois[0].points);
  EXPECT_FALSE(SVyrRoi::MakeLine("l", 0, 0, 1, 1).GetCircle(&cx, &cy, &r));
}

TEST(VyrImageJRoi, ArcVerticesLieOnTheCircleAtMostAStepApart) {
  const SVyrRoi arc = SVyrRoi::MakeArc("a", 10, 20, 30, -1.0, 2.0, 0, 1.5);
  // An open arc has one vertex more than it has segments, hence 61.
  ASSERT_EQ(arc.points.size(), 61u); // ceil(3 * 30 / 1.5) = 60 segments
  // Exact equality, so both ends must be computed from the given angles themselves. Adding up 60
  // small steps could miss the last one by a rounding error.
  EXPECT_EQ(arc.points.front().x, 10 + 30 * std::cos(-1.0));
  EXPECT_EQ(arc.points.back().y, 20 + 30 * std::sin(2.0));
  for (std::size_t i = 1; i < arc.points.size(); ++i) {
    // Each segment spans 3 / 60 = 0.05 radians, an arc length of 1.5. The chord is a little
    // shorter, 60 * sin(0.025), about 1.4998, so it stays under the step.
    EXPECT_LE(std::hypot(arc.points[i].x - arc.points[i - 1].x, arc.points[i].y - arc.points[i - 1].y), 1.5);
  }
  // A radius of zero gives no vertices at all, not a single point. Below, 7 radians exceeds a full
  // turn of about 6.283 and gives none either.
  EXPECT_TRUE(SVyrRoi::MakeArc("a", 0, 0, 0, 0, 1).points.empty());
  EXPECT_TRUE(SVyrRoi::MakeArc("a", 0, 0, 1, 0, 7).points.empty()); // more than a turn
}

// Every case starts from a good fixture and spoils one thing, so the error can be traced to that
// one field. The patches below address the cases by index and must be kept in step with the
// table's order.
TEST(VyrImageJRoi, MalformedFilesGiveOneLineErrors) {
  const std::string line = VyrReadBytes(VyrRoiFixture("imagej/line-sub-w5.roi"));
  const std::string poly = VyrReadBytes(VyrRoiFixture("imagej/polyline-sub-w3.roi"));
  const std::uint32_t nan = 0x7fc00000;
  struct SCase {
    const char* what;
    std::string bytes;
    const char* error;
  };
  std::vector<SCase> cases = {
      {"wrong magic", "Iouz" + line.substr(4), "not a ROI file"},
      {"a header cut short", line.substr(0, 63), "truncated: 63 bytes, the header alone has 64"},
      {"a polyline of 65535 vertices in 206 bytes", poly, "truncated: 65535 vertices need"},
      {"a polyline of one vertex", poly, "of 1 vertices"},
      {"the second header outside", line, "the second header's offset 4294967295"},
      {"a name outside", line, "the name (2147483647 characters"},
      {"a NaN coordinate", line, "a coordinate that is not finite"},
      {"a negative width", line, "a stroke width that is negative or not finite"},
      {"an unknown type", line, "unknown type 77"},
  };
  // Bytes 16 and 17 hold the vertex count in 16 bits, high byte first: ff ff claims 65535
  // vertices, and 00 01 in the next case claims one.
  cases[2].bytes[16] = cases[2].bytes[17] = '\xff';
  cases[3].bytes[16] = 0, cases[3].bytes[17] = 1;
  PutU32(&cases[4].bytes, 60, 0xffffffffu);
  // The offset is read as a signed number, so 0xffffffff is reported as -1. This replaces the text
  // given in the table.
  cases[4].error = "the second header's offset -1 lies outside";
  // In this fixture the second header follows directly on the 64-byte first one, and its field at
  // 20 is the name's length. 0x7fffffff is the largest signed 32-bit value, so a byte count at two
  // bytes a character would not fit 32 signed bits.
  PutU32(&cases[5].bytes, 64 + 20, 0x7fffffffu);
  PutU32(&cases[6].bytes, 22, nan);
  PutFloat(&cases[7].bytes, 64 + 36, -1.0f);
  cases[8].bytes[6] = 77;
  for (const SCase& c : cases) {
    CVyrRoiFile file;
    SVyrRoiSet set;
    // The sentinel shows that a failed read leaves the caller's set as it was, neither emptied nor
    // half filled.
    set.rois.push_back(SVyrRoi::MakeLine("sentinel", 0, 0, 1, 1));
    const SVyrRoiSet before = set;
    const bool ok = file.ReadMemory(c.bytes.data(), c.bytes.size(), "bad.roi", &set);
    if (std::string(c.what) == "an unknown type") {
      // A valid file of a type not known is a refusal, not a failure.
      ASSERT_TRUE(ok);
      ASSERT_EQ(set.refused.size(), 1u);
      EXPECT_NE(set.refused[0].message.find(c.error), std::string::npos) << set.refused[0].message;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(set.rois, before.rois) << c.what;
    // rfind with position 0 can match only at the start, so this tests for a prefix: the message
    // must open with the name passed to ReadMemory.
    EXPECT_EQ(file.GetError().rfind("bad.roi: ", 0), 0u) << file.GetError();
    EXPECT_NE(file.GetError().find(c.error), std::string::npos) << c.what << ": " << file.GetError();
    EXPECT_EQ(file.GetError().find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(file.GetFormat(), VYR_ROI_FORMAT_NONE);
  }
}

// Cuts each file at every length from one byte to one short of the whole. It holds only if the
// reader needs the very last byte, so a reader that ignored a missing tail would fail here.
TEST(VyrImageJRoi, EveryPrefixOfAFileIsRefused) {
  for (const char* name : {"polyline-sub-w3", "line-unnamed", "circle-sub-w4", "line-czt"}) {
    const std::string bytes = VyrReadBytes(VyrRoiFixture(std::string("imagej/") + name + ".roi"));
    for (std::size_t n = 1; n < bytes.size(); ++n) {
      CVyrRoiFile file;
      SVyrRoiSet set;
      EXPECT_FALSE(file.ReadMemory(bytes.data(), n, "cut.roi", &set)) << name << " cut to " << n;
    }
  }
}

TEST(VyrImageJRoi, RegionsThatCannotBeWrittenLeaveNoFile) {
  SVyrRoi polygon = SVyrRoi::MakeLine("p", 0, 0, 1, 1);
  // The kind is changed by hand on a line, since only the kind matters for this refusal.
  polygon.kind = VYR_ROI_POLYGON;
  SVyrRoi backwards = SVyrRoi::MakeCircle("b", 5, 5, 2);
  // The box around (5, 5) with radius 2 has corners (3.5, 3.5) and (7.5, 7.5); swapped, its width
  // and height would be negative.
  std::swap(backwards.points[0], backwards.points[1]);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::vector<SVyrRoi> rois;
    const char* error;
  } cases[] = {
      {"a refused kind", {polygon}, "ROI 'p': a region of kind polygon cannot be written"},
      {"one vertex", {SVyrRoi::MakePolyline("one", {{1, 2}})}, "needs two vertices at least, not 1"},
      {"an infinite coordinate", {SVyrRoi::MakeLine("inf", 0, 0, inf, 1)}, "a coordinate is not finite"},
      {"beyond 16 bits", {SVyrRoi::MakeLine("far", 0, 0, 32768, 1)}, "beyond ImageJ's 16-bit range"},
      {"a negative width", {SVyrRoi::MakeLine("w", 0, 0, 1, 1, -2)}, "the stroke width is negative"},
      {"a box turned round", {backwards}, "the box's second corner lies before its first"},
      {"two regions in a .roi",
       {SVyrRoi::MakeLine("a", 0, 0, 1, 1), SVyrRoi::MakeLine("b", 0, 0, 1, 1)},
       "a .roi file holds one region, not 2"},
  };
  CVyrTempDir dir;
  for (const auto& c : cases) {
    CVyrRoiFile file;
    const std::string path = dir.File("out.roi");
    EXPECT_FALSE(file.Write(path, c.rois)) << c.what;
    EXPECT_EQ(file.GetError().rfind(path + ": ", 0), 0u) << file.GetError();
    EXPECT_NE(file.GetError().find(c.error), std::string::npos) << c.what << ": " << file.GetError();
  }
  CVyrRoiFile file;
  // Write takes the format from the extension, and .txt names neither of the two.
  EXPECT_FALSE(file.Write(dir.File("out.txt"), {SVyrRoi::MakeLine("a", 0, 0, 1, 1)}));
  EXPECT_NE(file.GetError().find("unknown ROI file extension"), std::string::npos);
  // Looks at the directory after all the failed writes, so an output file or a temporary one left
  // behind by any of them shows up here.
  EXPECT_TRUE(dir.List().empty());
}

} // namespace
