// Fuzz target: the ROI file reader (CVyrRoiFile::ReadMemory) on arbitrary
// bytes, .roi files, ROI set archives and GeoJSON alike, with small limits
// in force, and the writers on what it reads.
//
// Checks:
//   - a refused file leaves the caller's set as it was, reports no format
//     and one line that starts with the file's name;
//   - an accepted file has the format of its first bytes; every region read
//     is of a readable kind with the points that kind needs, finite
//     coordinates and a finite, non-negative width; every refusal is one
//     line that starts with the file's name, and the regions and refusals
//     together are within the region limit;
//   - what is read survives writing: a region the .roi writer accepts reads
//     back the same (a box within the rounding of its corners to floats, and
//     exactly from the second round on), and a set read from GeoJSON written
//     back as GeoJSON reads back the same.
#include "VyrFuzzInput.h"

#include <vyr/VyrRoiFile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kName[] = "fuzz-input";

SVyrRoiLimits FuzzLimits() {
  SVyrRoiLimits limits;
  limits.maxFileBytes = std::uint64_t{1} << 20;
  limits.maxEntries = 64;
  limits.maxEntryBytes = std::uint64_t{256} << 10;
  limits.maxTotalBytes = std::uint64_t{1} << 20;
  limits.maxPoints = 1u << 16;
  limits.maxJsonDepth = 32;
  return limits;
}

bool OneLine(const std::string& text) { return text.find('\n') == std::string::npos; }

bool StartsWithName(const std::string& text) { return text.rfind(std::string(kName) + ": ", 0) == 0; }

void CheckRegion(const SVyrRoi& roi) {
  switch (roi.kind) {
  case VYR_ROI_LINE:
  case VYR_ROI_OVAL:
  case VYR_ROI_RECTANGLE: VYR_FUZZ_CHECK(roi.points.size() == 2); break;
  case VYR_ROI_POLYLINE:
  case VYR_ROI_FREELINE: VYR_FUZZ_CHECK(roi.points.size() >= 2); break;
  default: VYR_FUZZ_CHECK(false);
  }
  for (const SVyrRoiPoint& p : roi.points) {
    VYR_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
  }
  if (roi.kind == VYR_ROI_OVAL) {
    double cx = 0, cy = 0, r = 0;
    VYR_FUZZ_CHECK(roi.GetCircle(&cx, &cy, &r));
  }
  VYR_FUZZ_CHECK(std::isfinite(roi.strokeWidth) && roi.strokeWidth >= 0.0);
}

/// Writes `roi` as a .roi file and reads it back; false when the writer
/// refuses it (with a one-line error).
bool RoundTrip(const SVyrRoi& roi, SVyrRoi* back) {
  CVyrRoiFile file;
  std::vector<std::uint8_t> bytes;
  if (!file.WriteMemory(VYR_ROI_FORMAT_ROI, {roi}, kName, &bytes)) {
    VYR_FUZZ_CHECK(StartsWithName(file.GetError()) && OneLine(file.GetError()));
    return false;
  }
  SVyrRoiSet set;
  VYR_FUZZ_CHECK(file.ReadMemory(bytes.data(), bytes.size(), kName, &set));
  VYR_FUZZ_CHECK(set.rois.size() == 1 && set.refused.empty());
  *back = set.rois[0];
  return true;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-3 * (1.0 + std::fabs(a)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVyrRoiFile file;
  file.SetLimits(FuzzLimits());
  SVyrRoiSet set;
  set.rois.push_back(SVyrRoi::MakeLine("sentinel", 1, 2, 3, 4));
  if (!file.ReadMemory(data, size, kName, &set)) {
    VYR_FUZZ_CHECK(set.rois.size() == 1 && set.rois[0].name == "sentinel" && set.refused.empty());
    VYR_FUZZ_CHECK(file.GetFormat() == VYR_ROI_FORMAT_NONE);
    VYR_FUZZ_CHECK(StartsWithName(file.GetError()) && OneLine(file.GetError()));
    return 0;
  }
  const EVyrRoiFormat format = file.GetFormat();
  VYR_FUZZ_CHECK(format != VYR_ROI_FORMAT_NONE);
  if (format == VYR_ROI_FORMAT_ROI) {
    VYR_FUZZ_CHECK(size >= 4 && std::memcmp(data, "Iout", 4) == 0);
    VYR_FUZZ_CHECK(set.rois.size() + set.refused.size() == 1);
  } else if (format == VYR_ROI_FORMAT_ZIP) {
    VYR_FUZZ_CHECK(size >= 2 && data[0] == 'P' && data[1] == 'K');
  }
  VYR_FUZZ_CHECK(set.rois.size() + set.refused.size() <= FuzzLimits().maxEntries);
  for (const SVyrRoiRefusal& refusal : set.refused) {
    VYR_FUZZ_CHECK(StartsWithName(refusal.message) && OneLine(refusal.message));
  }
  for (const SVyrRoi& roi : set.rois) {
    CheckRegion(roi);
    SVyrRoi once;
    if (!RoundTrip(roi, &once)) {
      continue;
    }
    const bool box = roi.kind == VYR_ROI_OVAL || roi.kind == VYR_ROI_RECTANGLE;
    if (box) {
      // A box's corner is rebuilt from its float origin and size.
      VYR_FUZZ_CHECK(once.kind == roi.kind && once.name == roi.name);
      for (std::size_t i = 0; i < 2; ++i) {
        VYR_FUZZ_CHECK(Near(once.points[i].x, roi.points[i].x) && Near(once.points[i].y, roi.points[i].y));
      }
      SVyrRoi twice;
      VYR_FUZZ_CHECK(RoundTrip(once, &twice));
      SVyrRoi thrice;
      VYR_FUZZ_CHECK(RoundTrip(twice, &thrice));
      VYR_FUZZ_CHECK(thrice == twice);
    } else if (format != VYR_ROI_FORMAT_GEOJSON) {
      // From a .roi file every coordinate is already a float.
      VYR_FUZZ_CHECK(once == roi);
    }
  }
  if (format == VYR_ROI_FORMAT_GEOJSON && !set.rois.empty()) {
    std::vector<std::uint8_t> text;
    CVyrRoiFile writer;
    VYR_FUZZ_CHECK(writer.WriteMemory(VYR_ROI_FORMAT_GEOJSON, set.rois, kName, &text));
    SVyrRoiSet back;
    VYR_FUZZ_CHECK(writer.ReadMemory(text.data(), text.size(), kName, &back));
    VYR_FUZZ_CHECK(back.refused.empty() && back.rois == set.rois);
  }
  return 0;
}
