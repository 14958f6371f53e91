/*
 * Writes a profile and its per-page statistics as CSV or JSON to a byte sink. Each writer appends
 * to one string, which EmitWhenFull passes on between rows and a last Emit flushes, so a long
 * table is not built up in memory. Numbers per sample lie in flat arrays, by sample, then offset,
 * then channel, and both formats index them that way. A failed write leaves as CVyrToolError, with
 * part of the output possibly written already.
 */
#include "VyrTableFormat.h"

#include "VyrBandText.h"
#include "VyrJsonText.h"
#include "VyrNumberText.h"
#include "VyrPathProfile.h"
#include "VyrToolError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The table goes out in pieces of about this many bytes, so that its text is
// never held whole.
constexpr std::size_t kChunk = 1 << 16;

// errno is cleared first so that an old error is not blamed on this write; a sink that fails
// without setting it is reported as EIO. The emptied string is ready for the next piece.
void Emit(std::string& text, CVyrByteSink& sink) {
  errno = 0;
  if (!sink.Write(text.data(), text.size())) {
    throw CVyrToolError(sink.GetName() + ": cannot write (" + std::strerror(errno != 0 ? errno : EIO) + ")");
  }
  text.clear();
}

// Called between whole rows or entries, so a piece can exceed kChunk by the length of the last
// one.
void EmitWhenFull(std::string& text, CVyrByteSink& sink) {
  if (text.size() >= kChunk) {
    Emit(text, sink);
  }
}

// Both the CSV column names and the JSON keys. The order has to match the cases of StatValues: a
// name added here without a case there would get the values of max_at.
const char* const kStatNames[] = {"count", "mean", "sd", "min", "max", "max_at"};

// Statistic k of `stats` (in the order of kStatNames) for each channel.
std::vector<double> StatValues(const SVyrProfileStats& stats, std::size_t k) {
  switch (k) {
  case 0: return std::vector<double>(stats.count.begin(), stats.count.end());
  case 1: return stats.mean;
  case 2: return stats.sd;
  case 3: return stats.min;
  case 4: return stats.max;
  default: return stats.maxAt;
  }
}

// Appends members without the braces around them, as the callers put them into objects of their
// own. Each statistic is an array with one number per channel.
void AppendJsonStats(std::string& text, const SVyrProfileStats& stats) {
  text += "\"length\": ";
  VyrAppendJsonNumber(text, stats.length);
  for (std::size_t k = 0; k < std::size(kStatNames); ++k) {
    text += std::string(", \"") + kStatNames[k] + "\": [";
    const std::vector<double> values = StatValues(stats, k);
    for (std::size_t c = 0; c < values.size(); ++c) {
      text += c == 0 ? "" : ", ";
      VyrAppendJsonNumber(text, values[c]);
    }
    text += "]";
  }
}

} // namespace

void VyrWriteCsvStats(const SVyrProfile& profile, const std::vector<SVyrPageStats>& pages, CVyrByteSink& sink,
                      bool blankLineFirst) {
  const std::vector<std::string> names = VyrChannelNames(profile.channels);
  std::string text = blankLineFirst ? "\npage,unit,length" : "page,unit,length";
  // Columns go by statistic first and channel second, the same nesting as the rows below. One
  // channel gives plain "mean"; several give "mean_" and the channel's name.
  for (const char* stat : kStatNames) {
    for (const std::string& name : names) {
      text += std::string(",") + stat + (names.size() == 1 ? std::string() : "_" + name);
    }
  }
  text += '\n';
  const std::string unit = profile.scale.InUnits() ? profile.scale.unit : "pixel";
  for (const SVyrPageStats& page : pages) {
    text += std::to_string(page.page) + "," + unit + ",";
    VyrAppendDouble(text, page.stats.length);
    for (std::size_t k = 0; k < std::size(kStatNames); ++k) {
      for (const double v : StatValues(page.stats, k)) {
        text += ',';
        VyrAppendDouble(text, v);
      }
    }
    text += '\n';
    EmitWhenFull(text, sink);
  }
  // Writes what is left, which is the header alone when there are no pages.
  Emit(text, sink);
}

void VyrWriteCsv(const SVyrProfile& profile, CVyrByteSink& sink) {
  std::string text = "index,distance,x,y";
  const std::vector<std::string> names = VyrChannelNames(profile.channels);
  // One row needs no offset in its column names; with more, every value and inside column carries
  // "@" and its offset.
  if (profile.rows == 1) {
    for (const std::string& name : names) {
      text += "," + name;
    }
    text += ",inside\n";
  } else {
    // A column per offset and channel, the channels of one offset together,
    // then an inside column per offset.
    for (const double offset : profile.offsets) {
      for (const std::string& name : names) {
        text += "," + name + "@" + VyrOffsetText(offset);
      }
    }
    for (const double offset : profile.offsets) {
      text += ",inside@" + VyrOffsetText(offset);
    }
    text += "\n";
  }
  const auto channels = static_cast<std::size_t>(profile.channels);
  const auto rows = static_cast<std::size_t>(profile.rows);
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
    text += std::to_string(i);
    for (const double v : {profile.distance[i], p.x, p.y}) {
      text += ',';
      VyrAppendDouble(text, v);
    }
    // Copies the sample's whole block in the order of the header. With 3 rows and 2 channels,
    // sample 4 takes values 24 to 29 and inside flags 12 to 14.
    for (std::size_t k = 0; k < rows * channels; ++k) {
      text += ',';
      VyrAppendDouble(text, profile.values[i * rows * channels + k]);
    }
    for (std::size_t r = 0; r < rows; ++r) {
      text += profile.inside[i * rows + r] != 0 ? ",1" : ",0";
    }
    text += '\n';
    EmitWhenFull(text, sink);
  }
  Emit(text, sink);
}

void VyrWriteJson(const SVyrProfile& profile, const SVyrProfileRequest& request, CVyrByteSink& sink,
                  const std::vector<SVyrPageStats>& pages, bool samples) {
  std::string text = "{\n  \"image\": " + VyrJsonString(request.image) +
                     ",\n  \"page\": " + std::to_string(request.page) + ",\n  \"region\": {\"kind\": \"" +
                     VyrRegionKindName(request.region.kind) + "\", \"points\": [";
  // Vertices, when given, are written instead of the region's integer points. They are a flat list
  // of x and y, so the loop takes two at a time and needs both to be present.
  if (request.vertices.empty()) {
    const TVyrLogPointList points = VyrRegionPoints(request.region);
    for (unsigned int i = 0; i < points.GetSize(); ++i) {
      text += (i == 0 ? "[" : ", [") + std::to_string(points[i].x) + ", " + std::to_string(points[i].y) + "]";
    }
  } else {
    for (std::size_t i = 0; i + 1 < request.vertices.size(); i += 2) {
      text += i == 0 ? "[" : ", [";
      VyrAppendJsonNumber(text, request.vertices[i]);
      text += ", ";
      VyrAppendJsonNumber(text, request.vertices[i + 1]);
      text += "]";
    }
  }
  // Closes the points array and the region object; the spacing is named only when it is inclusive.
  text += request.inclusive ? "], \"spacing\": \"inclusive\"}" : "]}";
  text += ",\n  \"interpolation\": ";
  // Width, reduction, border mode and cval are written only for a request that uses the profiler;
  // otherwise the interpolation stands alone.
  if (!request.UsesProfiler()) {
    text += request.nearest ? "\"nearest\"" : "\"bilinear\"";
  } else {
    const SVyrProfileOptions options = VyrProfileOptionsOf(request);
    text += std::string("\"") + VyrOrderName(options.order) + "\",\n  \"width\": " + std::to_string(options.width) +
            ",\n  \"reduce\": \"" + VyrReduceName(options.reduce) + "\",\n  \"mode\": \"" +
            VyrBorderModeName(options.mode) + "\",\n  \"cval\": ";
    VyrAppendJsonNumber(text, options.cval);
  }
  const SVyrProfileScale& scale = profile.scale;
  // Without units there is no calibration member at all, and inside it the interval and the
  // spacing appear only when above 0. A reader of the JSON has to treat these as optional.
  if (scale.InUnits()) {
    text += ",\n  \"calibration\": {\"unit\": " + VyrJsonString(scale.unit) + ", \"pixel_width\": ";
    VyrAppendJsonNumber(text, scale.pixelWidth);
    text += ", \"pixel_height\": ";
    VyrAppendJsonNumber(text, scale.pixelHeight);
    text += ", \"source\": " + VyrJsonString(scale.source);
    if (scale.frameInterval > 0) {
      text += ", \"frame_interval\": ";
      VyrAppendJsonNumber(text, scale.frameInterval);
      text += ", \"time_unit\": " + VyrJsonString(scale.timeUnit);
    }
    if (scale.sliceSpacing > 0) {
      text += ", \"slice_spacing\": ";
      VyrAppendJsonNumber(text, scale.sliceSpacing);
    }
    text += "}";
  }
  if (profile.rows > 1) {
    text += ",\n  \"offsets\": [";
    for (std::size_t r = 0; r < profile.offsets.size(); ++r) {
      text += r == 0 ? "" : ", ";
      VyrAppendJsonNumber(text, profile.offsets[r]);
    }
    text += "]";
  }
  text += ",\n  \"channels\": [";
  const std::vector<std::string> names = VyrChannelNames(profile.channels);
  for (std::size_t c = 0; c < names.size(); ++c) {
    text += (c == 0 ? "" : ", ") + VyrJsonString(names[c]);
  }
  text += "]";
  if (!pages.empty()) {
    // The statistics of the profile in the table.
    const auto shown =
        std::find_if(pages.begin(), pages.end(), [&request](const SVyrPageStats& p) { return p.page == request.page; });
    text += ",\n  \"stats\": {";
    // If no entry has the requested page, the first page's statistics stand in; the list is known
    // not to be empty here.
    AppendJsonStats(text, shown == pages.end() ? pages.front().stats : shown->stats);
    text += "}";
  }
  // A single page is already covered by "stats", so the list appears only from two pages on.
  if (pages.size() > 1) {
    text += ",\n  \"page_stats\": [";
    for (std::size_t p = 0; p < pages.size(); ++p) {
      text += (p == 0 ? "\n    {\"page\": " : ",\n    {\"page\": ") + std::to_string(pages[p].page) + ", ";
      AppendJsonStats(text, pages[p].stats);
      text += "}";
      EmitWhenFull(text, sink);
    }
    text += "\n  ]";
  }
  // Without samples the document is closed and flushed here, so the ending at the bottom is not
  // reached.
  if (!samples) {
    text += "\n}\n";
    Emit(text, sink);
    return;
  }
  text += ",\n  \"samples\": [";
  const auto channels = static_cast<std::size_t>(profile.channels);
  const auto rows = static_cast<std::size_t>(profile.rows);
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    // Stands at the top of the loop because the one-row case leaves through `continue` and would
    // skip a call at the end.
    EmitWhenFull(text, sink);
    const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
    text += i == 0 ? "\n    {\"index\": " : ",\n    {\"index\": ";
    text += std::to_string(i) + ", \"distance\": ";
    VyrAppendJsonNumber(text, profile.distance[i]);
    text += ", \"x\": ";
    VyrAppendJsonNumber(text, p.x);
    text += ", \"y\": ";
    VyrAppendJsonNumber(text, p.y);
    text += ", \"values\": [";
    // With one row "values" is a flat array of channels and "inside" a single flag; with more,
    // both become arrays over the offsets.
    if (rows == 1) {
      for (std::size_t c = 0; c < channels; ++c) {
        text += c == 0 ? "" : ", ";
        VyrAppendJsonNumber(text, profile.values[i * channels + c]);
      }
      text += profile.inside[i] != 0 ? "], \"inside\": true}" : "], \"inside\": false}";
      continue;
    }
    // One array of channels per offset, and an inside flag per offset.
    for (std::size_t r = 0; r < rows; ++r) {
      text += r == 0 ? "[" : ", [";
      for (std::size_t c = 0; c < channels; ++c) {
        text += c == 0 ? "" : ", ";
        // With 3 rows and 2 channels, sample 4, row 1, channel 1 is value (4 * 3 + 1) * 2 + 1 =
        // 27.
        VyrAppendJsonNumber(text, profile.values[(i * rows + r) * channels + c]);
      }
      text += "]";
    }
    text += "], \"inside\": [";
    for (std::size_t r = 0; r < rows; ++r) {
      text += r == 0 ? "" : ", ";
      text += profile.inside[i * rows + r] != 0 ? "true" : "false";
    }
    text += "]}";
  }
  text += "\n  ]\n}\n";
  Emit(text, sink);
}
