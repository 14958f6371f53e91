// The viewer's regions through ROI files: each format gives back the regions
// saved, at the same whole pixels; what the files cannot hold is refused by
// name.
#include "VyrViewRois.h"
#include "VyrViewRefusal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each value reads KIND|WIDTH|POINTS|NAME and the key repeats, so the container must keep
// duplicates. In the third entry the first three bars split off path, 1 and the points, which
// leaves "a|b" as the name.
const TVyrViewParams kRegions = {
    {"roi", "line|3|10,20,200,41|ridge"},
    {"roi", "circle|1|128,128,168,128|ring"},
    {"roi", "path|1|5,5,60,9,60,80|a|b"}, // a name may hold the separator
    {"roi", "freehand|1|1,1,9,1,9,9|hand"},
};

// What a zip round trip must print, in the order saved. Widths and points survive exactly; the
// freehand region comes back with kind path.
const char* const kOpened = "{\"regions\": ["
                            "{\"name\": \"ridge\", \"kind\": \"line\", \"pts\": \"10,20,200,41\", \"width\": 3},\n"
                            "{\"name\": \"ring\", \"kind\": \"circle\", \"pts\": \"128,128,168,128\", \"width\": 1},\n"
                            "{\"name\": \"a|b\", \"kind\": \"path\", \"pts\": \"5,5,60,9,60,80\", \"width\": 1},\n"
                            "{\"name\": \"hand\", \"kind\": \"path\", \"pts\": \"1,1,9,1,9,9\", \"width\": 1}],\n"
                            "\"refused\": []}\n";

TEST(VyrViewRois, EachFormatGivesTheRegionsBack) {
  TVyrViewParams params = kRegions;
  params.insert({"format", "zip"});
  std::string name;
  // The suggested file name comes from the image's: "/data/cells.tif" loses its directory and
  // extension and gains "-rois.zip".
  EXPECT_EQ(VyrViewOpenRois(VyrViewSaveRois(params, "/data/cells.tif", &name)), kOpened);
  EXPECT_EQ(name, "cells-rois.zip");
  // GeoJSON keeps the coordinates and names only: a circle comes back as a
  // polygon, a width as 1.
  const std::string geojson = VyrViewSaveRois(
      {{"roi", "line|3|10,20,200,41|ridge"}, {"roi", "path|1|5,5,60,9,60,80|a|b"}, {"format", "geojson"}}, "c.tif",
      &name);
  EXPECT_EQ(name, "c-rois.geojson");
  EXPECT_EQ(VyrViewOpenRois(geojson),
            "{\"regions\": [{\"name\": \"ridge\", \"kind\": \"line\", \"pts\": \"10,20,200,41\", \"width\": 1},\n"
            "{\"name\": \"a|b\", \"kind\": \"path\", \"pts\": \"5,5,60,9,60,80\", \"width\": 1}],\n\"refused\": []}\n");
  // With format roi the file is named after its single region, "edge", and not after the image.
  const std::string one = VyrViewSaveRois({{"roi", "line|1|1,2,3,4|edge"}, {"format", "roi"}}, "cells.tif", &name);
  EXPECT_EQ(name, "edge.roi");
  EXPECT_EQ(VyrViewOpenRois(one), "{\"regions\": [{\"name\": \"edge\", \"kind\": \"line\", \"pts\": \"1,2,3,4\", "
                                  "\"width\": 1}],\n\"refused\": []}\n");
}

TEST(VyrViewRois, RefusesWhatTheFilesCannotHold) {
  // Each case pairs parameters with the exact text of the refusal. Regions are counted from 1 in
  // these messages, so "roi 1" is the first one given.
  const std::pair<TVyrViewParams, std::string> cases[] = {
      {{}, "roi: no region to save"},
      {{{"roi", "arc|1|1,1,5,5,9,1|bow"}}, "roi 1 (bow): an arc has no kind in ROI files"},
      {{{"roi", "line|1|1,1,5|x"}}, "roi 1: give x,y pairs, at least two"},
      {{{"roi", "line|1|1,1,5,z|x"}}, "roi 1: 'z' is not an integer"},
      {{{"roi", "line|1,1,5,5"}}, "roi 1: not KIND|WIDTH|X0,Y0,...|NAME"},
      {{{"roi", "oval|1|1,1,5,5|x"}}, "roi 1: 'oval' is not line, circle, path or freehand, with its points"},
      {{{"roi", "line|1|1,1,5,5|a"}, {"roi", "line|1|1,1,5,6|b"}, {"format", "roi"}},
       "format: a .roi file holds one region; save several as zip or geojson"},
      {{{"roi", "line|1|1,1,5,5|a"}, {"format", "tiff"}}, "format: one of zip, roi, geojson"},
  };
  for (const auto& [params, reason] : cases) {
    std::string name;
    try {
      VyrViewSaveRois(params, "cells.tif", &name);
      // Reached only when the save returned without throwing. ADD_FAILURE records that and lets
      // the remaining cases run.
      ADD_FAILURE() << reason << ": saved";
    } catch (const CVyrViewRefusal& e) {
      // A refusal carries the HTTP status as well as the reason: bad input is the client's error,
      // 400.
      EXPECT_EQ(e.GetStatus(), 400);
      EXPECT_EQ(e.what(), reason);
    }
  }
  // Bytes in none of the formats refuse the whole file.
  EXPECT_THROW(VyrViewOpenRois("not a region"), CVyrViewRefusal);
  // A rectangle the viewer has no region for: listed as left out.
  const std::string rectangle = "{\"type\": \"Feature\", \"properties\": {\"name\": \"box\"}, \"geometry\": "
                                "{\"type\": \"Point\", \"coordinates\": [1, 2]}}";
  // A Point has one coordinate pair, so it yields no region. Opening still succeeds, and the name
  // "box" has to appear in the reply.
  const std::string opened = VyrViewOpenRois(rectangle);
  EXPECT_NE(opened.find("\"regions\": []"), std::string::npos) << opened;
  EXPECT_NE(opened.find("box"), std::string::npos) << opened;
}

} // namespace
