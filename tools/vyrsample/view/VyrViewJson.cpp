/*
 * Builds the viewer's answers as text by hand, passing strings and numbers through the shared JSON
 * helpers. A profile goes out in two forms that share ProfileHead: as JSON throughout, or as a
 * JSON head followed by binary arrays. In the binary form the order of the appends is the format
 * itself, so the code that reads it must change together with it.
 */
#include "VyrViewJson.h"

#include "VyrJsonText.h"
#include "VyrMemorySink.h"
#include "VyrPlot.h"
#include "VyrProfileOutputs.h"
#include "VyrTableFormat.h"

#include <vyr/VyrProfileNames.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string JsonNumber(double value) {
  std::string text;
  VyrAppendJsonNumber(text, value);
  return text;
}

std::string JsonList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : ", ") + VyrJsonString(names[i]);
  }
  return out + "]";
}

const char* PixelTypeName(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return "uint8";
  case VYR_PIXEL_U16: return "uint16";
  case VYR_PIXEL_F32: return "float32";
  case VYR_PIXEL_F64: return "float64";
  default: return "none";
  }
}

// Ticks and labels are parallel lists: entry i of one belongs to entry i of the other, both being
// filled in the same pass.
std::string AxisJson(const SVyrAxisScale& axis, const std::string& label) {
  std::string ticks = "[";
  std::string labels = "[";
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    const char* const comma = i == 0 ? "" : ", ";
    ticks += comma;
    VyrAppendJsonNumber(ticks, axis.ticks[i]);
    labels += comma;
    labels += VyrJsonString(VyrTickLabel(axis, axis.ticks[i]));
  }
  return "{\"low\": " + JsonNumber(axis.low) + ", \"high\": " + JsonNumber(axis.high) + ", \"ticks\": " + ticks +
         "], \"labels\": " + labels + "], \"label\": " + VyrJsonString(label) + "}";
}

// Appends `count` doubles, little-endian.
void AppendDoubles(std::string& out, const double* values, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count * sizeof(double));
  // Taken after the resize, which may move the buffer and would leave an earlier pointer dangling.
  char* to = out.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, values, count * sizeof(double));
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const auto bits = std::bit_cast<std::uint64_t>(values[i]);
      // On other byte orders the value is taken apart by shifts, lowest byte first, giving the
      // same bytes as the copy above.
      for (std::size_t k = 0; k < sizeof bits; ++k) {
        to[i * sizeof bits + k] = static_cast<char>(bits >> (8 * k) & 0xffu);
      }
    }
  }
}

// Leaves the outer JSON object open, so that each caller can add members of its own and must write
// the closing brace. With samples false, the table writer is asked for the statistics only.
std::string ProfileHead(const SVyrProfile& profile, const SVyrProfileRequest& request, bool samples) {
  CVyrMemorySink json("profile");
  SVyrProfileRequest withStats = request;
  withStats.stats = true;
  withStats.statsOnly = !samples;
  withStats.format = "json";
  VyrWriteTable(profile, withStats, json);
  const SVyrPlotAxes axes = VyrPlotAxesOf(profile);
  // The command comes from the untouched request, not from withStats, so the forced statistics and
  // format do not show up in it.
  return "{\"command\": " + VyrJsonString(VyrViewCommandLine(request)) +
         ",\n\"axes\": {\"distance\": " + AxisJson(axes.distance, VyrDistanceAxisLabel(profile.scale)) +
         ", \"value\": " + AxisJson(axes.value, "value") + "},\n\"profile\": " + json.GetBytes();
}

} // namespace

std::string VyrViewInfoJson(const std::string& image, const CVyrImage& page, std::size_t pages, int pageIndex,
                            const SVyrProfileScale& scale) {
  const std::string name = std::filesystem::path(image).filename().string();
  std::string calibration = "null";
  if (scale.InUnits()) {
    calibration = "{\"unit\": " + VyrJsonString(scale.unit) + ", \"pixel_width\": " + JsonNumber(scale.pixelWidth) +
                  ", \"pixel_height\": " + JsonNumber(scale.pixelHeight) +
                  ", \"source\": " + VyrJsonString(scale.source) + "}";
  }
  // The two limits are the constants that VyrReadViewQuery enforces, so the page can respect them
  // before it sends a request.
  return "{\"image\": " + VyrJsonString(image) + ", \"name\": " + VyrJsonString(name) +
         ", \"width\": " + std::to_string(page.GetWidth()) + ", \"height\": " + std::to_string(page.GetHeight()) +
         ", \"channels\": " + JsonList(VyrChannelNames(page.GetChannels())) + ", \"pixelType\": \"" +
         PixelTypeName(page.GetPixelType()) + "\", \"pages\": " + std::to_string(pages) +
         ", \"page\": " + std::to_string(pageIndex) + ", \"reduce\": " + JsonList(VyrReduceNames()) +
         ", \"modes\": " + JsonList(VyrBorderModeNames()) +
         ", \"limits\": {\"pathPoints\": " + std::to_string(SVyrViewLimits::kMaxPathPoints) +
         ", \"width\": " + std::to_string(SVyrViewLimits::kMaxWidth) + "}, \"calibration\": " + calibration + "}\n";
}

std::string VyrViewPixelJson(const TVyrViewParams& params, const CVyrImage& page) {
  int at[2] = {0, 0};
  const char* const names[2] = {"x", "y"};
  const int sides[2] = {page.GetWidth(), page.GetHeight()};
  for (int k = 0; k < 2; ++k) {
    const auto found = params.find(names[k]);
    const std::string text = found == params.end() ? std::string() : found->second;
    const bool one = params.count(names[k]) == 1;
    char* end = nullptr;
    // Only a single, non-empty text of at most 11 characters reaches strtol. Otherwise end stays
    // null, and the test below refuses it like any other bad value. "12a" is refused because
    // parsing stops at the 'a'.
    const long value = one && !text.empty() && text.size() < 12 ? std::strtol(text.c_str(), &end, 10) : -1;
    if (!one || end == nullptr || *end != '\0' || value < 0 || value >= sides[k]) {
      throw CVyrViewRefusal(400, std::string(names[k]) + ": a pixel from 0 to " + std::to_string(sides[k] - 1));
    }
    // The cast cannot lose anything, as value is already known to be below the page's side.
    at[k] = static_cast<int>(value);
  }
  std::string out = "{\"x\": " + std::to_string(at[0]) + ", \"y\": " + std::to_string(at[1]) + ", \"values\": [";
  for (int c = 0; c < page.GetChannels(); ++c) {
    out += (c == 0 ? "" : ", ") + JsonNumber(page.GetValue(at[0], at[1], c));
  }
  return out + "]}\n";
}

std::string VyrViewProfileJson(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  return ProfileHead(profile, request, true) + "}\n";
}

std::string VyrViewProfileArrays(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  const std::size_t n = profile.distance.size();
  std::string head = ProfileHead(profile, request, false);
  head += ",\n\"samples\": " + std::to_string(n) + ", \"rows\": " + std::to_string(profile.rows) + "}";
  // Pads the head so that the 4 length bytes and the JSON together fill a multiple of 8, since a
  // Float64Array needs an aligned offset. With a head of 101 bytes, 105 % 8 is 1, so 7 spaces are
  // added and the doubles start at byte 112. Spaces after the closing brace leave the JSON valid.
  head.append((8 - (4 + head.size()) % 8) % 8, ' ');
  std::string out;
  // Counts three arrays of n doubles (distance, x, y), then the values, then one byte for each
  // inside flag.
  out.reserve(4 + head.size() + (3 * n + profile.values.size()) * sizeof(double) + profile.inside.size());
  const auto length = static_cast<std::uint32_t>(head.size());
  // The length includes the padding and goes out lowest byte first: 300 is 0x12C, sent as 2C 01 00
  // 00.
  for (int k = 0; k < 4; ++k) {
    out += static_cast<char>(length >> (8 * k) & 0xffu);
  }
  out += head;
  AppendDoubles(out, profile.distance.data(), n);
  std::vector<double> coordinates(n);
  // Two passes over one buffer, first for every x and then for every y, because the format wants
  // two separate arrays rather than pairs.
  for (const bool x : {true, false}) {
    for (std::size_t i = 0; i < n; ++i) {
      const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
      coordinates[i] = x ? p.x : p.y;
    }
    AppendDoubles(out, coordinates.data(), n);
  }
  AppendDoubles(out, profile.values.data(), profile.values.size());
  // The flags come last: being single bytes they need no alignment, and placed earlier they could
  // shift the doubles off theirs.
  for (const int inside : profile.inside) {
    out += inside != 0 ? '\1' : '\0';
  }
  return out;
}
