// End-to-end: profiles through the profile layer — bands of --width with their
// reductions, reading orders and border modes, inclusive lines, paths, gaps
// in the plot, the band in the overlay, and kymographs on several workers.
#include "VyrCsvTable.h"
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Images of this file, written once:
//   step.tif    24 x 16 float32: x + 100 where y >= 8, x above (a step
//               across horizontal lines, so that the values across a band
//               differ and each reduction gives its own answer)
//   moving.tif  5 pages of 32 x 24 float32, each page its own pattern
double StepValue(double x, double y) { return x + (y >= 8 ? 100.0 : 0.0); }

CVyrImage Fill(int width, int height, const std::function<double(int, int)>& value) {
  CVyrImage image;
  image.Create(width, height, VYR_PIXEL_F32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.SetValue(x, y, value(x, y));
    }
  }
  return image;
}

const CVyrTempDir& Images() {
  static const CVyrTempDir dir;
  static const bool written = [] {
    CVyrImageFile file;
    std::vector<CVyrImage> moving;
    for (int p = 0; p < 5; ++p) {
      moving.push_back(Fill(32, 24, [p](int x, int y) { return (x * x + 3 * y * (p + 1) + 17 * p) % 97 + 0.25 * p; }));
    }
    if (!file.Write(dir.File("step.tif"), {Fill(24, 16, StepValue)}) || !file.Write(dir.File("moving.tif"), moving)) {
      throw std::runtime_error(file.GetError());
    }
    return true;
  }();
  (void)written;
  return dir;
}

std::string Image(const std::string& name) { return Images().File(name); }

SVyrCsvTable Table(const std::vector<std::string>& args) {
  const SVyrToolRun run = VyrRunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return VyrParseCsv(run.out);
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

using FValue = double (*)(double x, double y);

struct SBandCase {
  const char* name;
  std::vector<std::string> args;
  /// Every column named here, at each sample (x, y), against its value.
  std::vector<std::pair<std::string, FValue>> columns;
};

TEST(VyrSampleBand, ReducesTheValuesAcrossTheBand) {
  // Along y = 8 from left to right the offsets run against the normal (0, -1):
  // offset -1 lies at y = 9 (x + 100), offset +1 at y = 7 (x).
  const std::vector<std::string> line = {"line", Image("step.tif"), "2", "8", "6", "8"};
  const SBandCase cases[] = {
      // Width 3: x + 100, x + 100, x.
      {"mean", With(line, {"--width", "3"}), {{"value", [](double x, double) { return (3 * x + 200) / 3; }}}},
      {"median",
       With(line, {"--width", "3", "--reduce", "median"}),
       {{"value", [](double x, double) { return x + 100; }}}},
      {"min", With(line, {"--width", "3", "--reduce", "min"}), {{"value", [](double x, double) { return x; }}}},
      {"max", With(line, {"--width", "3", "--reduce", "max"}), {{"value", [](double x, double) { return x + 100; }}}},
      {"sum",
       With(line, {"--width", "3", "--reduce", "sum"}),
       {{"value", [](double x, double) { return 3 * x + 200; }}}},
      {"none",
       With(line, {"--width", "3", "--reduce", "none"}),
       {{"value@-1", [](double x, double) { return x + 100; }},
        {"value@0", [](double x, double) { return x + 100; }},
        {"value@+1", [](double x, double) { return x; }},
        {"inside@-1", [](double, double) { return 1.0; }},
        {"inside@+1", [](double, double) { return 1.0; }}}},
      // Width 4: offsets at half pixels, y = 9.5, 8.5, 7.5 (half way up the
      // step, linearly) and 6.5.
      {"even width, none",
       With(line, {"--width", "4", "--reduce", "none"}),
       {{"value@-1.5", [](double x, double) { return x + 100; }},
        {"value@-0.5", [](double x, double) { return x + 100; }},
        {"value@+0.5", [](double x, double) { return x + 50; }},
        {"value@+1.5", [](double x, double) { return x; }}}},
      {"even width, median: the mean of the middle two",
       With(line, {"--width", "4", "--reduce", "median"}),
       {{"value", [](double x, double) { return x + 75; }}}},
      // --nearest is order 0 in a band too: y = 7.5 reads row 8.
      {"nearest",
       With(line, {"--width", "4", "--reduce", "none", "--nearest"}),
       {{"value@+0.5", [](double x, double) { return x + 100; }}, {"value@+1.5", [](double x, double) { return x; }}}},
      // From right to left the normal turns: offset -1 lies at y = 7.
      {"reversed",
       {"line", Image("step.tif"), "6", "8", "2", "8", "--width", "3", "--reduce", "none"},
       {{"value@-1", [](double x, double) { return x; }}, {"value@+1", [](double x, double) { return x + 100; }}}},
      // Downwards the offsets run along x: offset -1 at x - 1.
      {"vertical, across the step",
       {"line", Image("step.tif"), "5", "4", "5", "12", "--width", "3", "--reduce", "none"},
       {{"value@-1", [](double x, double y) { return StepValue(x - 1, y); }},
        {"value@0", [](double x, double y) { return StepValue(x, y); }},
        {"value@+1", [](double x, double y) { return StepValue(x + 1, y); }}}},
  };
  for (const SBandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SVyrCsvTable table = Table(c.args);
    ASSERT_FALSE(table.rows.empty());
    const std::vector<double> xs = table.Column("x");
    const std::vector<double> ys = table.Column("y");
    for (const auto& [name, value] : c.columns) {
      const std::vector<double> column = table.Column(name);
      ASSERT_EQ(column.size(), xs.size()) << name;
      for (std::size_t i = 0; i < column.size(); ++i) {
        EXPECT_EQ(column[i], value(xs[i], ys[i])) << name << " at sample " << i;
      }
    }
  }

  // A circle's band is concentric: offset -1 one pixel nearer the centre.
  // Read from the nearest pixel of the coordinate image, each value names the
  // pixel read, which lies within half a diagonal of its point.
  const SVyrCsvTable ring = Table(
      {"circle", VyrFixture("coord.tif"), "20", "15", "25", "15", "--width", "3", "--reduce", "none", "--order", "0"});
  ASSERT_GT(ring.rows.size(), 30u);
  const char* const names[] = {"value@-1", "value@0", "value@+1"};
  for (int r = 0; r < 3; ++r) {
    const std::vector<double> values = ring.Column(names[r]);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double px = std::fmod(values[i], 1000.0);
      const double py = std::floor(values[i] / 1000.0);
      EXPECT_LE(std::fabs(std::hypot(px - 20, py - 15) - (4 + r)), std::sqrt(0.5)) << names[r] << " sample " << i;
    }
  }
  EXPECT_EQ(ring.rows[0], (std::vector<double>{0, 0, 25, 15, 15024, 15025, 15026, 1, 1, 1}));
}

TEST(VyrSampleBand, KeepsTheBandWholeInTheTable) {
  // Columns per offset, the channels of one offset together, then the inside
  // flags per offset.
  const SVyrCsvTable rgb =
      Table({"line", VyrFixture("rgb.png"), "2", "5", "8", "5", "--width", "2", "--reduce", "none", "--order", "0"});
  EXPECT_EQ(rgb.header,
            (std::vector<std::string>{"index", "distance", "x", "y", "red@-0.5", "green@-0.5", "blue@-0.5", "red@+0.5",
                                      "green@+0.5", "blue@+0.5", "inside@-0.5", "inside@+0.5"}));
  // Offset -0.5 at y = 5.5 reads row 6, +0.5 at y = 4.5 row 5: green is 20 y.
  EXPECT_EQ(rgb.Column("green@-0.5"), std::vector<double>(7, 120.0));
  EXPECT_EQ(rgb.Column("green@+0.5"), std::vector<double>(7, 100.0));

  const SVyrToolRun json = VyrRunTool(
      {"line", Image("step.tif"), "2", "8", "3", "8", "--width", "3", "--reduce", "none", "--format", "json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"region\": {\"kind\": \"line\", \"points\": [[2, 8], [3, 8]]},\n"
                          "  \"interpolation\": \"bilinear\",\n  \"width\": 3,\n  \"reduce\": \"none\",\n"
                          "  \"mode\": \"constant\",\n  \"cval\": 0,\n  \"offsets\": [-1, 0, 1],\n"
                          "  \"channels\": [\"value\"],\n"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"index\": 1, \"distance\": 1, \"x\": 3, \"y\": 8, \"values\": [[103], [103], [3]], "
                          "\"inside\": [true, true, true]}"),
            std::string::npos)
      << json.out;
}

TEST(VyrSampleBand, InclusiveLinesTakeFractionsAndCrossTheBorder) {
  const std::string coord = VyrFixture("coord.tif");
  // Ten pixels long: 11 samples, both ends included, on the half pixels.
  const SVyrCsvTable half = Table({"line", coord, "1.5", "2", "11.5", "2", "--spacing", "inclusive"});
  ASSERT_EQ(half.rows.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(half.Column("x")[i], 1.5 + static_cast<double>(i));
    EXPECT_EQ(half.Column("value")[i], 2001.5 + static_cast<double>(i));
  }
  // 2.75 pixels: ceil(3.75) = 4 samples, the last the end point itself.
  const SVyrCsvTable quarter = Table({"line", coord, "2", "1.25", "2", "4", "--spacing", "inclusive"});
  EXPECT_EQ(quarter.Column("y").front(), 1.25);
  EXPECT_EQ(quarter.Column("y").back(), 4.0);
  EXPECT_EQ(quarter.rows.size(), 4u);

  // From x = -3 to 3 along row 2: three samples outside, read by the mode.
  const std::vector<std::string> across = {"line", coord, "-3", "2", "3", "2", "--spacing", "inclusive"};
  const std::vector<double> inside = {0, 0, 0, 1, 1, 1, 1};
  const struct {
    std::vector<std::string> options;
    std::vector<double> values;
  } modes[] = {
      {{}, {0, 0, 0, 2000, 2001, 2002, 2003}},
      {{"--cval", "7"}, {7, 7, 7, 2000, 2001, 2002, 2003}},
      {{"--mode", "nearest"}, {2000, 2000, 2000, 2000, 2001, 2002, 2003}},
      {{"--mode", "wrap"}, {2037, 2038, 2039, 2000, 2001, 2002, 2003}},
      {{"--mode", "mirror"}, {2003, 2002, 2001, 2000, 2001, 2002, 2003}},
      {{"--mode", "reflect"}, {2002, 2001, 2000, 2000, 2001, 2002, 2003}},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.options.empty() ? "constant 0" : m.options[1]);
    const SVyrCsvTable table = Table(With(across, m.options));
    EXPECT_EQ(table.Column("x"), (std::vector<double>{-3, -2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(table.Column("value"), m.values);
    EXPECT_EQ(table.Column("inside"), inside);
  }
  // Wholly outside: sampled, not refused.
  const SVyrCsvTable outside = Table({"line", coord, "-10", "-5", "-2", "-5", "--spacing", "inclusive"});
  EXPECT_EQ(outside.Column("inside"), std::vector<double>(9, 0.0));
  EXPECT_EQ(outside.Column("value"), std::vector<double>(9, 0.0));
}

TEST(VyrSampleBand, PathRunsThroughEveryVertex) {
  // Three segments, 4 + 3 + 3 pixels: 11 samples, a shared vertex once.
  const std::vector<std::string> path = {"path", VyrFixture("coord.tif"), "1", "1", "5", "1", "5", "4", "2", "4"};
  const SVyrCsvTable table = Table(path);
  const std::vector<double> xs = {1, 2, 3, 4, 5, 5, 5, 5, 4, 3, 2};
  const std::vector<double> ys = {1, 1, 1, 1, 1, 2, 3, 4, 4, 4, 4};
  EXPECT_EQ(table.Column("x"), xs);
  EXPECT_EQ(table.Column("y"), ys);
  EXPECT_EQ(table.Column("distance"), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(table.Column("value")[i], VyrCoordinateValue(xs[i], ys[i])) << "sample " << i;
  }
  // The band turns with the path; a vertex takes the normal of the segment
  // it ends.
  const SVyrCsvTable band = Table(With(path, {"--width", "3", "--reduce", "none"}));
  const std::vector<double> below = band.Column("value@-1");
  const std::vector<double> above = band.Column("value@+1");
  const struct {
    std::size_t sample;
    double below, above;
  } turns[] = {{4, 2005, 5}, {5, 2004, 2006}, {7, 4004, 4006}, {8, 3004, 5004}};
  for (const auto& t : turns) {
    EXPECT_EQ(below.at(t.sample), t.below) << "sample " << t.sample;
    EXPECT_EQ(above.at(t.sample), t.above) << "sample " << t.sample;
  }
  // The JSON names the vertices in doubles.
  const SVyrToolRun json = VyrRunTool({"path", VyrFixture("coord.tif"), "0.5", "1", "3", "1", "--format", "json"});
  EXPECT_NE(json.out.find("\"region\": {\"kind\": \"path\", \"points\": [[0.5, 1], [3, 1]]},"), std::string::npos)
      << json.out;
}

// Runs the tool and reads the one-page picture it wrote to `path`.
CVyrImage Picture(const std::vector<std::string>& args, const std::string& path) {
  const SVyrToolRun run = VyrRunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<CVyrImage> pages = VyrReadPages(path);
  return pages.empty() ? CVyrImage() : std::move(pages[0]);
}

// The columns of a plot that hold pixels of the curve's colour (a blue).
std::vector<int> CurveColumns(const CVyrImage& plot) {
  std::vector<int> columns;
  for (int x = 0; x < plot.GetWidth(); ++x) {
    for (int y = 0; y < plot.GetHeight(); ++y) {
      if (plot.GetValue(x, y, 2) - plot.GetValue(x, y, 0) > 100) {
        columns.push_back(x);
        break;
      }
    }
  }
  return columns;
}

TEST(VyrSampleBand, PlotLeavesGapsWhereTheImageEnds) {
  CVyrTempDir out;
  const std::string coord = VyrFixture("coord.tif");
  // The plot area runs from x = 76 to 696. Distance 0 to 79, the first 40
  // samples outside: the curve starts half way, at about 390.
  const std::vector<int> half = CurveColumns(Picture({"line", coord, "-40", "7", "39", "7", "--spacing", "inclusive",
                                                      "--plot", out.File("p.png"), "-o", out.File("t")},
                                                     out.File("p.png")));
  ASSERT_FALSE(half.empty());
  EXPECT_GT(half.front(), 380);
  EXPECT_GT(half.size(), 290u);

  // To x = width the region reads 0 at the last sample, and today's plot
  // falls to it at the right edge; through the profile layer the sample is a
  // gap and the curve ends at distance 9 of 10, about x = 634.
  const std::vector<std::string> line = {"line", coord,        "30", "7", "40", "7", "--plot", out.File("p.png"),
                                         "-o",   out.File("t")};
  EXPECT_GT(CurveColumns(Picture(line, out.File("p.png"))).back(), 690);
  EXPECT_LT(CurveColumns(Picture(With(line, {"--order", "1"}), out.File("p.png"))).back(), 645);
}

TEST(VyrSampleBand, OverlayOutlinesTheBand) {
  CVyrTempDir out;
  // A band of 5 along row 20: its outer paths lie on rows 18 and 22.
  const CVyrImage overlay = Picture({"line", VyrFixture("gray.png"), "10", "20", "50", "20", "--width", "5",
                                     "--overlay", out.File("o.png"), "--overlay-scale", "1", "-o", out.File("t")},
                                    out.File("o.png"));
  const CVyrImage source = VyrReadPages(VyrFixture("gray.png")).at(0);
  ASSERT_EQ(overlay.GetChannels(), 3);
  for (int x = 16; x <= 44; ++x) {
    SCOPED_TRACE(x);
    for (const int y : {18, 22}) {
      EXPECT_LT(overlay.GetValue(x, y, 0), 30); // cyan
      EXPECT_GT(overlay.GetValue(x, y, 1), 200);
      EXPECT_GT(overlay.GetValue(x, y, 2), 240);
    }
    EXPECT_EQ(overlay.GetValue(x, 20, 2), 0); // the path, yellow
    for (const int y : {16, 24}) {
      EXPECT_EQ(overlay.GetValue(x, y, 1), source.GetValue(x, y)); // the image, untouched
    }
  }
}

TEST(VyrSampleBand, KymographIsTheSameOnAnyNumberOfWorkers) {
  CVyrTempDir out;
  const std::string stack = Image("moving.tif");
  // Cubic, across the border: every page read with the same points.
  const std::vector<std::string> band = {"line",      stack,     "-2.5", "3",       "30.5", "20",     "--spacing",
                                         "inclusive", "--width", "3",    "--order", "3",    "--mode", "reflect"};
  const std::vector<std::vector<std::string>> runs = {
      band, With(band, {"--reduce", "none"}), {"circle", stack, "16", "12", "16", "2"}};
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(run.size());
    std::string first;
    for (const std::string workers : {"1", "3", "8"}) {
      const std::string kymograph = out.File("k" + workers + ".tif");
      const SVyrToolRun done =
          VyrRunTool(With(run, {"--all-pages", "--kymograph", kymograph, "--workers", workers, "-o", out.File("t")}));
      ASSERT_EQ(done.exitCode, 0) << done.err;
      if (first.empty()) {
        first = VyrReadBytes(kymograph);
      } else {
        EXPECT_EQ(VyrReadBytes(kymograph), first) << workers << " workers";
      }
    }
  }
  // Row p of the kymograph is page p's own profile, rounded to float; with
  // --reduce none, in a TIFF page per offset.
  const std::vector<std::string> none = With(band, {"--reduce", "none"});
  VyrRunTool(With(none, {"--all-pages", "--kymograph", out.File("none.tif"), "-o", out.File("t")}));
  const std::vector<CVyrImage> offsets = VyrReadPages(out.File("none.tif"));
  ASSERT_EQ(offsets.size(), 3u); // a TIFF page per offset
  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    const SVyrCsvTable page = Table(With(none, {"--page", std::to_string(p)}));
    const char* const names[] = {"value@-1", "value@0", "value@+1"};
    for (int r = 0; r < 3; ++r) {
      const std::vector<double> values = page.Column(names[r]);
      ASSERT_EQ(offsets[static_cast<std::size_t>(r)].GetWidth(), static_cast<int>(values.size()));
      ASSERT_EQ(offsets[static_cast<std::size_t>(r)].GetHeight(), 5);
      for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(offsets[static_cast<std::size_t>(r)].GetValue(static_cast<int>(i), p),
                  static_cast<double>(static_cast<float>(values[i])))
            << "offset row " << r << " sample " << i;
      }
    }
  }
}

struct SBadCase {
  std::string name;
  std::vector<std::string> args;
  int exitCode;
  std::string message; // a part of the line on standard error
};

TEST(VyrSampleBand, BadOptionsEndWithOneLineAndNoOutput) {
  const CVyrTempDir out;
  const std::string coord = VyrFixture("coord.tif");
  const std::vector<std::string> line = {"line",           coord, "0", "0", "5", "0", "-o", out.File("t.csv"), "--plot",
                                         out.File("p.png")};
  const SBadCase cases[] = {
      {"width 0", With(line, {"--width", "0"}), 2, "--width: '0' is not a width (1, 2, 3, ...)"},
      {"width fraction", With(line, {"--width", "2.5"}), 2, "--width: '2.5' is not an integer"},
      {"reduce", With(line, {"--reduce", "average"}), 2,
       "--reduce: 'average' is not a reduction (mean, median, min, max, sum, none)"},
      {"order", With(line, {"--order", "2"}), 2, "--order: '2' is not an interpolation order (0, 1, 3)"},
      {"mode", With(line, {"--mode", "clamp"}), 2,
       "--mode: 'clamp' is not a border mode (constant, nearest, reflect, mirror, wrap)"},
      {"cval", With(line, {"--cval", "zero"}), 2, "--cval: 'zero' is not a number"},
      {"nearest and linear", With(line, {"--nearest", "--order", "1"}), 2, "--order 1 contradicts --nearest"},
      {"nearest and cubic", With(line, {"--order", "3", "--nearest"}), 2, "--order 3 contradicts --nearest"},
      {"spacing", With(line, {"--spacing", "exclusive"}), 2, "--spacing: 'exclusive' is not a spacing (inclusive)"},
      {"workers 0", With(line, {"--all-pages", "--kymograph", out.File("k.tif"), "--workers", "0"}), 2,
       "--workers: '0' is not a worker count (1, 2, 3, ...)"},
      {"workers without pages", With(line, {"--workers", "2"}), 2, "--workers requires --all-pages"},
      // Fractions only with --spacing inclusive.
      {"fraction",
       {"line", coord, "0", "0", "5", "2.5", "-o", out.File("t.csv")},
       2,
       "Y1: '2.5' is not an integer (fractional end points need --spacing inclusive)"},
      {"fraction with a width",
       {"line", coord, "0.5", "0", "5", "2", "--width", "3", "-o", out.File("t.csv")},
       2,
       "X0: '0.5' is not an integer (fractional end points need --spacing inclusive)"},
      {"infinite end point",
       {"line", coord, "0", "0", "inf", "2", "--spacing", "inclusive"},
       2,
       "X1: 'inf' is not a finite number"},
      {"circle of fractions",
       {"circle", coord, "5", "5", "9.5", "5", "--width", "3"},
       2,
       "PX: '9.5' is not an integer"},
      // A line without --spacing inclusive keeps the region's bounds.
      {"end point outside",
       {"line", coord, "-3", "2", "3", "2", "--width", "3", "-o", out.File("t.csv")},
       1,
       "line end point (X0, Y0) = (-3, 2) lies outside"},
      {"inclusive line too long",
       {"line", coord, "0", "0", "1e9", "0", "--spacing", "inclusive"},
       1,
       "line: the path would have more than 16777216 samples"},
      {"band too large", With(line, {"--width", "10000000"}), 1,
       "--width 10000000: a band of 10000000 paths of 6 samples would read more than 16777216 points"},
      // Paths.
      {"path of one point",
       {"path", coord, "1", "2", "-o", out.File("t.csv")},
       2,
       "path: a path needs at least two points (X0 Y0 X1 Y1)"},
      {"path of an odd count",
       {"path", coord, "1", "2", "3", "4", "5"},
       2,
       "path: 5 coordinates: they come in pairs, X Y"},
      {"path of words", {"path", coord, "1", "2", "3", "four"}, 2, "Y1: 'four' is not a number"},
      {"path of nan", {"path", coord, "1", "2", "nan", "4"}, 2, "X1: 'nan' is not a finite number"},
  };
  for (const SBadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SVyrToolRun run = VyrRunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vyrsample: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(out.List().empty()) << out.List().front();
  }
  const SVyrToolRun help = VyrRunTool({"path", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Examples:\n  vyrsample path "), std::string::npos) << help.out;
}

} // namespace
