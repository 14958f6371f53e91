/*
 * Regions go both ways between the viewer's text form and the bytes of a ROI file, with SVyrRoi as
 * the form in between. Saving is all or nothing: the first region text that cannot be read throws
 * and no file is made. Opening is lenient once the file itself has been read: a region with no
 * form on the page becomes a line under "refused" and the others still come through. The two
 * directions share no state, so calls do not depend on one another.
 */
#include "VyrViewRois.h"

#include "VyrJsonText.h"
#include "VyrViewRefusal.h"

#include <vyr/VyrRoiFile.h>

#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

// The number must take up the whole text: "12px", " 12", "+12", an empty text and a value beyond
// int are all refused.
int ReadInt(const std::string& text, const std::string& what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw CVyrViewRefusal(400, what + ": '" + text + "' is not an integer");
  }
  return value;
}

std::vector<int> ReadCoords(const std::string& text, const std::string& what) {
  std::vector<int> coords;
  std::size_t at = 0;
  // The bound is <= so that an empty last piece is still read: "1,2," ends in an empty number and
  // is refused instead of passing as two coordinates.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    coords.push_back(ReadInt(text.substr(at, comma - at), what));
    at = comma + 1;
  }
  if (coords.size() % 2 != 0 || coords.size() < 4) {
    throw CVyrViewRefusal(400, what + ": give x,y pairs, at least two");
  }
  return coords;
}

SVyrRoi ReadRegion(const std::string& text, std::size_t index) {
  const std::string what = "roi " + std::to_string(index + 1);
  const std::size_t a = text.find('|');
  // A missing bar carries npos on to c, so one check covers all three. Only the first three bars
  // split the text, which lets the name hold bars of its own.
  const std::size_t b = a == std::string::npos ? a : text.find('|', a + 1);
  const std::size_t c = b == std::string::npos ? b : text.find('|', b + 1);
  if (c == std::string::npos) {
    throw CVyrViewRefusal(400, what + ": not KIND|WIDTH|X0,Y0,...|NAME");
  }
  const std::string kind = text.substr(0, a);
  const int width = ReadInt(text.substr(a + 1, b - a - 1), what);
  const std::vector<int> coords = ReadCoords(text.substr(b + 1, c - b - 1), what);
  const std::string name = text.substr(c + 1);
  // A width of 1 or less is stored as stroke 0, which RegionJson turns back into width 1.
  const double stroke = width > 1 ? width : 0.0;
  std::vector<SVyrRoiPoint> points;
  for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
    points.push_back({static_cast<double>(coords[i]), static_cast<double>(coords[i + 1])});
  }
  if (kind == "line" && points.size() == 2) {
    return SVyrRoi::MakeLine(name, points[0].x, points[0].y, points[1].x, points[1].y, stroke);
  }
  if (kind == "circle" && points.size() == 2) {
    // The second point lies on the rim: 10,10,13,14 gives a radius of 5.
    const double r = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
    return SVyrRoi::MakeCircle(name, points[0].x, points[0].y, r, stroke);
  }
  if (kind == "path" || kind == "freehand") {
    SVyrRoi roi = SVyrRoi::MakePolyline(name, points, stroke);
    if (kind == "freehand") {
      roi.kind = VYR_ROI_FREELINE;
    }
    return roi;
  }
  if (kind == "arc") {
    throw CVyrViewRefusal(400, what + " (" + name + "): an arc has no kind in ROI files");
  }
  throw CVyrViewRefusal(400, what + ": '" + kind + "' is not line, circle, path or freehand, with its points");
}

std::string RegionJson(const char* kind, const std::vector<long>& coords, const SVyrRoi& roi) {
  std::string pts;
  for (const long v : coords) {
    if (!pts.empty()) {
      pts += ',';
    }
    pts += std::to_string(v);
  }
  // The upper bound equals SVyrViewLimits::kMaxWidth, so a stroke of 300 comes back as 255.
  const long width = roi.strokeWidth > 1.0 ? std::lround(roi.strokeWidth) : 1;
  return "{\"name\": " + VyrJsonString(roi.name) + ", \"kind\": \"" + kind + "\", \"pts\": \"" + pts +
         "\", \"width\": " + std::to_string(std::min(width, 255L)) + "}";
}

} // namespace

std::string VyrViewSaveRois(const TVyrViewParams& params, const std::string& image, std::string* fileName) {
  std::vector<SVyrRoi> rois;
  const auto given = params.equal_range("roi");
  // Equal keys of a multimap keep their insertion order, so regions are saved, and numbered in
  // refusals, in the order given.
  for (auto it = given.first; it != given.second; ++it) {
    rois.push_back(ReadRegion(it->second, rois.size()));
  }
  if (rois.empty()) {
    throw CVyrViewRefusal(400, "roi: no region to save");
  }
  const auto formats = params.equal_range("format");
  const std::string format = formats.first == formats.second ? "zip" : formats.first->second;
  EVyrRoiFormat code = VYR_ROI_FORMAT_ZIP;
  if (format == "roi") {
    code = VYR_ROI_FORMAT_ROI;
    if (rois.size() != 1) {
      throw CVyrViewRefusal(400, "format: a .roi file holds one region; save several as zip or geojson");
    }
  } else if (format == "geojson") {
    code = VYR_ROI_FORMAT_GEOJSON;
  } else if (format != "zip" || params.count("format") > 1) {
    throw CVyrViewRefusal(400, "format: one of zip, roi, geojson");
  }
  // Only the last extension goes: "cells.png" gives "cells-rois.zip".
  const std::string stem = std::filesystem::path(image).stem().string();
  *fileName = code == VYR_ROI_FORMAT_ROI && !rois[0].name.empty() ? rois[0].name + ".roi" : stem + "-rois." + format;
  // The server puts this name between quotes in a Content-Disposition header, where a quote or a
  // line break would end it early. The cast keeps UTF-8 bytes, negative where char is signed, from
  // counting as control characters.
  for (char& ch : *fileName) {
    ch = ch == '"' || ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 32 ? '_' : ch;
  }
  CVyrRoiFile file;
  std::vector<std::uint8_t> bytes;
  if (!file.WriteMemory(code, rois, *fileName, &bytes)) {
    throw CVyrViewRefusal(400, file.GetError());
  }
  return std::string(bytes.begin(), bytes.end());
}

std::string VyrViewOpenRois(const std::string& bytes) {
  CVyrRoiFile file;
  SVyrRoiSet set;
  if (!file.ReadMemory(bytes.data(), bytes.size(), "the ROI file", &set)) {
    throw CVyrViewRefusal(400, file.GetError());
  }
  std::string regions;
  std::string refused;
  const auto refuse = [&](const std::string& line) {
    if (!refused.empty()) {
      refused += ", ";
    }
    refused += VyrJsonString(line);
  };
  for (const SVyrRoiRefusal& r : set.refused) {
    refuse(r.message);
  }
  for (const SVyrRoi& roi : set.rois) {
    // Stays empty unless a branch below can express the region; that is what marks it as refused.
    std::string region;
    double cx = 0.0;
    double cy = 0.0;
    double r = 0.0;
    if (roi.kind == VYR_ROI_LINE && roi.points.size() == 2) {
      region = RegionJson("line",
                          {std::lround(roi.points[0].x), std::lround(roi.points[0].y), std::lround(roi.points[1].x),
                           std::lround(roi.points[1].y)},
                          roi);
    } else if (roi.kind == VYR_ROI_OVAL && roi.GetCircle(&cx, &cy, &r)) {
      // Centre and rim are rounded separately, so the radius can shift: centre x 10.4 with radius
      // 5.2 gives 10 and 16, a radius of 6.
      region = RegionJson("circle", {std::lround(cx), std::lround(cy), std::lround(cx + r), std::lround(cy)}, roi);
    } else if ((roi.kind == VYR_ROI_POLYLINE || roi.kind == VYR_ROI_FREELINE) && roi.points.size() >= 2) {
      // Whole pixels, a vertex that rounds onto the one before left out.
      std::vector<long> coords;
      for (const SVyrRoiPoint& p : roi.points) {
        const long x = std::lround(p.x);
        const long y = std::lround(p.y);
        if (coords.empty() || coords[coords.size() - 2] != x || coords.back() != y) {
          coords.push_back(x);
          coords.push_back(y);
        }
      }
      // Fewer than four values means every vertex fell on one pixel, and the region is refused.
      // Two vertices left make a line, so a short path may come back as another kind.
      if (coords.size() >= 4) {
        region = RegionJson(coords.size() == 4 ? "line" : "path", coords, roi);
      }
    }
    if (region.empty()) {
      refuse((roi.name.empty() ? std::string("a region") : roi.name) + ": a " + VyrRoiKindName(roi.kind) +
             " is not one of the viewer's regions");
    } else {
      if (!regions.empty()) {
        regions += ",\n";
      }
      regions += region;
    }
  }
  return "{\"regions\": [" + regions + "],\n\"refused\": [" + refused + "]}\n";
}
