// The viewer's requests: query parameters into a profile request, the form
// body beside the address's parameters, and the request written back as the
// page's "copy command".
#include "VyrViewQuery.h"
#include "VyrViewForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The viewer's query on a 256 x 100 image: the larger side, 256, is how far
// a coordinate may lie beyond it.
SVyrProfileRequest Read(const TVyrViewParams& params) {
  return VyrReadViewQuery(params, "a.png", 0, 256, 100, {"token"});
}

// The refusal's reason, or "accepted".
std::string Outcome(const TVyrViewParams& params) {
  try {
    Read(params);
    return "accepted";
  } catch (const CVyrViewRefusal& e) {
    EXPECT_EQ(e.GetStatus(), 400);
    return e.what();
  }
}

TEST(VyrViewQueryTest, CoordinatesReachTheLargerSideBeyondTheImageAndNoFarther) {
  struct SCase {
    const char* kind;
    const char* pts;
    const char* outcome;
  };
  const SCase cases[] = {
      // Integer regions: x from -256 to 256 + 256, y from -256 to 100 + 256.
      {"line", "-256,0,512,356", "accepted"},
      {"line", "-257,0,10,10", "pts: X0: '-257' lies more than 256 pixels beyond the image"},
      {"line", "0,0,513,10", "pts: X1: '513' lies more than 256 pixels beyond the image"},
      {"circle", "10,-256,20,357", "pts: Y1: '357' lies more than 256 pixels beyond the image"},
      {"arc", "0,-257,5,5,9,0", "pts: Y0: '-257' lies more than 256 pixels beyond the image"},
      // A path's coordinates are doubles: the bound is exact.
      {"path", "-256,-256,512,356", "accepted"},
      {"path", "0,0,512.5,0", "pts: X1: '512.5' lies more than 256 pixels beyond the image"},
      {"path", "0,356.25,0,0", "pts: Y0: '356.25' lies more than 256 pixels beyond the image"},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(Outcome({{"kind", c.kind}, {"pts", c.pts}}), c.outcome) << c.kind << " " << c.pts;
  }
}

TEST(VyrViewQueryTest, OptionsAreReadAsTheCommandLineSpellsThem) {
  const SVyrProfileRequest nearest = Read({{"kind", "line"}, {"pts", "1,2,30,40"}, {"nearest", "1"}});
  EXPECT_TRUE(nearest.nearest);
  EXPECT_FALSE(nearest.UsesProfiler());
  EXPECT_FALSE(Read({{"kind", "line"}, {"pts", "1,2,30,40"}}).nearest);

  const SVyrProfileRequest band = Read({{"kind", "path"},
                                        {"pts", "1.5,2,30,40.25"},
                                        {"order", "3"},
                                        {"width", "5"},
                                        {"reduce", "none"},
                                        {"mode", "reflect"},
                                        {"cval", "-2.5"},
                                        {"token", "ignored"}});
  EXPECT_EQ(band.region.kind, VYR_REGION_PATH);
  EXPECT_EQ(band.vertices, (std::vector<double>{1.5, 2.0, 30.0, 40.25}));
  EXPECT_EQ(band.band.order, 3);
  EXPECT_EQ(band.band.width, 5);
  EXPECT_EQ(band.band.reduce, VYR_REDUCE_NONE);
  EXPECT_EQ(band.band.mode, VYR_BORDER_REFLECT);
  EXPECT_EQ(band.band.cval, -2.5);
}

TEST(VyrViewQueryTest, BadParametersAreRefusedNamingThem) {
  const std::pair<TVyrViewParams, const char*> cases[] = {
      // Only "1" asks for the nearest pixel: "0" or "true" is not a way to
      // say it, nor to leave it out.
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"nearest", "0"}}, "nearest: '0' is not 1"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"nearest", "true"}}, "nearest: 'true' is not 1"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"pixels", "0"}}, "pixels: '0' is not 1"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"nearest", "1"}, {"order", "1"}},
       "order: 1 contradicts nearest, which is order 0"},
      {{{"kind", "line"}, {"kind", "line"}, {"pts", "1,2,30,40"}}, "kind: given more than once"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"what", "csv"}}, "unknown parameter 'what'"},
      {{{"kind", "line"}, {"pts", "1,2,30"}}, "pts: a line takes 4 numbers; got 3"},
      {{{"kind", "line"}, {"pts", "1,2,30,4\x01"}}, "pts: Y1: '4?' is not an integer"},
      {{{"kind", "path"}, {"pts", "1,2,nan,4"}}, "pts: X1: 'nan' is not a finite number"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"width", "256"}}, "width: 256 is not from 1 to 255"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"reduce", "avg"}}, "reduce: 'avg' is not a reduction"},
      {{{"kind", "circle"}, {"pts", "1,2,30,40"}, {"spacing", "inclusive"}},
       "spacing: 'inclusive' is not a spacing (inclusive, for a line)"},
      {{{"kind", "line"}, {"pts", "1,2,30,40"}, {"spline", "1"}}, "spline: '1' is not 1 (for a path)"},
      {{{"kind", "path"}, {"pts", "1,2,30,40"}, {"spline", "yes"}}, "spline: 'yes' is not 1 (for a path)"},
      {{{"kind", "path"}, {"pts", "1,2,30,40"}, {"join", "mitre"}},
       "join: 'mitre' is not a join (segment, round; for a path)"},
      {{{"kind", "path"}, {"pts", "1,2,30,40"}, {"spline", "1"}, {"join", "round"}},
       "join: a spline's band follows its own normals"},
      {{{"kind", "path"}, {"pts", "1,2,1,2,30,40"}, {"spline", "1"}},
       "pts: points 0 and 1 are the same: the curve has no direction there"},
  };
  for (const auto& [params, reason] : cases) {
    EXPECT_EQ(Outcome(params), reason);
  }
}

TEST(VyrViewQueryTest, ShellQuotingKeepsEveryArgumentWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"images/a-1_b.png", "images/a-1_b.png"},
      {"", "''"},
      {"my cells.png", "'my cells.png'"},
      {"$HOME;rm", "'$HOME;rm'"},
      // A single quote ends a quoted word: it is closed, escaped and reopened.
      {"it's.png", "'it'\\''s.png'"},
      {"''", "''\\'''\\'''"},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(VyrShellQuote(text), quoted) << text;
  }
}

TEST(VyrViewQueryTest, TheCommandLineMakesTheSameRequest) {
  SVyrProfileRequest request =
      Read({{"kind", "line"}, {"pts", "1.25,2,30,40"}, {"spacing", "inclusive"}, {"width", "3"}, {"cval", "0.1"}});
  request.image = "my 'cells'.png";
  request.page = 2;
  EXPECT_EQ(VyrViewCommandLine(request),
            "vyrsample line 'my '\\''cells'\\''.png' 1.25 2 30 40 --spacing inclusive --width 3 --cval 0.1 --page 2");
  EXPECT_EQ(VyrViewCommandLine(Read({{"kind", "circle"}, {"pts", "-5,6,7,8"}, {"nearest", "1"}})),
            "vyrsample circle a.png -5 6 7 8 --nearest");
  // Distances in pixels whatever the file's calibration.
  const SVyrProfileRequest pixels = Read({{"kind", "line"}, {"pts", "1,2,3,4"}, {"pixels", "1"}});
  EXPECT_TRUE(pixels.scale.pixels);
  EXPECT_EQ(VyrViewCommandLine(pixels), "vyrsample line a.png 1 2 3 4 --pixels");
  EXPECT_EQ(VyrViewCommandLine(Read({{"kind", "path"}, {"pts", "1,2,30,40,50,8"}, {"spline", "1"}})),
            "vyrsample path a.png 1 2 30 40 50 8 --spline");
  EXPECT_EQ(VyrViewCommandLine(Read({{"kind", "path"}, {"pts", "1,2,30,40,50,8"}, {"join", "round"}, {"width", "5"}})),
            "vyrsample path a.png 1 2 30 40 50 8 --join round --width 5");
}

TEST(VyrViewQueryTest, APostBodyIsReadOnceBesideTheAddress) {
  // The address carries the token; the body the rest, as a query text of our
  // own reading: '+', %-escapes. Read once, so no parameter is given twice.
  const TVyrViewParams read = VyrViewParamsOf({{"token", "t"}}, "POST", "kind=path&pts=1%2C2,3+&cval=%2d1.5");
  EXPECT_EQ(read, (TVyrViewParams{{"token", "t"}, {"kind", "path"}, {"pts", "1,2,3 "}, {"cval", "-1.5"}}));
  const TVyrViewParams line = VyrViewParamsOf({{"token", "t"}}, "POST", "kind=line&pts=1,2,30,40");
  EXPECT_EQ(Read(line).region.coords, (std::vector<int>{1, 2, 30, 40}));
  // A GET's body is not read.
  const TVyrViewParams parsed = {{"token", "t"}, {"kind", "line"}, {"pts", "1,2,30,40"}};
  EXPECT_EQ(VyrViewParamsOf(parsed, "GET", "kind=circle"), parsed);
  for (const char* bad : {"pts=1%2", "pts=%zz", "pts=%"}) {
    EXPECT_THROW(VyrViewParamsOf({}, "POST", bad), CVyrViewRefusal) << bad;
  }
}

} // namespace
