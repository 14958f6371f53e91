// The writers of tables and plots, into memory and into files: the bytes
// the command line saves and the viewer downloads.
#include "VyrCairoOutput.h"
#include "VyrFileSink.h"
#include "VyrMemorySink.h"
#include "VyrPlot.h"
#include "VyrSvgIds.h"
#include "VyrTableFormat.h"
#include "VyrToolError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Cairo and fontconfig keep their fonts until the process ends: released at
// the end, as the tool does, so that a leak checker sees a clean exit.
class CDrawingCaches : public ::testing::Environment {
public:
  void TearDown() override { VyrReleaseDrawingCaches(); }
};
[[maybe_unused]] ::testing::Environment* const g_pDrawingCaches =
    ::testing::AddGlobalTestEnvironment(new CDrawingCaches);

// Two samples of a gray profile, the second outside the image with a value
// that is not a number.
SVyrProfile TwoSamples() {
  SVyrProfile profile;
  profile.samples.Add({1.5, 2.0});
  profile.samples.Add({4.5, 6.0});
  profile.distance = {0.0, 5.0};
  profile.values = {0.1, std::numeric_limits<double>::quiet_NaN()};
  profile.inside = {1, 0};
  return profile;
}

// A band of three rows kept whole, two channels: values 10 s + 2 r + c.
SVyrProfile Band() {
  SVyrProfile profile;
  profile.channels = 2;
  profile.rows = 3;
  profile.offsets = {-1.0, 0.0, 1.0};
  profile.samples.Add({0.0, 0.0});
  profile.distance = {0.0};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) {
      profile.values.push_back(2.0 * r + c);
    }
  }
  profile.inside = {0, 1, 1};
  return profile;
}

SVyrProfileRequest LineRequest(const std::string& image) {
  SVyrProfileRequest request;
  request.image = image;
  request.region = {VYR_REGION_LINE, {1, 2, 4, 6}};
  return request;
}

std::string Csv(const SVyrProfile& profile) {
  CVyrMemorySink sink("t.csv");
  VyrWriteCsv(profile, sink);
  return sink.TakeBytes();
}

std::string Json(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  CVyrMemorySink sink("t.json");
  VyrWriteJson(profile, request, sink);
  return sink.TakeBytes();
}

TEST(VyrTableFormatTest, Csv) {
  EXPECT_EQ(Csv(TwoSamples()), "index,distance,x,y,value,inside\n"
                               "0,0,1.5,2,0.1,1\n"
                               "1,5,4.5,6,nan,0\n");
  EXPECT_EQ(Csv(Band()), "index,distance,x,y,value@-1,alpha@-1,value@0,alpha@0,value@+1,alpha@+1,"
                         "inside@-1,inside@0,inside@+1\n"
                         "0,0,0,0,0,1,2,3,4,5,0,1,1\n");
}

TEST(VyrTableFormatTest, Json) {
  // Names are JSON strings: quotes, backslashes and control characters
  // escaped, UTF-8 as it is.
  EXPECT_EQ(Json(TwoSamples(), LineRequest("dir\\\"\xc3\xa9\t.png")),
            "{\n  \"image\": \"dir\\\\\\\"\xc3\xa9\\u0009.png\",\n  \"page\": 0,\n"
            "  \"region\": {\"kind\": \"line\", \"points\": [[1, 2], [4, 6]]},\n"
            "  \"interpolation\": \"bilinear\",\n  \"channels\": [\"value\"],\n  \"samples\": [\n"
            "    {\"index\": 0, \"distance\": 0, \"x\": 1.5, \"y\": 2, \"values\": [0.1], \"inside\": true},\n"
            "    {\"index\": 1, \"distance\": 5, \"x\": 4.5, \"y\": 6, \"values\": [null], \"inside\": false}\n"
            "  ]\n}\n");
  SVyrProfileRequest band = LineRequest("a.png");
  band.band.width = 3;
  band.band.reduce = VYR_REDUCE_NONE;
  const std::string json = Json(Band(), band);
  EXPECT_NE(json.find("\"width\": 3,\n  \"reduce\": \"none\",\n  \"mode\": \"constant\",\n  \"cval\": 0,\n"
                      "  \"offsets\": [-1, 0, 1],\n  \"channels\": [\"value\", \"alpha\"]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"values\": [[0, 1], [2, 3], [4, 5]], \"inside\": [false, true, true]}"), std::string::npos)
      << json;
}

TEST(VyrTableFormatTest, AFailedWriteNamesTheSink) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  CVyrFileSink sink(full, "out/t.csv");
  try {
    VyrWriteCsv(TwoSamples(), sink);
    ADD_FAILURE() << "no error";
  } catch (const CVyrToolError& e) {
    EXPECT_STREQ(e.what(), "out/t.csv: cannot write (No space left on device)");
  }
  std::fclose(full);
}

TEST(VyrSvgIdsTest, SurfaceAndImageIdsAreNumberedInTheDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"<g id=\"surface7\"><use xlink:href=\"#surface7\"/></g>",
       "<g id=\"surface1\"><use xlink:href=\"#surface1\"/></g>"},
      {"<g id=\"surface9\"><g id=\"surface3\"/><use xlink:href=\"#surface9\"/><image id=\"image12\"/>"
       "<use xlink:href=\"#image12\"/><g id=\"surface44\"/>",
       "<g id=\"surface1\"><g id=\"surface2\"/><use xlink:href=\"#surface1\"/><image id=\"image1\"/>"
       "<use xlink:href=\"#image1\"/><g id=\"surface3\"/>"},
      {"<g clip-path=\"url(#surface5)\"/>", "<g clip-path=\"url(#surface1)\"/>"},
      // An id ends the document; 21 digits are no counter's.
      {"<g id=\"surface123456789012345678901\"/><use xlink:href=\"#image8\"",
       "<g id=\"surface123456789012345678901\"/><use xlink:href=\"#image1\""},
      // Ids of the document's own counters, and words that are no ids, stay.
      {"<symbol id=\"glyph0-12\"/><clipPath id=\"clip3\"/><g id=\"surfaces\"/>surface5 #surface #surface5x",
       "<symbol id=\"glyph0-12\"/><clipPath id=\"clip3\"/><g id=\"surfaces\"/>surface5 #surface #surface5x"},
  };
  for (const auto& [svg, renumbered] : cases) {
    EXPECT_EQ(VyrRenumberSvgIds(svg), renumbered);
    // Written a byte at a time, as a stream may cut an id anywhere.
    CVyrMemorySink memory("svg");
    CVyrSvgIdSink sink(memory);
    for (const char* c = svg; *c != '\0'; ++c) {
      ASSERT_TRUE(sink.Write(c, 1));
    }
    ASSERT_TRUE(sink.Finish());
    EXPECT_EQ(memory.GetBytes(), renumbered);
  }
}

TEST(VyrSvgIdsTest, APlotIsTheSameWhateverWasDrawnBefore) {
  // Each drawing takes new surfaces from the process's counter.
  const auto draw = [](EVyrPlotFormat format) {
    CVyrMemorySink sink("p");
    VyrWritePlot(TwoSamples(), "a.png \u2014 line", format, sink);
    return sink.TakeBytes();
  };
  const std::string first = draw(VYR_PLOT_SVG);
  draw(VYR_PLOT_PNG);
  const std::string second = draw(VYR_PLOT_SVG);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("<g id=\"surface1\">"), std::string::npos);
  EXPECT_EQ(first.rfind("<?xml", 0), 0u);
  EXPECT_EQ(draw(VYR_PLOT_PNG).rfind("\x89PNG", 0), 0u);
}

} // namespace
