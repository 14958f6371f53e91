// End-to-end: curves and moving regions — path --spline and --join round,
// straighten (its layout against the band's table, its pages, types and
// calibration), kymographs that follow a --track, and their bad input.
#include "VyrCsvTable.h"
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrRoiFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Calls `value` once for each pixel, row by row, and stores the result in `type`. The default
// float32 holds whole numbers up to 2^24 exactly, so index.tif's largest value, 40 * 39 + 39 =
// 1599, reads back unchanged.
CVyrImage Fill(int width, int height, const std::function<double(int, int)>& value,
               EVyrPixelType type = VYR_PIXEL_F32) {
  CVyrImage image;
  image.Create(width, height, type);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.SetValue(x, y, value(x, y));
    }
  }
  return image;
}

// A pattern of no symmetry, moved by `shift` pixels along x.
double Drift(int x, int y, int shift) { return ((x - shift + 40) * (x - shift + 40) + 7 * y) % 101; }

// Images of this file, written once:
//   index.tif    40 x 40 float32, value 40 y + x: each pixel its own value
//   drift.tif    5 pages of 48 x 24 float32, page p the pattern moved by p
//   calib.tif    coord.tif's values, calibrated 0.5 x 0.5 µm, 2 s a frame
const CVyrTempDir& Images() {
  // Declared before `written`, so the directory exists when the initialiser below writes into it.
  // Both are built on the first call and shared by the later ones, so tests must treat these files
  // as read-only and put their output in a directory of their own.
  static const CVyrTempDir dir;
  static const bool written = [] {
    CVyrImageFile file;
    std::vector<CVyrImage> drift;
    // Page p at x + p equals page 0 at x: Drift(6, 0, 1) and Drift(5, 0, 0) are both 45 * 45 % 101
    // = 5. A region that moves right by one pixel a page therefore reads the same values on every
    // page, which the track tests rely on.
    for (int p = 0; p < 5; ++p) {
      drift.push_back(Fill(48, 24, [p](int x, int y) { return Drift(x, y, p); }));
    }
    SVyrCalibration calibration;
    calibration.pixel_width = 0.5;
    calibration.pixel_height = 0.5;
    calibration.unit = "µm";
    calibration.frame_interval = 2;
    calibration.time_unit = "s";
    calibration.source = VYR_CALIBRATION_IMAGEJ;
    const CVyrImage coord = Fill(40, 30, [](int x, int y) { return VyrCoordinateValue(x, y); });
    // The calls run left to right and stop at the first failure. So calib.tif is already written
    // when its calibration is added, and the error thrown below belongs to the call that failed.
    if (!file.Write(dir.File("index.tif"), {Fill(40, 40, [](int x, int y) { return 40 * y + x; })}) ||
        !file.Write(dir.File("drift.tif"), drift) || !file.Write(dir.File("calib.tif"), {coord}) ||
        !file.WriteCalibration(dir.File("calib.tif"), calibration)) {
      // An exception here leaves `written` uninitialised, so the running test fails and the next
      // call of Images() tries the writes again.
      throw std::runtime_error(file.GetError());
    }
    return true;
  }();
  (void)written;
  return dir;
}

// The first call from any test writes all three images; a test that uses only fixtures doesn't
// trigger it.
std::string Image(const std::string& name) { return Images().File(name); }

// Runs the tool and parses what it prints, so `args` must not send the table to a file with -o. A
// function that returns a value can't use ASSERT_EQ, so a failed run is recorded and its output is
// parsed all the same.
SVyrCsvTable Table(const std::vector<std::string>& args) {
  const SVyrToolRun run = VyrRunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return VyrParseCsv(run.out);
}

// A failed read is recorded but doesn't stop the test. Callers therefore check the page count
// first or take a page with at(0), which throws on an empty list.
std::vector<CVyrImage> ReadPages(const std::string& path) {
  CVyrImageFile file;
  std::vector<CVyrImage> pages;
  EXPECT_TRUE(file.Read(path, &pages)) << file.GetError();
  return pages;
}

// The temporary stream is closed at the end of the statement, so the tool that runs next finds the
// whole text on disk. Binary mode keeps each line end a single '\n' on every platform.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that can't be opened gives an empty string, which then fails the comparison with the
// expected text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VyrSampleStraighten, LaysOutTheBandOfReduceNoneRowForRow) {
  // Along a straight line the band's rows are its offsets: row r holds the
  // column of offset (W - 1) / 2 - r, the normal's side on top.
  const CVyrTempDir out;
  const std::vector<std::string> points = {"3.5", "4", "30", "19.25"};
  std::vector<std::string> band = {"path", VyrFixture("coord.tif")};
  band.insert(band.end(), points.begin(), points.end());
  band.insert(band.end(), {"--width", "5", "--reduce", "none"});
  const SVyrCsvTable table = Table(band);
  std::vector<std::string> straighten = {"straighten", VyrFixture("coord.tif")};
  straighten.insert(straighten.end(), points.begin(), points.end());
  // The type float64 matters: the default float32 would round the samples, and the comparison with
  // the table below is for equal values, not near ones.
  straighten.insert(straighten.end(), {"--width", "5", "--type", "float64", "-o", out.File("s.tif")});
  const SVyrToolRun run = VyrRunTool(straighten);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<CVyrImage> pages = ReadPages(out.File("s.tif"));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].GetPixelType(), VYR_PIXEL_F64);
  // One image column for each sample along the line, so the width must equal the number of table
  // rows; the loop below uses the same index for both.
  ASSERT_EQ(pages[0].GetWidth(), static_cast<int>(table.rows.size()));
  ASSERT_EQ(pages[0].GetHeight(), 5);
  // From r = 0 to 4, (5 - 1) / 2 - r gives +2, +1, 0, -1, -2. The order of these names is the
  // layout under test.
  const char* const offsets[] = {"value@+2", "value@+1", "value@0", "value@-1", "value@-2"};
  for (int r = 0; r < 5; ++r) {
    const std::vector<double> column = table.Column(offsets[r]);
    for (int i = 0; i < pages[0].GetWidth(); ++i) {
      ASSERT_EQ(pages[0].GetValue(i, r), column[static_cast<std::size_t>(i)]) << "row " << r << ", column " << i;
    }
  }
}

TEST(VyrSampleStraighten, StraightensEveryPageInTheImagesTypeOrFloat) {
  const CVyrTempDir out;
  // Each page of --all-pages is what --page gives that page alone.
  const std::vector<std::string> band = {
      "straighten", VyrFixture("stack.tif"), "2", "2.5", "12", "6", "25", "3", "--width", "3", "--type", "float64"};
  std::vector<std::string> all = band;
  all.insert(all.end(), {"--all-pages", "-o", out.File("all.tif")});
  ASSERT_EQ(VyrRunTool(all).exitCode, 0);
  const std::vector<CVyrImage> pages = ReadPages(out.File("all.tif"));
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    std::vector<std::string> one = band;
    // Every pass overwrites one.tif, so the page is read back before the next pass starts.
    one.insert(one.end(), {"--page", std::to_string(p), "-o", out.File("one.tif")});
    ASSERT_EQ(VyrRunTool(one).exitCode, 0);
    const CVyrImage alone = ReadPages(out.File("one.tif")).at(0);
    const CVyrImage& page = pages[static_cast<std::size_t>(p)];
    ASSERT_EQ(page.GetWidth(), alone.GetWidth());
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < page.GetWidth(); ++x) {
        ASSERT_EQ(page.GetValue(x, y), alone.GetValue(x, y)) << "page " << p;
      }
    }
    // The pages differ: each is read from its own page.
    EXPECT_EQ(std::floor(page.GetValue(0, 1) / 100000), p);
  }
  // The default is float32, the float64 values rounded; --type same keeps a
  // 16-bit image's type, each value rounded half up.
  ASSERT_EQ(VyrRunTool({"straighten", VyrFixture("coord16.png"), "2", "2.5", "12", "6", "25", "3", "--width", "3", "-o",
                        out.File("f.tif")})
                .exitCode,
            0);
  ASSERT_EQ(VyrRunTool({"straighten", VyrFixture("coord16.png"), "2", "2.5", "12", "6", "25", "3", "--width", "3",
                        "--type", "same", "-o", out.File("same.png")})
                .exitCode,
            0);
  // The float64 run is the unrounded reference for the two files above.
  ASSERT_EQ(VyrRunTool({"straighten", VyrFixture("coord16.png"), "2", "2.5", "12", "6", "25", "3", "--width", "3",
                        "--type", "float64", "-o", out.File("d.tif")})
                .exitCode,
            0);
  const CVyrImage f = ReadPages(out.File("f.tif")).at(0);
  const CVyrImage same = ReadPages(out.File("same.png")).at(0);
  const CVyrImage d = ReadPages(out.File("d.tif")).at(0);
  EXPECT_EQ(f.GetPixelType(), VYR_PIXEL_F32);
  EXPECT_EQ(same.GetPixelType(), VYR_PIXEL_U16);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < d.GetWidth(); ++x) {
      // Narrowing the exact value to float and widening it again gives the one result a correctly
      // rounded float32 file can hold, so no tolerance is needed.
      EXPECT_EQ(f.GetValue(x, y), static_cast<double>(static_cast<float>(d.GetValue(x, y))));
    }
  }
  // --type same rounds each tap before the layout: on this linear image
  // that is the rounded value of the exact one wherever no tap is cut short.
  EXPECT_EQ(same.GetValue(0, 1), std::floor(d.GetValue(0, 1) + 0.5));
}

TEST(VyrSampleStraighten, CarriesTheImagesCalibration) {
  // A horizontal line samples one pixel a column: 0.5 µm both ways.
  const CVyrTempDir out;
  ASSERT_EQ(
      VyrRunTool({"straighten", Image("calib.tif"), "2", "10", "30", "10", "--width", "5", "-o", out.File("s.tif")})
          .exitCode,
      0);
  const SVyrToolRun info = VyrRunTool({"info", out.File("s.tif")});
  EXPECT_NE(info.out.find("calibration: 0.5 x 0.5 µm per pixel"), std::string::npos) << info.out;
  // Without a calibration the file has none.
  ASSERT_EQ(VyrRunTool({"straighten", VyrFixture("coord.tif"), "2", "10", "30", "10", "--width", "5", "-o",
                        out.File("plain.tif")})
                .exitCode,
            0);
  EXPECT_EQ(VyrRunTool({"info", out.File("plain.tif")}).out.find("calibration"), std::string::npos);
}

TEST(VyrSampleCurves, SplineRunsThroughTheEndsAPixelAStep) {
  const SVyrCsvTable table = Table({"path", VyrFixture("coord.tif"), "3", "4", "20.5", "12", "34", "6", "--spline"});
  const std::vector<double> x = table.Column("x");
  const std::vector<double> y = table.Column("y");
  const std::vector<double> distance = table.Column("distance");
  // The straight legs measure about 19.24 and 14.77 pixels, 34.01 together, and a curve through
  // the three points can't be shorter. Samples at 0 to 34 pixels make 35, and the end point one
  // more. The ASSERT also keeps front() and back() below off an empty column.
  ASSERT_GT(x.size(), 35u);
  EXPECT_EQ(x.front(), 3.0);
  EXPECT_EQ(y.front(), 4.0);
  EXPECT_EQ(x.back(), 34.0);
  EXPECT_EQ(y.back(), 6.0);
  // Chords of one pixel of arc: a hair under a pixel; the last one shorter.
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    // The loop stops before the last step, which covers only what is left of the arc.
    EXPECT_NEAR(distance[i] - distance[i - 1], 1.0, 1e-3) << "step " << i;
  }
  // A polyline through the same points passes the middle one; the spline
  // too, between two of its samples.
  bool near = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Samples lie one pixel of arc apart, so a curve that passes through (20.5, 12) has one at
    // most half a pixel from it.
    near = near || std::hypot(x[i] - 20.5, y[i] - 12) <= 0.5;
  }
  EXPECT_TRUE(near);
}

TEST(VyrSampleCurves, RoundJoinReadsTheOuterCornerOfARightAngle) {
  // Right, then down through (20, 10): the band's outer corner is the
  // square 21..24 x 6..9 (width 9: offsets up to 4), which each segment's
  // own normal leaves unread.
  const std::vector<std::string> path = {"path", Image("index.tif"), "8", "10",       "20",   "10",      "20",
                                         "25",   "--width",          "9", "--reduce", "none", "--order", "0"};
  // Gathers the band's values as a set, since only whether a pixel was read matters, not how
  // often. Four columns come before the nine of the band. In index.tif each value names one pixel,
  // and order 0 reads it unmixed with its neighbours.
  const auto read = [](const SVyrCsvTable& table) {
    std::set<double> values;
    for (const std::vector<double>& row : table.rows) {
      for (std::size_t c = 4; c < 4 + 9; ++c) {
        values.insert(row[c]);
      }
    }
    return values;
  };
  std::vector<std::string> round = path;
  round.insert(round.end(), {"--join", "round"});
  const std::set<double> segment = read(Table(path));
  const std::set<double> fan = read(Table(round));
  int missed = 0;
  for (int y = 6; y <= 9; ++y) {
    for (int x = 21; x <= 24; ++x) {
      // The fan about the corner reaches 4 pixels, the largest offset. Pixel (23, 8) is 3.6 away
      // and must appear as 40 * 8 + 23 = 343; (24, 6) is 5.7 away and isn't asked for.
      if (std::hypot(x - 20, y - 10) <= 4.0) {
        EXPECT_EQ(fan.count(40 * y + x), 1u) << x << ", " << y;
        missed += segment.count(40 * y + x) == 0 ? 1 : 0;
      }
    }
  }
  // Shows that the default join does leave some of these pixels out; otherwise the check on the
  // fan would prove nothing about --join round.
  EXPECT_GT(missed, 0);
}

struct STrackCase {
  const char* name;
  std::vector<std::string> args;
  // One key frame a row: the page from 0, then x and y of each vertex. The header row may be left
  // out.
  std::string track;
  /// Rows compared exactly, or within this (a spline's samples move with
  /// its vertices only to the rounding).
  double tolerance;
};

TEST(VyrSampleTrack, FollowsAPatternThatMovesAPixelAFrame) {
  const CVyrTempDir out;
  const STrackCase cases[] = {
      {"line, inclusive", {"line", Image("drift.tif")}, "page,x0,y0,x1,y1\n0,2,3,18,3\n4,6,3,22,3\n", 0.0},
      // Key frames at pages 1 and 3 only: page 0 held at page 1's (so its row
      // differs), page 4 moved on from page 3's by the same step.
      {"path", {"path", Image("drift.tif")}, "0,2.5,3,18.5,3,18.5,15\n4,6.5,3,22.5,3,22.5,15\n", 0.0},
      {"spline",
       {"path", Image("drift.tif"), "--spline"},
       "0,2.5,3,12,9.5,20,4,26,18\n2,4.5,3,14,9.5,22,4,28,18\n4,6.5,3,16,9.5,24,4,30,18\n",
       1e-4},
  };
  for (const STrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(out.File("track.csv"), c.track);
    std::vector<std::string> args = c.args;
    // Each case overwrites the same files, so the regions compared after the loop are those of the
    // last case, the spline. A case added behind it would change that text.
    args.insert(args.end(), {"--track", out.File("track.csv"), "--all-pages", "--kymograph", out.File("k.tif"),
                             "--track-regions", out.File("regions.csv"), "-o", out.File("t.csv")});
    const SVyrToolRun run = VyrRunTool(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<CVyrImage> kymo = ReadPages(out.File("k.tif"));
    ASSERT_EQ(kymo.size(), 1u);
    ASSERT_EQ(kymo[0].GetHeight(), 5);
    for (int p = 1; p < 5; ++p) {
      for (int i = 0; i < kymo[0].GetWidth(); ++i) {
        // Row p of the kymograph is page p. The region moves with the pattern, so each row must
        // repeat row 0; a NaN from a shorter row would fail here too.
        ASSERT_NEAR(kymo[0].GetValue(i, p), kymo[0].GetValue(i, 0), c.tolerance) << "page " << p << ", sample " << i;
      }
    }
  }
  // The regions file holds each page's coordinates, readable as a track.
  EXPECT_EQ(ReadText(out.File("regions.csv")), "page,x0,y0,x1,y1,x2,y2,x3,y3\n"
                                               "0,2.5,3,12,9.5,20,4,26,18\n"
                                               "1,3.5,3,13,9.5,21,4,27,18\n"
                                               "2,4.5,3,14,9.5,22,4,28,18\n"
                                               "3,5.5,3,15,9.5,23,4,29,18\n"
                                               "4,6.5,3,16,9.5,24,4,30,18\n");
}

TEST(VyrSampleTrack, HoldsTheRegionBeforeTheFirstKeyFrameAndAfterTheLast) {
  const CVyrTempDir out;
  // Pages 0 and 4 lie outside the key frames and take the nearest one unchanged. Page 2 is
  // halfway, so each coordinate is a mean: (2 + 4) / 2 = 3, (3 + 5) / 2 = 4, 19 and 6.
  WriteText(out.File("track.csv"), "1,2,3,18,3\n3,4,5,20,9\n");
  const SVyrToolRun run =
      VyrRunTool({"line", Image("drift.tif"), "--track", out.File("track.csv"), "--all-pages", "--kymograph",
                  out.File("k.tif"), "--track-regions", out.File("r.csv"), "-o", out.File("t.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText(out.File("r.csv")),
            "page,x0,y0,x1,y1\n0,2,3,18,3\n1,2,3,18,3\n2,3,4,19,6\n3,4,5,20,9\n4,4,5,20,9\n");
  // Page 2's line is longer than page 0's: the kymograph is as wide as the
  // longest and the shorter rows end in NaN.
  const CVyrImage kymo = ReadPages(out.File("k.tif")).at(0);
  ASSERT_EQ(kymo.GetWidth(), 18); // ceil(hypot(16, 6) + 1)
  // Page 0's line is 16 pixels long and takes 17 samples, columns 0 to 16, so column 17 is past
  // its end. Page 3's line, 16 by 4 pixels, is about 16.5 long and reaches it.
  EXPECT_TRUE(std::isnan(kymo.GetValue(17, 0)));
  EXPECT_FALSE(std::isnan(kymo.GetValue(17, 3)));
}

// Takes the region by value, so one without a position can be reused for several key frames.
// Positions count from 1 and pages from 0: both {1, 0, 0, 0} and a frame of 1 mean page 0.
SVyrRoi AtPage(SVyrRoi roi, SVyrRoiPosition position) {
  roi.position = position;
  return roi;
}

// A failed ASSERT returns from this helper only; the calling test goes on. The extension in `path`
// is all that tells the file format.
void WriteRois(const std::string& path, const std::vector<SVyrRoi>& rois) {
  CVyrRoiFile file;
  ASSERT_TRUE(file.Write(path, rois)) << file.GetError();
}

// A ROI set as key frames gives the kymograph of the same track in CSV, bit
// for bit: the regions are placed by their positions (a stack position, or a
// frame on a file without axes), whatever their order in the set.
TEST(VyrSampleTrack, RoiSetKeyFramesEqualTheCsvTrack) {
  const CVyrTempDir out;
  struct SCase {
    const char* name;
    const char* command;
    std::string csv;
    std::vector<SVyrRoi> rois;
  };
  // The line's regions are listed last page first, to show that position decides and not order.
  // Its positions {0, 0, 0, 5} and {1, 0, 0, 0} are pages 4 and 0 of the CSV.
  const SCase cases[] = {
      {"line",
       "line",
       "0,2,3,18,3\n4,6,3,22,3\n",
       {AtPage(SVyrRoi::MakeLine("end", 6, 3, 22, 3), {0, 0, 0, 5}),
        AtPage(SVyrRoi::MakeLine("start", 2, 3, 18, 3), {1, 0, 0, 0})}},
      {"path",
       "path",
       "1,3.5,3,19.5,3,19.5,15\n3,5.5,3,21.5,3,21.5,15\n",
       {AtPage(SVyrRoi::MakePolyline("a", {{3.5, 3}, {19.5, 3}, {19.5, 15}}), {2, 0, 0, 0}),
        AtPage(SVyrRoi::MakePolyline("b", {{5.5, 3}, {21.5, 3}, {21.5, 15}}), {4, 0, 0, 0})}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(out.File("track.csv"), c.csv);
    WriteRois(out.File("track.zip"), c.rois);
    for (const char* track : {"track.csv", "track.zip"}) {
      const SVyrToolRun run =
          VyrRunTool({c.command, Image("drift.tif"), "--track", out.File(track), "--all-pages", "--kymograph",
                      out.File(std::string(track) + ".tif"), "-o", out.File("t.csv")});
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const std::vector<CVyrImage> csv = ReadPages(out.File("track.csv.tif"));
    const std::vector<CVyrImage> rois = ReadPages(out.File("track.zip.tif"));
    ASSERT_EQ(rois.size(), 1u);
    ASSERT_EQ(csv.size(), 1u);
    ASSERT_EQ(rois[0].GetHeight(), 5);
    ASSERT_EQ(rois[0].GetWidth(), csv[0].GetWidth());
    for (int p = 0; p < 5; ++p) {
      for (int i = 0; i < rois[0].GetWidth(); ++i) {
        ASSERT_EQ(rois[0].GetValue(i, p), csv[0].GetValue(i, p)) << "page " << p << ", sample " << i;
        // Only the line has key frames on the first and last page and so follows the pattern
        // throughout. The path is held still on pages 0 and 4, so its rows differ there. This
        // check catches both kinds of track going wrong in the same way.
        if (std::string(c.name) == "line") {
          ASSERT_EQ(rois[0].GetValue(i, p), rois[0].GetValue(i, 0)) << "page " << p << ", sample " << i;
        }
      }
    }
  }
}

TEST(VyrSampleTrack, RoiSetsThatAreNoTrackAreRefusedInOneLine) {
  const CVyrTempDir out;
  const SVyrRoi line = SVyrRoi::MakeLine("l", 2, 3, 18, 3);
  const SVyrRoi path = SVyrRoi::MakePolyline("p", {{2, 3}, {18, 3}, {18, 9}});
  const SVyrRoi longer = SVyrRoi::MakePolyline("q", {{2, 3}, {18, 3}, {18, 9}, {20, 9}});
  SVyrRoi freehand = SVyrRoi::MakePolyline("f", {{1, 2}, {5, 6}, {7, 8}});
  // Three vertices, as many as `path` has, so the kind is the only thing that can get this region
  // refused.
  freehand.kind = VYR_ROI_FREELINE;
  struct SCase {
    const char* name;
    const char* command;
    std::vector<SVyrRoi> rois;
    const char* message;
  };
  // In "one page twice" the stack position 2 and the frame 2 both mean page 1, so the clash is
  // found across the two ways to give a place.
  const SCase cases[] = {
      {"mixed kinds",
       "path",
       {AtPage(path, {1, 0, 0, 0}), AtPage(freehand, {2, 0, 0, 0})},
       "'f' is a freehand line, the first region a segmented line: key frames of one kind"},
      {"a line on the path command", "path", {AtPage(line, {1, 0, 0, 0})}, "'l' is a line: the path command's"},
      {"vertex counts",
       "path",
       {AtPage(path, {1, 0, 0, 0}), AtPage(longer, {3, 0, 0, 0})},
       "'q' has 4 vertices, the first region 3"},
      {"no position",
       "line",
       {AtPage(line, {1, 0, 0, 0}), SVyrRoi::MakeLine("free", 1, 2, 3, 4)},
       "'free' has no position in the stack"},
      {"one page twice",
       "line",
       {AtPage(line, {2, 0, 0, 0}), AtPage(SVyrRoi::MakeLine("m", 1, 2, 3, 4), {0, 0, 0, 2})},
       "'m' lies on page 1 as 'l' does"},
      {"a slice without axes", "line", {AtPage(line, {0, 0, 2, 1})}, "the image declares no axes to place it"},
      {"GeoJSON", "line", {line}, "GeoJSON holds no stack positions"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file type hangs on the case's name, so renaming the GeoJSON case would write a zip
    // instead.
    const std::string file = std::string(c.name) == "GeoJSON" ? "track.geojson" : "track.zip";
    WriteRois(out.File(file), c.rois);
    const SVyrToolRun run = VyrRunTool(
        {c.command, Image("drift.tif"), "--track", out.File(file), "--all-pages", "--kymograph", out.File("k.tif")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The first line end must be the last character, which makes the message exactly one line. An
    // empty message would pass this comparison, as both sides are then npos; the search above is
    // what rejects it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(out.List(), std::vector<std::string>{file});
    // The next case may use the other file name, and a file left behind would then fail its
    // directory listing.
    std::filesystem::remove(out.File(file));
  }
}

struct SBadCase {
  const char* name;
  std::vector<std::string> args;
  std::string track; ///< written to track.csv first, when not empty
  // 2 when the command line itself is wrong, 1 when the track file is missing or its contents are
  // refused. A repeated spline point gives 2 as an argument but 1 in a track.
  int exitCode;
  const char* message;
};

TEST(VyrSampleCurves, BadInputIsOneLineAndWritesNothing) {
  const CVyrTempDir out;
  const std::string track = out.File("track.csv");
  const std::string kymo = out.File("k.tif");
  const std::vector<std::string> tracked = {"--track", track, "--all-pages", "--kymograph", kymo};
  // Copies its first argument, so `tracked` can be appended to many command lines unchanged.
  const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string drift = Image("drift.tif");
  const SBadCase cases[] = {
      {"straighten, one point",
       {"straighten", drift, "1", "2", "--width", "3", "-o", kymo},
       "",
       2,
       "at least two points"},
      {"straighten, repeated point",
       {"straighten", drift, "1", "2", "1", "2", "5", "6", "--width", "3", "-o", kymo},
       "",
       2,
       "points 0 and 1 are the same"},
      {"straighten, no width", {"straighten", drift, "1", "2", "5", "6", "-o", kymo}, "", 2, "--width is required"},
      {"spline, repeated point",
       {"path", drift, "1", "2", "5", "6", "5", "6", "--spline"},
       "",
       2,
       "points 1 and 2 are the same"},
      {"spline with a join", {"path", drift, "1", "2", "5", "6", "--spline", "--join", "round"}, "", 2, "excludes"},
      {"track with coordinates", with({"line", drift, "1", "2", "5", "6"}, tracked), "0,1,2,5,6\n", 2,
       "no coordinates"},
      {"track without pages", {"path", drift, "--track", track}, "0,1,2,5,6\n", 2, "--all-pages"},
      {"track, pages out of order", with({"path", drift}, tracked), "2,1,2,5,6\n1,1,2,5,7\n", 1,
       "line 2: page 1 does not follow page 2"},
      {"track, missing column", with({"path", drift}, tracked), "0,1,2,5,6\n3,1,2,5\n", 1, "line 2: 3 coordinates"},
      {"track, one point", with({"path", drift}, tracked), "0,1,2\n", 1, "line 1: 2 coordinates"},
      {"track, NaN", with({"line", drift}, tracked), "0,1,nan,5,6\n", 1, "line 1: y0: 'nan' is not a finite number"},
      {"track, a line of three points", with({"line", drift}, tracked), "0,1,2,5,6,7,8\n", 1,
       "6 coordinates after the page, 4 wanted"},
      {"track, repeated point of a spline", with({"path", drift, "--spline"}, tracked),
       "0,1,2,5,6,9,9\n4,1,2,1,2,9,9\n", 1, "page 4: path: two consecutive points"},
      {"track, empty", with({"path", drift}, tracked), "page,x0,y0,x1,y1\n", 1, "no key frame"},
      {"track, missing file",
       with({"path", drift}, {"--track", out.File("none.csv"), "--all-pages", "--kymograph", kymo}), "", 1,
       "none.csv: cannot open"},
  };
  for (const SBadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A case without a track leaves an earlier case's track.csv in place. The missing-file case
    // therefore names none.csv, which no case writes.
    if (!c.track.empty()) {
      WriteText(track, c.track);
    }
    const SVyrToolRun run = VyrRunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> left = out.List();
    // Takes out the test's own input if it is there and does nothing if it isn't, so whatever
    // remains was written by the tool.
    std::erase(left, "track.csv");
    // The text after << is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

} // namespace
