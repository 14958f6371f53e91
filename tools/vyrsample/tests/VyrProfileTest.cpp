// End-to-end: the profile subcommands' table, plot, overlay and kymograph.
#include "VyrCsvTable.h"
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the exact-value test. `kind` is both the subcommand given to the tool and the switch
// that picks the library region in Reference. `coords` is a flat list of x, y pairs, and `page`
// counts from 0. The last two flags are compared with what the whole run showed, so true needs at
// least one such sample and false allows none.
struct SProfileCase {
  const char* name;
  const char* kind;
  const char* image;
  std::vector<int> coords;
  int page;
  bool nearest;
  bool fractions; // some values lie between the image's integers
  bool outside;   // some samples lie outside the image
};

// Builds the command line in the order the tool is called: subcommand, image, coordinates, then
// options. `--page` is passed even when it is 0, and no `-o` is given, so the table arrives on
// standard output.
std::vector<std::string> Arguments(const SProfileCase& c) {
  std::vector<std::string> args = {c.kind, VyrFixture(c.image)};
  for (const int v : c.coords) {
    args.push_back(std::to_string(v));
  }
  args.insert(args.end(), {"--page", std::to_string(c.page)});
  if (c.nearest) {
    args.push_back("--nearest");
  }
  return args;
}

// What the library itself gives for the case: the samples, and the values
// extracted into a double image.
struct SReference {
  // Sample i here belongs to column i of `values` and to row i of the printed table; the checks
  // index all three with the same i.
  TVyrPhsPointList samples;
  CVyrImage values;
};

// Computes the expected result without the tool, from the same fixture and coordinates. The region
// is built on a pointer into the local `pages`, so both the sampling and the extraction have to
// happen before this function returns; only the samples and the extracted values leave it.
SReference Reference(const SProfileCase& c) {
  std::vector<CVyrImage> pages = VyrReadPages(VyrFixture(c.image));
  CVyrImage& page = pages.at(static_cast<std::size_t>(c.page));
  TVyrLogPointList points;
  // Takes the coordinates two at a time: {1, 2, 30, 21} becomes (1, 2) and (30, 21). The `i + 1`
  // bound keeps a leftover single coordinate from being read as half a point.
  for (std::size_t i = 0; i + 1 < c.coords.size(); i += 2) {
    points.Add({c.coords[i], c.coords[i + 1]});
  }
  std::unique_ptr<CVyrRxUnidim> region;
  // Circles and arcs share the second class, which is given two points for a circle and three for
  // an arc. A new kind in the case table would land there too unless a branch is added.
  if (std::string(c.kind) == "line") {
    region = std::make_unique<CVyrRxLine>(&page, points);
  } else {
    region = std::make_unique<CVyrRxArc>(&page, points);
  }
  SReference reference;
  EXPECT_TRUE(region->GetPhysicalCoords(&reference.samples));
  // A double target keeps bilinear results with their fractions; an integer type would round away
  // what the test looks for. The second argument of ExtractImg asks for interpolation, hence the
  // negated `nearest`.
  reference.values.SetEmpty(VYR_PIXEL_F64, page.GetChannels());
  EXPECT_TRUE(region->ExtractImg(&reference.values, !c.nearest));
  return reference;
}

// Pixel centres lie on whole coordinates, so a position belongs to the pixel it rounds to, halves
// upwards. For a width of 40, x = -0.5 rounds to 0 and is inside, 39.4 rounds to 39 and is inside,
// while 39.5 rounds to 40 and is outside.
bool Inside(double x, double y, int width, int height) {
  const double px = std::floor(x + 0.5);
  const double py = std::floor(y + 0.5);
  return px >= 0 && px < width && py >= 0 && py < height;
}

// Checks the table against two independent sources: the library's own samples and values, and, on
// the coordinate images, the value that the pixel's position and page predict. The comparisons are
// exact, so the printed numbers must carry enough digits to read back as the same doubles.
TEST(VyrSampleProfile, PrintsTheExactValuesOfEverySample) {
  const SProfileCase cases[] = {
      // 16-bit image, diagonal, bilinear: the values fall between the pixels'
      // integers and must not be rounded to them.
      {"diagonal on 16 bits", "line", "coord16.png", {1, 2, 30, 21}, 0, false, true, false},
      {"diagonal, nearest", "line", "coord16.png", {1, 2, 30, 21}, 0, true, false, false},
      // Horizontal lines may reach x = width: the last sample reads 0 there.
      {"horizontal to x = width", "line", "coord.tif", {30, 7, 40, 7}, 0, false, false, true},
      {"vertical upwards", "line", "coord.tif", {3, 29, 3, 0}, 0, false, false, false},
      {"circle partly outside", "circle", "coord.tif", {36, 15, 36, 5}, 0, true, false, true},
      {"arc on RGB", "arc", "rgb.png", {2, 8, 10, 1, 18, 8}, 0, false, true, false},
      {"page 2 of a stack", "line", "stack.tif", {0, 5, 31, 1}, 2, true, false, false},
  };
  for (const SProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SVyrToolRun run = VyrRunTool(Arguments(c));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Samples outside the image are a normal result, so even the cases that leave it must print
    // nothing to standard error.
    EXPECT_EQ(run.err, "");
    const SVyrCsvTable table = VyrParseCsv(run.out);
    const SReference reference = Reference(c);
    const int channels = reference.values.GetChannels();
    const std::vector<std::string> names =
        channels == 3 ? std::vector<std::string>{"red", "green", "blue"} : std::vector<std::string>{"value"};
    std::vector<std::string> header = {"index", "distance", "x", "y"};
    header.insert(header.end(), names.begin(), names.end());
    header.push_back("inside");
    EXPECT_EQ(table.header, header);
    // Fatal on a mismatch, because the loop below uses the table's row number to index the
    // reference samples.
    ASSERT_EQ(table.rows.size(), reference.samples.GetSize());

    const std::vector<CVyrImage> pages = VyrReadPages(VyrFixture(c.image));
    const CVyrImage& page = pages.at(static_cast<std::size_t>(c.page));
    // The RGB fixture is the one image here whose values are not checked against the coordinate
    // formula; it relies on the comparison with the library alone.
    const bool coordinates = std::string(c.image) != "rgb.png";
    double previous = 0.0;
    bool fraction = false;
    bool outside = false;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      const std::vector<double>& row = table.rows[i];
      const TVyrPhsPoint& s = reference.samples[static_cast<unsigned int>(i)];
      EXPECT_EQ(row[0], static_cast<double>(i));
      EXPECT_EQ(row[2], s.x) << "sample " << i;
      EXPECT_EQ(row[3], s.y) << "sample " << i;
      for (int ch = 0; ch < channels; ++ch) {
        EXPECT_EQ(row[4 + static_cast<std::size_t>(ch)], reference.values.GetValue(static_cast<int>(i), 0, ch))
            << "sample " << i << " channel " << ch;
      }
      // Distance along the path: 0 first, then growing by the step between samples.
      if (i == 0) {
        EXPECT_EQ(row[1], 0.0);
      } else {
        // Adds the step to the distance printed in the row before, not to a separately kept sum.
        // Exact equality therefore also requires the tool to accumulate in doubles, one step after
        // another.
        EXPECT_EQ(row[1], previous + std::hypot(s.x - reference.samples[static_cast<unsigned int>(i - 1)].x,
                                                s.y - reference.samples[static_cast<unsigned int>(i - 1)].y));
      }
      previous = row[1];
      const bool inside = Inside(s.x, s.y, page.GetWidth(), page.GetHeight());
      EXPECT_EQ(row.back(), inside ? 1.0 : 0.0) << "sample " << i;
      outside = outside || !inside;
      // Only the first channel feeds the `fraction` flag, so for the RGB case it is red that has
      // to show a value between integers.
      const double value = row[4];
      fraction = fraction || value != std::floor(value);
      // On the coordinate images the value tells which pixel was read.
      const bool whole = s.x == std::floor(s.x) && s.y == std::floor(s.y);
      // Outside the image the value must be 0. With width 40, the line ending at (40, 7) has its
      // last sample round to column 40, one past the last pixel. Inside, the formula applies only
      // where a single pixel decides the value: with nearest sampling, or at whole coordinates.
      // Blended values are covered by the library comparison above.
      if (coordinates && !inside) {
        EXPECT_EQ(value, 0.0) << "sample " << i;
      } else if (coordinates && (c.nearest || whole)) {
        EXPECT_EQ(value, VyrCoordinateValue(std::floor(s.x + 0.5), std::floor(s.y + 0.5), c.page)) << "sample " << i;
      }
    }
    // Compared after the loop so that a case cannot quietly stop exercising what it is there for,
    // such as a diagonal whose samples all turn out to be integers.
    EXPECT_EQ(fraction, c.fractions);
    EXPECT_EQ(outside, c.outside);
  }
}

TEST(VyrSampleProfile, WritesTheSameSamplesAsJson) {
  const std::vector<std::string> region = {"line", VyrFixture("coord16.png"), "1", "2", "30", "21"};
  const SVyrToolRun csv = VyrRunTool(region);
  std::vector<std::string> args = region;
  args.insert(args.end(), {"--format", "json"});
  const SVyrToolRun json = VyrRunTool(args);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It also fixes the defaults: page 0 and bilinear interpolation, neither of which was
  // asked for.
  EXPECT_EQ(json.out.rfind("{\n  \"image\": \"" + VyrFixture("coord16.png") +
                               "\",\n  \"page\": 0,\n"
                               "  \"region\": {\"kind\": \"line\", \"points\": [[1, 2], [30, 21]]},\n"
                               "  \"interpolation\": \"bilinear\",\n  \"channels\": [\"value\"],\n  \"samples\": [\n",
                           0),
            0u)
      << json.out;
  // Every CSV row appears, field for field, as one sample object.
  std::stringstream rows(csv.out);
  std::string line;
  std::getline(rows, line);
  // The search resumes from the last match, so the samples must appear in the CSV's order. The
  // index differs from row to row, which keeps one object from matching twice.
  std::size_t at = 0;
  std::size_t count = 0;
  while (std::getline(rows, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
      f.push_back(field);
    }
    // Joins the CSV fields as text without parsing them, so both formats must spell a number
    // identically, not merely agree in value. The single entry in `values` fits this one-channel
    // image.
    const std::string object = "{\"index\": " + f[0] + ", \"distance\": " + f[1] + ", \"x\": " + f[2] +
                               ", \"y\": " + f[3] + ", \"values\": [" + f[4] +
                               "], \"inside\": " + (f[5] == "1" ? "true" : "false") + "}";
    at = json.out.find(object, at);
    ASSERT_NE(at, std::string::npos) << object;
    ++count;
  }
  // Guards against a loop that compared nothing. The path from (1, 2) to (30, 21) is about 34.7
  // pixels long.
  EXPECT_GT(count, 30u);
  // The last eight characters show that the final sample has no comma after it and that the array
  // and the object are both closed.
  EXPECT_EQ(json.out.substr(json.out.size() - 8), "}\n  ]\n}\n");
}

// Runs the tool with `args` and reads the one-page picture it wrote to `path`.
CVyrImage Picture(const std::vector<std::string>& args, const std::string& path) {
  // The checks are EXPECT rather than ASSERT because gtest's fatal assertions need a function
  // returning void. A missing page yields an empty image, so callers still get something whose
  // size they can test.
  const SVyrToolRun run = VyrRunTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<CVyrImage> pages = VyrReadPages(path);
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? CVyrImage() : std::move(pages[0]);
}

// The pixels of a picture that are mostly of the plot's curve colour (a blue).
bool IsCurve(const CVyrImage& plot, int x, int y) { return plot.GetValue(x, y, 2) - plot.GetValue(x, y, 0) > 100; }

TEST(VyrSampleProfile, PlotsTheProfileAgainstTheDistance) {
  CVyrTempDir out;
  // Along row 7 of the coordinate image the value grows with x: the curve
  // must climb from left to right.
  const CVyrImage plot = Picture(
      {"line", VyrFixture("coord.tif"), "0", "7", "39", "7", "-o", out.File("t.csv"), "--plot", out.File("plot.png")},
      out.File("plot.png"));
  EXPECT_EQ(plot.GetWidth(), 720);
  EXPECT_EQ(plot.GetHeight(), 420);
  ASSERT_GE(plot.GetChannels(), 3);
  int columns = 0;
  // Larger than any row, so the first column with curve pixels always passes the comparison.
  double previousRow = 1e9;
  for (int x = 0; x < plot.GetWidth(); ++x) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < plot.GetHeight(); ++y) {
      if (IsCurve(plot, x, y)) {
        sum += y;
        ++count;
      }
    }
    // Columns in the margins hold no curve pixels; skipping them avoids dividing by zero and
    // leaves `previousRow` at the last real column.
    if (count == 0) {
      continue;
    }
    ++columns;
    const double row = sum / count;
    // Rows count downwards, so a climbing curve means a mean row that does not grow. The half
    // pixel of slack absorbs the smoothing of the line's edge.
    EXPECT_LE(row, previousRow + 0.5) << "column " << x;
    previousRow = row;
  }
  EXPECT_GT(columns, 550); // the curve spans the plot area
  EXPECT_LT(columns, 650); // and nothing else is that colour

  // The upper-case extension must select SVG just as a lower-case one would. The size is the same
  // 720 by 420 as the PNG, in points instead of pixels.
  const SVyrToolRun svg = VyrRunTool(
      {"line", VyrFixture("coord.tif"), "0", "7", "39", "7", "-o", out.File("t.csv"), "--plot", out.File("plot.SVG")});
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  const std::string text = VyrReadBytes(out.File("plot.SVG"));
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("width=\"720pt\" height=\"420pt\""), std::string::npos);
  EXPECT_NE(text.find("</svg>"), std::string::npos);
}

TEST(VyrSampleProfile, PlotLegendCoversNoCurveAndAlphaHidesNoColour) {
  CVyrTempDir out;
  // Red and alpha both 255 all along: the same row of the plot.
  CVyrImage rgba;
  // Four channels, with green rising from 0 to 5 * 39 = 195 and blue constant at 60, so neither
  // meets the shared row of red and alpha at 255.
  rgba.Create(40, 10, VYR_PIXEL_U8, 4);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (const auto& [c, v] : {std::pair{0, 255.0}, std::pair{1, 5.0 * x}, std::pair{2, 60.0}, std::pair{3, 255.0}}) {
        rgba.SetValue(x, y, v, c);
      }
    }
  }
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(out.File("rgba.png"), {rgba})) << file.GetError();
  const CVyrImage plot = Picture(
      {"line", out.File("rgba.png"), "0", "5", "39", "5", "-o", out.File("t.csv"), "--plot", out.File("plot.png")},
      out.File("plot.png"));
  ASSERT_GE(plot.GetChannels(), 3);
  // The frame's top edge, in a column clear of text.
  int top = 0;
  // Walks down one column until it meets a dark pixel, the frame's line. The measured position
  // keeps the regions below independent of how tall the space above the frame is.
  while (top < plot.GetHeight() && plot.GetValue(78, top, 0) > 60) {
    ++top;
  }
  int legendText = 0;
  int red = 0;
  for (int x = 80; x < 694; ++x) {
    for (int y = top + 3; y < top + 40; ++y) {
      // Counts dark pixels in the upper right of the plot area, where a legend drawn inside the
      // frame would leave its lettering.
      legendText += x > 600 && plot.GetValue(x, y, 0) < 100 && plot.GetValue(x, y, 1) < 100 ? 1 : 0;
    }
    bool seen = false;
    for (int y = top + 1; y < plot.GetHeight() - 60; ++y) {
      seen = seen || plot.GetValue(x, y, 0) - plot.GetValue(x, y, 1) > 80;
    }
    // Counts columns, not pixels: a column scores once if red shows anywhere in it. An alpha curve
    // drawn solid over the red one would leave hardly any.
    red += seen ? 1 : 0;
  }
  EXPECT_EQ(legendText, 0); // the legend lies above the frame
  EXPECT_GT(red, 100);      // red shows between the dashes of alpha
}

TEST(VyrSampleProfile, OverlayDrawsThePathAndItsPointsOverTheImage) {
  // A horizontal and a vertical line: each covers its row or column of pixels
  // only if the path runs through the pixel centres.
  struct SSegment {
    int x0, y0, x1, y1;
  };
  const SSegment segments[] = {{4, 20, 59, 20}, {30, 3, 30, 44}};
  const std::vector<CVyrImage> source = VyrReadPages(VyrFixture("gray.png"));
  CVyrTempDir out;
  for (const SSegment& s : segments) {
    SCOPED_TRACE(::testing::Message() << "(" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")");
    const CVyrImage overlay = Picture({"line", VyrFixture("gray.png"), std::to_string(s.x0), std::to_string(s.y0),
                                       std::to_string(s.x1), std::to_string(s.y1), "-o", out.File("t.csv"), "--overlay",
                                       out.File("overlay.png"), "--overlay-scale", "1"},
                                      out.File("overlay.png"));
    ASSERT_EQ(overlay.GetWidth(), 64);
    ASSERT_EQ(overlay.GetHeight(), 48);
    ASSERT_EQ(overlay.GetChannels(), 3);
    auto rgb = [&](int x, int y) {
      return std::vector<double>{overlay.GetValue(x, y, 0), overlay.GetValue(x, y, 1), overlay.GetValue(x, y, 2)};
    };
    auto nearEnd = [&](int x, int y, double reach) {
      return std::hypot(x - s.x0, y - s.y0) <= reach || std::hypot(x - s.x1, y - s.y1) <= reach;
    };
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Distance from the segment's line, and whether the pixel lies between its ends.
        const int across = s.y0 == s.y1 ? std::abs(y - s.y0) : std::abs(x - s.x0);
        // Assumes that a segment's first point is the left or upper one; a reversed segment would
        // make `along` false almost everywhere and skip the check under the path.
        const bool along = s.y0 == s.y1 ? x >= s.x0 && x <= s.x1 : y >= s.y0 && y <= s.y1;
        // Near the ends the rings cover path and image, so those pixels are left out, as are those
        // one or two off the line, where its edge may blend. For (4, 20) to (59, 20), pixel (30,
        // 20) must be yellow and (30, 23) must equal the source, while (30, 21) and (8, 20) are
        // not checked.
        if (across == 0 && along && !nearEnd(x, y, 6)) {
          EXPECT_EQ(rgb(x, y), (std::vector<double>{255, 255, 0})) << x << ", " << y; // under the path
        } else if (across > 2 && !nearEnd(x, y, 7)) {
          const double v = source[0].GetValue(x, y);
          EXPECT_EQ(rgb(x, y), (std::vector<double>{v, v, v})) << x << ", " << y; // the image, untouched
        }
      }
    }
    // The end points are ringed in magenta, radius 4, off the path's side.
    for (const auto& [x, y] : {std::pair{s.x0, s.y0}, std::pair{s.x1, s.y1}}) {
      // Looks at the ring at right angles to the path, where yellow cannot cover it. For the
      // vertical segment this also stays in the picture: above its start (30, 3), row 3 - 4 would
      // be -1.
      const std::vector<double> ring = s.y0 == s.y1 ? rgb(x, y - 4) : rgb(x - 4, y);
      EXPECT_GT(ring[0], 200);
      EXPECT_LT(ring[1], 80);
      EXPECT_GT(ring[2], 200);
    }
  }
}

TEST(VyrSampleProfile, OverlayStretchesPastAHotPixel) {
  // A 16-bit ramp of 0 to 4095 with one pixel at 65535: stretched from the
  // smallest to the largest sample the picture is nearly black.
  CVyrTempDir out;
  CVyrImage hot;
  hot.Create(64, 64, VYR_PIXEL_U16, 1);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The ramp runs from 0 to 63 + 64 * 63 = 4095, and the last pixel is then overwritten with
      // the outlier.
      hot.SetValue(x, y, x + 64.0 * y);
    }
  }
  hot.SetValue(63, 63, 65535.0);
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(out.File("hot.tif"), {hot})) << file.GetError();
  // Mean brightness of the overlay below its first eight rows. The path lies on row 0 and its
  // rings have radius 4, so they do not reach the rows that are averaged. One channel is enough
  // because the image is drawn in gray.
  const auto meanGray = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args{"line",
                                  out.File("hot.tif"),
                                  "0",
                                  "0",
                                  "1",
                                  "0",
                                  "-o",
                                  out.File("t.csv"),
                                  "--overlay",
                                  out.File("o.png"),
                                  "--overlay-scale",
                                  "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CVyrImage overlay = Picture(args, out.File("o.png"));
    double sum = 0.0;
    for (int y = 8; y < overlay.GetHeight(); ++y) { // clear of the path
      for (int x = 0; x < overlay.GetWidth(); ++x) {
        sum += overlay.GetValue(x, y, 1);
      }
    }
    return sum / ((overlay.GetHeight() - 8) * overlay.GetWidth());
  };
  const double automatic = meanGray({});
  EXPECT_GT(automatic, 64.0);
  EXPECT_LT(automatic, 192.0);
  // Exact equality shows that `auto` is what the tool does when no stretch is named.
  EXPECT_EQ(meanGray({"--stretch", "auto"}), automatic);
  // Stretched over the full range, even 4095 comes out at about 255 * 4095 / 65535 = 16, so the
  // mean must stay below that.
  EXPECT_LT(meanGray({"--stretch", "minmax"}), 16.0);
  // A stretch without an overlay to apply it to is a usage error, and so is an unknown stretch
  // name; both exit with 2.
  EXPECT_EQ(VyrRunTool({"line", out.File("hot.tif"), "0", "0", "1", "0", "--stretch", "minmax"}).exitCode, 2);
  EXPECT_EQ(
      VyrRunTool({"line", out.File("hot.tif"), "0", "0", "1", "0", "--overlay", out.File("o.png"), "--stretch", "mid"})
          .exitCode,
      2);
}

TEST(VyrSampleProfile, OverlayFitsEveryImage) {
  CVyrTempDir out;
  // 32768 x 2: wider than Cairo draws.
  CVyrImage wide;
  wide.Create(32768, 2, VYR_PIXEL_U8, 1);
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(out.File("wide.png"), {wide})) << file.GetError();
  struct SCase {
    std::vector<std::string> args;
    int width, height;
  };
  const std::string gray = VyrFixture("gray.png");
  // The wide image shrinks by 8 to reach 4096, which would leave a height of 2 / 8 = 0.25; the
  // picture still gets one row. The explicit scales multiply both sides: 64 x 48 at 2.5 gives 160
  // x 120.
  const SCase cases[] = {
      {{"line", out.File("wide.png"), "0", "0", "32767", "0"}, 4096, 1}, // fitted within 4096
      {{"line", gray, "0", "0", "5", "0"}, 512, 384},                    // 64 x 48 enlarged 8 times
      {{"line", gray, "0", "0", "5", "0", "--overlay-scale", "0.5"}, 32, 24},
      {{"line", gray, "0", "0", "5", "0", "--overlay-scale", "2.5"}, 160, 120},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--overlay", out.File("o.png"), "-o", out.File("t.csv")});
    const CVyrImage overlay = Picture(args, out.File("o.png"));
    EXPECT_EQ(overlay.GetWidth(), c.width);
    EXPECT_EQ(overlay.GetHeight(), c.height);
    EXPECT_NE(VyrReadBytes(out.File("t.csv")), "");
  }
  // Enlarged by nearest pixel: image pixel (x, y) is the block of 8 x 8
  // picture pixels at (8 x, 8 y), away from the path.
  const CVyrImage source = VyrReadPages(gray).at(0);
  const CVyrImage overlay =
      Picture({"line", gray, "0", "0", "5", "0", "--overlay", out.File("o.png")}, out.File("o.png"));
  // Starts at picture row 80, image row 10, well below the path on row 0. The step of 7 does not
  // divide the block size of 8, so the probes fall on changing columns within the blocks and would
  // notice smoothing at their edges.
  for (int v = 80; v < 384; ++v) {
    for (int u = 0; u < 512; u += 7) {
      ASSERT_EQ(overlay.GetValue(u, v, 1), source.GetValue(u / 8, v / 8)) << u << ", " << v;
    }
  }
  // Both sides exceed the limit: 64 * 200 = 12800 and 48 * 200 = 9600. This depends on the image,
  // so the run fails with 1, while a scale of 0 is wrong for any image and exits with 2 as bad
  // usage.
  const SVyrToolRun run =
      VyrRunTool({"line", gray, "0", "0", "5", "0", "--overlay", out.File("o.png"), "--overlay-scale", "200"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vyrsample: --overlay-scale 200: the overlay of the 64 x 48 image would be 12800 x 9600 "
                     "pixels; at most 8192 a side\n");
  EXPECT_EQ(
      VyrRunTool({"line", gray, "0", "0", "5", "0", "--overlay", out.File("o.png"), "--overlay-scale", "0"}).exitCode,
      2);
}

TEST(VyrSampleProfile, OverlayRingsLeaveASmallCircleInSight) {
  CVyrTempDir out;
  // A circle of radius 4: rings of radius 4 about its centre would cover it.
  const CVyrImage overlay = Picture({"circle", VyrFixture("gray.png"), "30", "24", "34", "24", "--overlay",
                                     out.File("o.png"), "--overlay-scale", "1", "-o", out.File("t.csv")},
                                    out.File("o.png"));
  int yellow = 0;
  // The window reaches two pixels beyond the circle on all sides. The outline is about 2 * pi * 4
  // = 25 pixels long, so asking for more than 15 yellow ones leaves room for blended pixels and
  // for the ring at the rim point.
  for (int y = 18; y <= 30; ++y) {
    for (int x = 24; x <= 36; ++x) {
      yellow += overlay.GetValue(x, y, 0) > 200 && overlay.GetValue(x, y, 1) > 200 && overlay.GetValue(x, y, 2) < 80;
    }
  }
  EXPECT_GT(yellow, 15);
}

TEST(VyrSampleProfile, NanHasOneSpelling) {
  CVyrTempDir out;
  CVyrImage image;
  image.Create(4, 1, VYR_PIXEL_F32, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN with the sign bit clear and set, since common formatting routines print the latter as
  // "-nan". The 2 among them shows that ordinary values are left alone.
  const double values[] = {nan, -nan, 2.0, std::copysign(nan, -1.0)};
  for (int x = 0; x < 4; ++x) {
    image.SetValue(x, 0, values[x]);
  }
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(out.File("nan.tif"), {image})) << file.GetError();
  // Nearest sampling reads one pixel per sample; interpolation could carry a neighbour's NaN into
  // the 2.
  const SVyrToolRun run = VyrRunTool({"line", out.File("nan.tif"), "0", "0", "3", "0", "--nearest"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Compares text, since NaN never equals itself as a number and a parsed table could not show the
  // spelling.
  EXPECT_EQ(run.out, "index,distance,x,y,value,inside\n0,0,0,0,nan,1\n1,1,1,0,nan,1\n2,2,2,0,2,1\n3,3,3,0,nan,1\n");
}

// Uses the table of page 0 for the sample positions and expects the same positions on the other
// pages. The picture then has one column per sample and one row for each of the three pages.
TEST(VyrSampleProfile, KymographHasOneRowPerPage) {
  CVyrTempDir out;
  const SVyrToolRun run = VyrRunTool({"line", VyrFixture("stack.tif"), "1", "1", "30", "6", "--nearest", "-o",
                                      out.File("page0.csv"), "--all-pages", "--kymograph", out.File("kymo.tif")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const SVyrCsvTable page0 = VyrParseCsv(VyrReadBytes(out.File("page0.csv")));
  const std::vector<double> xs = page0.Column("x");
  const std::vector<double> ys = page0.Column("y");
  const std::vector<CVyrImage> kymo = VyrReadPages(out.File("kymo.tif"));
  ASSERT_EQ(kymo.size(), 1u);
  EXPECT_EQ(kymo[0].GetPixelType(), VYR_PIXEL_F32);
  ASSERT_EQ(kymo[0].GetWidth(), static_cast<int>(xs.size()));
  ASSERT_EQ(kymo[0].GetHeight(), 3);
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // The expected value depends on the page as well as on the position, so swapped or repeated
      // rows would fail here, not only misplaced samples.
      EXPECT_EQ(kymo[0].GetValue(static_cast<int>(i), p),
                VyrCoordinateValue(std::floor(xs[i] + 0.5), std::floor(ys[i] + 0.5), p))
          << "sample " << i << " page " << p;
    }
  }
}

} // namespace
