/*
 * Turns ImageJ's printed listings into regions the tests can compare with, and builds zip archives
 * in memory. A listing goes through VyrParseImageJRecords into records; VyrIsReadable then decides
 * whether a record's file must be read or refused, and VyrExpectedRoi makes the region a readable
 * one should give. VyrExpectSameRegion compares that with what the reader returned, printing both
 * through VyrDescribe on a mismatch. The archives are made with libzip directly, so the reader is
 * not tested only against its own writer.
 */
#include "VyrRoiTestSupport.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <sstream>

std::string VyrRoiFixture(const std::string& name) { return std::string(VYR_ROI_FIXTURES) + "/" + name; }

namespace {

// getline reports no empty part after a final separator, so it is added by hand: "a|b|" gives
// three parts. This keeps the field count right when the last field is empty. An empty text gives
// no parts.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) {
    parts.push_back(part);
  }
  if (!text.empty() && text.back() == sep) {
    parts.emplace_back();
  }
  return parts;
}

double Number(const std::string& text, double scale) { return std::strtod(text.c_str(), nullptr) / scale; }

} // namespace

// Each record is one line of seven fields split by '|': label, type, name, width, "c,z,t", "x y;x
// y;..." and "x,y,w,h". The scale divides coordinates and bounds, but not the width.
std::vector<SVyrImageJRecord> VyrParseImageJRecords(const std::string& text, double scale) {
  std::vector<SVyrImageJRecord> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Split(line, '|');
    // Skips anything else that was printed. A name containing '|' would make its record be skipped
    // as well, which is why the tests count what they get.
    if (f.size() != 7) {
      continue;
    }
    SVyrImageJRecord r;
    r.label = f[0];
    r.type = std::atoi(f[1].c_str());
    r.name = f[2];
    r.width = Number(f[3], 1.0);
    const std::vector<std::string> czt = Split(f[4], ',');
    if (czt.size() == 3) {
      r.channel = std::atoi(czt[0].c_str());
      r.slice = std::atoi(czt[1].c_str());
      r.frame = std::atoi(czt[2].c_str());
    }
    for (const std::string& pair : Split(f[5], ';')) {
      const std::vector<std::string> xy = Split(pair, ' ');
      // Also passes over the empty part that a closing ';' leaves behind.
      if (xy.size() == 2) {
        r.coordinates.push_back({Number(xy[0], scale), Number(xy[1], scale)});
      }
    }
    const std::vector<std::string> b = Split(f[6], ',');
    for (std::size_t i = 0; i < 4 && i < b.size(); ++i) {
      r.bounds[i] = Number(b[i], scale);
    }
    records.push_back(r);
  }
  return records;
}

bool VyrIsReadable(const SVyrImageJRecord& record) {
  const int t = record.type;
  // These two come with type 0 like a plain rectangle, so only the label tells them apart.
  const bool plain = record.label != "rounded-rect" && record.label != "text";
  // Type 1 counts as readable only when it is round, with width and height exactly equal.
  return (t == 0 && plain) || (t == 1 && record.bounds[2] == record.bounds[3]) || t == 5 || t == 6 || t == 7;
}

SVyrRoi VyrExpectedRoi(const SVyrImageJRecord& record) {
  SVyrRoi roi;
  roi.name = record.name;
  roi.strokeWidth = record.width;
  switch (record.type) {
  case 0: roi.kind = VYR_ROI_RECTANGLE; break;
  case 1: roi.kind = VYR_ROI_OVAL; break;
  case 5: roi.kind = VYR_ROI_LINE; break;
  case 6: roi.kind = VYR_ROI_POLYLINE; break;
  case 7: roi.kind = VYR_ROI_FREELINE; break;
  default: roi.kind = VYR_ROI_UNKNOWN; break;
  }
  if (record.type == 0 || record.type == 1) {
    const double* b = record.bounds;
    // Bounds hold a corner and a size, regions two corners: 40, 50, 30, 30 becomes (40, 50) and
    // (70, 80).
    roi.points = {{b[0], b[1]}, {b[0] + b[2], b[1] + b[3]}};
  } else {
    roi.points = record.coordinates;
  }
  // ImageJ reports a plain stack position as the slice of (0, z, 0).
  if (record.channel == 0 && record.frame == 0) {
    roi.position.stack = record.slice;
  } else {
    roi.position = {0, record.channel, record.slice, record.frame};
  }
  return roi;
}

std::vector<SVyrRoiPoint> VyrAsFloats(const std::vector<SVyrRoiPoint>& points) {
  // Into a new vector: GCC 12's vectorizer at -O2 drops the conversions of
  // an in-place loop p.x = float(p.x), p.y = float(p.y) over such points.
  std::vector<SVyrRoiPoint> out;
  out.reserve(points.size());
  for (const SVyrRoiPoint& p : points) {
    // Rounds to float and widens back to double, as a trip through the file does: 10.25 stays as
    // it is, 0.1 changes slightly.
    out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  }
  return out;
}

std::string VyrDescribe(const SVyrRoi& roi) {
  std::ostringstream out;
  // 17 significant digits tell any two doubles apart, so a difference from float rounding is
  // visible in the message.
  out.precision(17);
  out << VyrRoiKindName(roi.kind) << " '" << roi.name << "' width " << roi.strokeWidth << " at " << roi.position.stack
      << "/" << roi.position.channel << "," << roi.position.slice << "," << roi.position.frame << ":";
  for (const SVyrRoiPoint& p : roi.points) {
    out << " (" << p.x << ", " << p.y << ")";
  }
  return out.str();
}

std::vector<std::uint8_t> VyrMakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's reference to the target. The extra one taken here keeps the
  // finished bytes readable until zip_source_free below.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : entries) {
    // The bytes are not copied here: libzip reads them during zip_close, so the entries must live
    // until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t at = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 9);
  }
  // Compressing and writing happen here, so the size and contents of the target are known only
  // afterwards.
  EXPECT_EQ(zip_close(archive), 0);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_source_stat(target, &st);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(st.size));
  zip_source_open(target);
  zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return out;
}

void VyrExpectSameRegion(const SVyrRoi& expected, const SVyrRoi& actual, const std::string& label) {
  // Works on copies and clears both flags on either side, because a printed record says nothing
  // about them.
  SVyrRoi a = actual;
  a.subPixel = false;
  a.splineFit = false;
  SVyrRoi e = expected;
  e.subPixel = false;
  e.splineFit = false;
  EXPECT_EQ(e, a) << label << "\n  expected " << VyrDescribe(e) << "\n  actual   " << VyrDescribe(a);
}
