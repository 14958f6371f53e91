// End-to-end: every kind of bad input ends vyrsample with one line on
// standard error, a non-zero exit code and no output file.
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One row of the bad-input table: the arguments for one run of the tool, starting at the
// subcommand, and how that run has to end. BadCases builds the rows and the test below runs them
// one after the other. What is the same for each row, such as the "vyrsample: " prefix and the
// empty output folder, is checked in the loop and not stored here.
struct SBadCase {
  // Serves only as the trace text, so that a failed check names its row.
  std::string name;
  std::vector<std::string> args;
  // In the table, 2 goes with arguments that are malformed, missing or in conflict with another
  // option. 1 goes with arguments that read well but name a file, region, page or output that
  // cannot be used: --page -1 gives 2, while --page 3 on a stack of three pages gives 1.
  int exitCode;
  // Looked up as a substring, so a row may give only the words that decide the case and leave out
  // the program's prefix or a path.
  std::string message; // a part of the line on standard error
};

// Files that are not images, or not whole ones.
void WriteBadImages(const CVyrTempDir& dir) {
  // The broken images are derived from good fixtures, so the damage made here is the one thing
  // wrong with them.
  const std::string png = VyrReadBytes(VyrFixture("gray.png"));
  const std::string tif = VyrReadBytes(VyrFixture("stack.tif"));
  std::string damaged = png;
  // XOR with a nonzero constant changes the byte whatever it was, and the length stays the same.
  // The file is thus corrupt but not shortened, unlike cut.png.
  damaged[damaged.size() / 2] ^= 0x5a;
  VyrWriteBytes(dir.File("empty.png"), "");
  // The name ends in .png but the content is text: the expected "unsupported format" shows that
  // the extension alone does not make a file a PNG.
  VyrWriteBytes(dir.File("notes.png"), "not an image\n");
  // The first half still begins with the PNG signature, so the failure expected is "truncated or
  // corrupt PNG" and not "unsupported format".
  VyrWriteBytes(dir.File("cut.png"), png.substr(0, png.size() / 2));
  VyrWriteBytes(dir.File("damaged.png"), damaged);
  VyrWriteBytes(dir.File("cut.tif"), tif.substr(0, tif.size() / 2));
  // 100000 x 100000 is 10,000,000,000 pixels, more than a 32-bit count can hold. The expected
  // message quotes the declared size.
  VyrWriteBytes(dir.File("huge.png"), VyrCraftPng(100000, 100000, 16, 6, ""));
  // The bytes are those of the good fixture, so the permissions are the only reason for a failure.
  // They are removed after the write, which needs them itself.
  VyrWriteBytes(dir.File("locked.png"), png);
  std::filesystem::permissions(dir.File("locked.png"), std::filesystem::perms::none);
  // Three values for a line from (0, 0) to (5, 0), which has 6 samples, both ends counted.
  VyrWriteBytes(dir.File("three.csv"), "1\n2\n3\n");
  // One line of 70000 digits, above the limit of 65536 characters that the expected message names.
  VyrWriteBytes(dir.File("long.csv"), std::string(70000, '1') + "\n");
  // Three columns, none of them called "value": neither the header nor a single column tells which
  // numbers to inject.
  VyrWriteBytes(dir.File("header.csv"), "x,y,level\n0,0,1\n");
  CVyrImageFile file;
  // Page 0 is 32 x 8 and page 1 is 16 x 8. The line of the kymograph case, (0, 0) to (5, 0), fits
  // in both, so only the difference in size can stop it.
  file.Write(dir.File("sizes.tif"), {VyrMakePattern(32, 8, VYR_PIXEL_F32, 1), VyrMakePattern(16, 8, VYR_PIXEL_F32, 1)});
  VyrWriteBytes(dir.File("words.csv"), "index,distance,x,y,value,inside\n0,0,0,0,zero,1\n");
}

// Builds the rows at run time, because arguments and messages contain the paths of the temporary
// folders. `in` must already hold the files of WriteBadImages. `out` must be an existing, empty
// folder without a folder "no" in it, since the rows on missing folders name out + "/no".
std::vector<SBadCase> BadCases(const CVyrTempDir& in, const std::string& out) {
  const std::string coord = VyrFixture("coord.tif");
  const std::string stack = VyrFixture("stack.tif");
  const std::string line = "line end point ";
  // Several rows sit just past a limit. 4294967296 is 2^32, one more than 32 bits hold. x = 40 is
  // refused for a diagonal line on the 40 pixel wide image but allowed for a horizontal one, so
  // that case starts at 41. A radius of 3000000 gives a circumference of about 18.8 million
  // pixels, over the 16777216 samples allowed. Rows with several outputs put the fault in the last
  // one or in the input, to show that the good outputs are not left behind.
  std::vector<SBadCase> cases = {
      // Image files.
      {"missing",
       {"line", in.File("missing.png"), "0", "0", "1", "1"},
       1,
       in.File("missing.png") + ": cannot open (No such file or directory)"},
      {"empty", {"info", in.File("empty.png")}, 1, in.File("empty.png") + ": empty file"},
      {"not an image", {"info", in.File("notes.png")}, 1, in.File("notes.png") + ": unsupported format"},
      {"truncated PNG",
       {"line", in.File("cut.png"), "0", "0", "1", "1"},
       1,
       in.File("cut.png") + ": truncated or corrupt PNG"},
      {"corrupt PNG",
       {"circle", in.File("damaged.png"), "9", "9", "9", "3"},
       1,
       in.File("damaged.png") + ": truncated or corrupt PNG"},
      {"truncated TIFF", {"info", in.File("cut.tif")}, 1, in.File("cut.tif") + ": truncated or corrupt TIFF"},
      {"absurd size", {"info", in.File("huge.png")}, 1, in.File("huge.png") + ": declares 100000 x 100000 pixels"},
      {"a folder", {"info", in.GetPath()}, 1, in.GetPath() + ": is a folder"},
      // Coordinates.
      {"fraction", {"line", coord, "0", "1.5", "3", "4"}, 2, "Y0: '1.5' is not an integer"},
      {"word", {"circle", coord, "a", "1", "3", "4"}, 2, "CX: 'a' is not an integer"},
      {"beyond 32 bits",
       {"arc", coord, "0", "0", "1", "1", "2", "4294967296"},
       2,
       "Y2: '4294967296' is out of the range of 32-bit integers"},
      {"missing coordinate", {"line", coord, "0", "1", "3"}, 2, "Y1 is required"},
      // Lines: CVyrRxLine's bounds, which end point and the image size.
      {"diagonal to x = width",
       {"line", coord, "0", "0", "40", "5"},
       1,
       line + "(X1, Y1) = (40, 5) lies outside the 40 x 30 image " + coord +
           ": a diagonal line must lie within 0 <= x <= 39 and 0 <= y <= 29"},
      {"horizontal past x = width",
       {"line", coord, "41", "3", "0", "3"},
       1,
       line + "(X0, Y0) = (41, 3) lies outside the 40 x 30 image " + coord +
           ": a horizontal or vertical line must lie within 0 <= x <= 40 and 0 <= y <= 30"},
      {"negative start", {"line", coord, "-1", "0", "5", "5"}, 1, line + "(X0, Y0) = (-1, 0) lies outside"},
      // Circles and arcs: the calculator's reason.
      {"circle of no radius",
       {"circle", coord, "5", "5", "5", "5"},
       1,
       "circle: the points (CX, CY) and (PX, PY) are both (5, 5)"},
      {"circle too large",
       {"circle", coord, "0", "0", "3000000", "0"},
       1,
       "circle: radius 3000000 is too large: it would need more than 16777216 samples"},
      {"arc on a line",
       {"arc", coord, "0", "0", "2", "2", "4", "4"},
       1,
       "arc: the points (0, 0), (2, 2) and (4, 4) lie on one straight line"},
      {"arc back to its start",
       {"arc", coord, "1", "1", "5", "2", "1", "1"},
       1,
       "arc: the points (X0, Y0) and (X2, Y2) are both (1, 1)"},
      {"arc too large", {"arc", coord, "0", "0", "20000000", "1", "40000000", "0"}, 1, "arc: the arc is too large"},
      // Pages.
      {"page beyond the stack",
       {"line", stack, "0", "0", "5", "0", "--page", "3"},
       1,
       "--page 3: " + stack + " has 3 pages (0 to 2)"},
      {"page of a single image",
       {"inject", coord, "line", "0", "0", "5", "0", "--value", "1", "--page", "1", "-o", out + "/x.tif"},
       1,
       "--page 1: " + coord + " has 1 page (0)"},
      {"negative page", {"line", stack, "0", "0", "5", "0", "--page", "-1"}, 2, "--page: '-1' is not a page number"},
      // Output files: missing folders, and nothing written when anything fails.
      {"table folder missing",
       {"line", coord, "0", "0", "5", "0", "-o", out + "/no/t.csv"},
       1,
       "output folder '" + out + "/no' does not exist"},
      {"plot folder missing",
       {"line", coord, "0", "0", "5", "0", "-o", out + "/t.csv", "--plot", out + "/no/p.png"},
       1,
       "output folder '" + out + "/no' does not exist"},
      {"overlay folder missing",
       {"line", coord, "0", "0", "5", "0", "--overlay", "/no-such-folder/o.png"},
       1,
       "output folder '/no-such-folder' does not exist"},
      {"kymograph folder missing",
       {"line", stack, "0", "0", "5", "0", "--all-pages", "--kymograph", out + "/no/k.tif"},
       1,
       "output folder '" + out + "/no' does not exist"},
      {"inject folder missing",
       {"inject", coord, "line", "0", "0", "5", "0", "--value", "1", "-o", out + "/no/x.tif"},
       1,
       "output folder '" + out + "/no' does not exist"},
      {"bad region after the outputs",
       {"line", coord, "0", "0", "99", "0", "-o", out + "/t.csv", "--plot", out + "/p.svg", "--overlay",
        out + "/o.png"},
       1,
       line + "(X1, Y1) = (99, 0)"},
      {"bad image after the outputs",
       {"line", in.File("cut.png"), "0", "0", "1", "0", "-o", out + "/t.csv"},
       1,
       "truncated or corrupt PNG"},
      {"one file for two outputs",
       {"line", coord, "0", "0", "5", "0", "--plot", out + "/a.png", "--overlay", out + "/a.png"},
       1,
       out + "/a.png: named for two outputs"},
      {"plot format",
       {"line", coord, "0", "0", "5", "0", "--plot", out + "/p.jpg"},
       2,
       "--plot: '" + out + "/p.jpg' must end in .png or .svg"},
      {"--all-pages without --kymograph",
       {"line", stack, "0", "0", "5", "0", "--all-pages"},
       2,
       "--all-pages requires --kymograph"},
      {"kymograph over pages of two sizes",
       {"line", in.File("sizes.tif"), "0", "0", "5", "0", "--all-pages", "--kymograph", out + "/k.tif"},
       1,
       "--kymograph: page 1 is 16 x 8, page 0 is 32 x 8: the pages of a kymograph must have one size"},
      {"kymograph without --all-pages",
       {"line", stack, "0", "0", "5", "0", "--kymograph", out + "/k.tif"},
       2,
       "--kymograph requires --all-pages"},
      // Calibration options: a malformed size is refused before any work.
      {"pixel size of zero",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "0", "--unit", "um"},
       2,
       "--pixel-size: '0' is not W or W,H (positive numbers)"},
      {"pixel size with three numbers",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "1,2,3", "--unit", "um"},
       2,
       "--pixel-size: '1,2,3' is not W or W,H (positive numbers)"},
      {"pixel size without its height",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "0.5,", "--unit", "um"},
       2,
       "--pixel-size: '0.5,' is not W or W,H (positive numbers)"},
      {"pixel size not finite",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "1,inf", "--unit", "um"},
       2,
       "--pixel-size: '1,inf' is not W or W,H (positive numbers)"},
      {"pixel size without a unit",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "0.5"},
       2,
       "--pixel-size requires --unit"},
      {"unknown unit",
       {"line", coord, "0", "0", "5", "0", "--pixel-size", "0.5", "--unit", "league"},
       2,
       "--unit: 'league' is not a length unit (nm, um, mm, cm, m, in)"},
      {"pixels and a pixel size",
       {"line", coord, "0", "0", "5", "0", "--pixels", "--pixel-size", "0.5", "--unit", "um"},
       2,
       "--pixels excludes --pixel-size"},
      {"negative frame interval",
       {"line", stack, "0", "0", "5", "0", "--frame-interval", "-2"},
       2,
       "--frame-interval: '-2' is not a positive number"},
      {"unknown time unit",
       {"line", stack, "0", "0", "5", "0", "--frame-interval", "2", "--time-unit", "fortnight"},
       2,
       "--time-unit: 'fortnight' is not a time unit (s, ms, min)"},
      {"stats twice",
       {"line", coord, "0", "0", "5", "0", "--stats", "--stats-only"},
       2,
       "--stats excludes --stats-only"},
      // Injection.
      {"no values",
       {"inject", coord, "line", "0", "0", "5", "0", "-o", out + "/x.tif"},
       2,
       "Exactly 1 option from [--values,--value] is required"},
      {"too few values",
       {"inject", coord, "line", "0", "0", "5", "0", "--values", in.File("three.csv"), "-o", out + "/x.tif"},
       1,
       in.File("three.csv") + ": 3 rows of values, the region has 6 samples"},
      {"values that are words",
       {"inject", coord, "line", "0", "0", "0", "0", "--values", in.File("words.csv"), "-o", out + "/x.tif"},
       1,
       in.File("words.csv") + ":2: 'zero' is not a number"},
      {"NaN into integers",
       {"inject", VyrFixture("gray.png"), "line", "0", "0", "5", "0", "--value", "nan", "-o", out + "/x.png"},
       1,
       "--value nan: " + VyrFixture("gray.png") + " holds integer samples, which cannot be NaN"},
      {"a header without the channels",
       {"inject", coord, "line", "0", "0", "0", "0", "--values", in.File("header.csv"), "-o", out + "/x.tif"},
       1,
       in.File("header.csv") + ":1: a header without the image's channel columns (value) and with 3 columns, not 1"},
      {"a line too long",
       {"inject", coord, "line", "0", "0", "5", "0", "--values", in.File("long.csv"), "-o", out + "/x.tif"},
       1,
       in.File("long.csv") + ":1: a line longer than 65536 characters"},
      {"float image as PNG",
       {"inject", coord, "line", "0", "0", "5", "0", "--value", "1", "-o", out + "/x.png"},
       1,
       out + "/x.png: PNG holds 8- or 16-bit integer samples only"},
  };
  // Permissions do not stop root.
  if (geteuid() != 0) {
    // As root the file would open and the expected error would not come, so the row exists only
    // for other users.
    cases.push_back({"unreadable",
                     {"info", in.File("locked.png")},
                     1,
                     in.File("locked.png") + ": cannot open (Permission denied)"});
  }
  return cases;
}

// Runs the rows against one shared output folder. A file left by one row therefore fails the rows
// after it too, and the first trace names the culprit. The checks are EXPECT, not ASSERT, so one
// bad row does not hide the others.
TEST(VyrSampleBadInput, EndsWithOneLineAndNoOutput) {
  const CVyrTempDir in;
  WriteBadImages(in);
  // Kept apart from `in`, whose files would otherwise show up in the listing that has to be empty.
  const CVyrTempDir out;
  for (const SBadCase& c : BadCases(in, out.GetPath())) {
    SCOPED_TRACE(c.name);
    const SVyrToolRun run = VyrRunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Rows without -o matter here: a table goes to standard output by default, and not even a part
    // of it may appear before the error.
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(run.err.rfind("vyrsample: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The first newline must be the last character: "a\n" gives 1 and 1, but "a\nb\n" gives 1 and
    // 3. For empty text both sides are npos and agree, so it is the prefix check above that
    // catches a silent failure.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(out.List().empty()) << out.List().front();
  }
}

} // namespace
