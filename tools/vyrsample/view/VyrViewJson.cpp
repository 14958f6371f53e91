#include "VyrViewJson.h"

#include "VyrJsonText.h"
#include "VyrMemorySink.h"
#include "VyrPlot.h"
#include "VyrProfileOutputs.h"
#include "VyrTableFormat.h"

#include <vyr/VyrProfileNames.h>

#include <cstdlib>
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
    const long value = one && !text.empty() && text.size() < 12 ? std::strtol(text.c_str(), &end, 10) : -1;
    if (!one || end == nullptr || *end != '\0' || value < 0 || value >= sides[k]) {
      throw CVyrViewRefusal(400, std::string(names[k]) + ": a pixel from 0 to " + std::to_string(sides[k] - 1));
    }
    at[k] = static_cast<int>(value);
  }
  std::string out = "{\"x\": " + std::to_string(at[0]) + ", \"y\": " + std::to_string(at[1]) + ", \"values\": [";
  for (int c = 0; c < page.GetChannels(); ++c) {
    out += (c == 0 ? "" : ", ") + JsonNumber(page.GetValue(at[0], at[1], c));
  }
  return out + "]}\n";
}

std::string VyrViewProfileJson(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  CVyrMemorySink json("profile");
  SVyrProfileRequest withStats = request;
  withStats.stats = true;
  withStats.format = "json";
  VyrWriteTable(profile, withStats, json);
  const SVyrPlotAxes axes = VyrPlotAxesOf(profile);
  return "{\"command\": " + VyrJsonString(VyrViewCommandLine(request)) +
         ",\n\"axes\": {\"distance\": " + AxisJson(axes.distance, VyrDistanceAxisLabel(profile.scale)) +
         ", \"value\": " + AxisJson(axes.value, "value") + "},\n\"profile\": " + json.GetBytes() + "}\n";
}
