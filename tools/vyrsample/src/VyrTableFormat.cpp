/*
 * Builds the whole table in one string, as CSV or as JSON. Both formatters walk profile.distance
 * and use the same index for the sample, its inside flag and its group of channel values, so these
 * arrays must agree in length. They differ on numbers that are not finite: CSV passes them to
 * VyrAppendDouble, while JSON goes through AppendJsonNumber.
 */
#include "VyrTableFormat.h"

#include "VyrNumberText.h"

#include <cmath>
#include <cstdio>

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte of 0x80 or more would be negative and pass for a control
    // character; as unsigned it is copied as it is, which keeps UTF-8 text whole.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

void AppendJsonNumber(std::string& text, double value) {
  // JSON has no notation for NaN or infinity, and writing one would make the whole document
  // unreadable to a parser.
  if (std::isfinite(value)) {
    VyrAppendDouble(text, value);
  } else {
    text += "null";
  }
}

} // namespace

std::string VyrFormatCsv(const SVyrProfile& profile) {
  // The values reader recognises this table by exactly these four names, in lower case and in this
  // order, and by "inside" at the end. A change here must be made there too.
  std::string text = "index,distance,x,y";
  for (const std::string& name : VyrChannelNames(profile.channels)) {
    text += "," + name;
  }
  text += ",inside\n";
  const auto channels = static_cast<std::size_t>(profile.channels);
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
    text += std::to_string(i);
    for (const double v : {profile.distance[i], p.x, p.y}) {
      text += ',';
      VyrAppendDouble(text, v);
    }
    for (std::size_t c = 0; c < channels; ++c) {
      text += ',';
      // Channels lie side by side for each sample: with three channels, channel 1 of sample 2 is
      // values[2 * 3 + 1], element 7.
      VyrAppendDouble(text, profile.values[i * channels + c]);
    }
    text += profile.inside[i] != 0 ? ",1\n" : ",0\n";
  }
  return text;
}

std::string VyrFormatJson(const SVyrProfile& profile, const SVyrProfileRequest& request) {
  std::string text = "{\n  \"image\": " + JsonString(request.image) + ",\n  \"page\": " + std::to_string(request.page) +
                     ",\n  \"region\": {\"kind\": \"" + VyrRegionKindName(request.region.kind) + "\", \"points\": [";
  const TVyrLogPointList points = VyrRegionPoints(request.region);
  for (unsigned int i = 0; i < points.GetSize(); ++i) {
    // The separator goes before each item but the first, so no trailing comma is left, which JSON
    // forbids. Two points come out as [1, 2], [3, 4]; the outer brackets are added around the
    // loop.
    text += (i == 0 ? "[" : ", [") + std::to_string(points[i].x) + ", " + std::to_string(points[i].y) + "]";
  }
  text += "]},\n  \"interpolation\": ";
  text += request.nearest ? "\"nearest\"" : "\"bilinear\"";
  text += ",\n  \"channels\": [";
  const std::vector<std::string> names = VyrChannelNames(profile.channels);
  for (std::size_t c = 0; c < names.size(); ++c) {
    text += (c == 0 ? "" : ", ") + JsonString(names[c]);
  }
  text += "],\n  \"samples\": [";
  const auto channels = static_cast<std::size_t>(profile.channels);
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
    text += i == 0 ? "\n    {\"index\": " : ",\n    {\"index\": ";
    text += std::to_string(i) + ", \"distance\": ";
    AppendJsonNumber(text, profile.distance[i]);
    text += ", \"x\": ";
    AppendJsonNumber(text, p.x);
    text += ", \"y\": ";
    AppendJsonNumber(text, p.y);
    text += ", \"values\": [";
    for (std::size_t c = 0; c < channels; ++c) {
      text += c == 0 ? "" : ", ";
      AppendJsonNumber(text, profile.values[i * channels + c]);
    }
    text += profile.inside[i] != 0 ? "], \"inside\": true}" : "], \"inside\": false}";
  }
  // With no samples this still closes a valid, empty array.
  return text + "\n  ]\n}\n";
}
