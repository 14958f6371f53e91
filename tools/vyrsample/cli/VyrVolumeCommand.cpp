/*
 * Samples a straight line through a stack of image pages and reports it as a table, with a plot on
 * request. VyrAddVolumeCommand binds the arguments, and its checks supply the ranges VyrRunVolume
 * relies on, so the request must come from a finished parse. VyrRunVolume attaches the pages to a
 * CVyrVolume, lets CVyrVolumeProfiler fill the values, and recovers the centre line and its
 * distances; Table and AsProfile then read these side by side by sample index. Files go through
 * one output set committed at the end, and a table for standard output is printed after that
 * commit.
 */
#include "VyrVolumeCommand.h"

#include "VyrArgumentChecks.h"
#include "VyrFileSink.h"
#include "VyrImageLoading.h"
#include "VyrJsonText.h"
#include "VyrNumberText.h"
#include "VyrOutputSet.h"
#include "VyrPlot.h"
#include "VyrProfile.h"
#include "VyrToolError.h"

#include <vyr/VyrProfileNames.h>
#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeProfiler.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Relies on VyrReduceNames ending with "none"; if another name were added after it, this would
// drop the wrong one.
std::vector<std::string> Reductions() {
  std::vector<std::string> names = VyrReduceNames();
  names.pop_back(); // "none": one value a sample here
  return names;
}

// A number above zero (and a whole one for `whole`); the message names `noun`.
CLI::Validator Positive(const std::string& noun, bool whole) {
  return CLI::Validator(
      [noun, whole](std::string& text) {
        double value = 0.0;
        // Written as !(value > 0.0) so that NaN, for which the comparison is false, is refused
        // too. For a whole number the upper bound 2147483647 keeps the value within an int: 3
        // passes, 2.5 and 3000000000 do not.
        if (!VyrParseNumber(text, &value) || !(value > 0.0) || !std::isfinite(value) ||
            (whole && (value != std::floor(value) || value > 2147483647.0))) {
          return noun + " must be a positive " + (whole ? "whole number" : "number") + ", got '" + text + "'";
        }
        return std::string();
      },
      whole ? "INT" : "FLOAT");
}

bool IsJson(const SVyrVolumeRequest& request, const std::string& path) {
  // An explicit --format wins over the name. The length is tested before compare because size() -
  // 5 would wrap round for a shorter name. An empty path, as passed for standard output, therefore
  // gives CSV unless --format says json.
  if (!request.format.empty()) {
    return request.format == "json";
  }
  return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

// The profile as the plot sees it: the centre line's (x, y), the distance
// from the first sample, gaps where no tap saw the stack.
SVyrProfile AsProfile(const std::vector<SVyrVolumePoint>& line, const std::vector<double>& distance,
                      const CVyrVolumeProfileValues& values) {
  SVyrProfile profile;
  profile.gaps = true;
  profile.distance = distance;
  // line and distance must hold at least GetSampleCount() entries, which VyrRunVolume ensures by
  // resizing the line. Only index 0 is read across the line, since the taps there have been
  // reduced to one value a sample; z is dropped because the plot's samples are two-dimensional.
  for (unsigned int i = 0; i < values.GetSampleCount(); ++i) {
    profile.samples.Add({line[i].x, line[i].y});
    profile.values.push_back(values.GetValue(0, i));
    profile.inside.push_back(values.IsInside(0, i) ? 1 : 0);
  }
  return profile;
}

std::string Table(const SVyrVolumeRequest& request, const std::vector<SVyrVolumePoint>& line,
                  const std::vector<double>& distance, const CVyrVolumeProfileValues& values, bool json) {
  std::string text;
  const unsigned int n = values.GetSampleCount();
  if (!json) {
    text = "index,distance,x,y,z,value,inside\n";
    for (unsigned int i = 0; i < n; ++i) {
      text += std::to_string(i) + ",";
      for (const double v : {distance[i], line[i].x, line[i].y, line[i].z, values.GetValue(0, i)}) {
        VyrAppendDouble(text, v);
        text += ",";
      }
      text += values.IsInside(0, i) ? "1\n" : "0\n";
    }
    return text;
  }
  text =
      "{\n  \"image\": " + VyrJsonString(request.image) + ",\n  \"region\": {\"kind\": \"volume line\", \"points\": [";
  // ends is flat, x y z for one end and then the other: e = 1 and k = 0 reads ends[3], the X1
  // argument.
  for (int e = 0; e < 2; ++e) {
    text += e == 0 ? "[" : ", [";
    for (int k = 0; k < 3; ++k) {
      if (k > 0) {
        text += ", ";
      }
      VyrAppendJsonNumber(text, request.ends[static_cast<std::size_t>(3 * e + k)]);
    }
    text += "]";
  }
  const char* order = request.order == 0 ? "nearest" : request.order == 1 ? "trilinear" : "tricubic";
  text += "]},\n  \"interpolation\": \"" + std::string(order) + "\",\n  \"width\": " + std::to_string(request.width) +
          ",\n  \"reduce\": " + VyrJsonString(request.reduce) + ",\n  \"mode\": " + VyrJsonString(request.mode) +
          ",\n  \"cval\": ";
  VyrAppendJsonNumber(text, request.cval);
  text += ",\n  \"voxel_size\": [";
  // This triple is in z, y, x order as it was given, while the points above are x, y, z.
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      text += ", ";
    }
    VyrAppendJsonNumber(text, request.voxelSize[static_cast<std::size_t>(k)]);
  }
  text += "],\n  \"samples\": [\n";
  for (unsigned int i = 0; i < n; ++i) {
    text += "    {\"index\": " + std::to_string(i) + ", \"distance\": ";
    VyrAppendJsonNumber(text, distance[i]);
    const char* names[] = {", \"x\": ", ", \"y\": ", ", \"z\": ", ", \"value\": "};
    const double numbers[] = {line[i].x, line[i].y, line[i].z, values.GetValue(0, i)};
    for (int k = 0; k < 4; ++k) {
      text += names[k];
      VyrAppendJsonNumber(text, numbers[k]);
    }
    text += std::string(", \"inside\": ") + (values.IsInside(0, i) ? "true" : "false") + (i + 1 < n ? "},\n" : "}\n");
  }
  text += "  ]\n}\n";
  return text;
}

void Write(CVyrByteSink& sink, const std::string& text) {
  // Cleared first so that the message cannot quote an errno left by some earlier call.
  errno = 0;
  if (!sink.Write(text.data(), text.size())) {
    throw CVyrToolError(sink.GetName() + ": cannot write (" + std::strerror(errno) + ")");
  }
}

} // namespace

CLI::App* VyrAddVolumeCommand(CLI::App& app, SVyrVolumeRequest* request) {
  CLI::App* sub = app.add_subcommand("volume", "Profile along a line through the pages of a z-stack (page k at z = k)");
  sub->footer("Examples:\n"
              "  vyrsample volume stack.tif 10 20 0 200 120 2\n"
              "  vyrsample volume stack.tif 10 20 0 200 120 2 --width 3 --order 3 --voxel-size 2 0.5 0.5\n"
              "\nThe line has ceil(L + 1) samples, both ends included, L its length in units of\n"
              "the smallest voxel side. --width W averages (or reduces) a W x W square of\n"
              "taps perpendicular to the line, one smallest side apart. The pages must be of\n"
              "one size and type, one channel each. The distance column is in the voxel\n"
              "size's units.");
  sub->add_option("IMAGE", request->image, "TIFF stack (or a single page)")->required();
  const char* names[] = {"X0", "Y0", "Z0", "X1", "Y1", "Z1"};
  for (std::size_t i = 0; i < 6; ++i) {
    sub->add_option(names[i], request->ends[i], "voxel coordinate (z: the page)")->required();
  }
  sub->add_option("--width", request->width, "the side of the square cross-section, in taps (default 1)")
      ->check(Positive("a width", true));
  sub->add_option("--reduce", request->reduce, "what becomes of the taps across the line (default mean)")
      ->check(CLI::IsMember(Reductions()));
  sub->add_option("--order", request->order, "interpolation: 0 nearest, 1 trilinear, 3 tricubic B-spline (default 1)")
      ->check(CLI::IsMember({0, 1, 3}));
  sub->add_option("--mode", request->mode, "what lies beyond the border (default constant)")
      ->check(CLI::IsMember(VyrBorderModeNames()));
  sub->add_option("--cval", request->cval, "the value beyond the border for --mode constant (default 0)");
  // expected(3) keeps the three elements VyrRunVolume indexes, and the check runs on each of them,
  // so no side can be zero or negative.
  sub->add_option("--voxel-size", request->voxelSize, "DZ DY DX: the voxel's size (default 1 1 1)")
      ->expected(3)
      ->check(Positive("a voxel side", false));
  sub->add_option("--format", request->format, "table format (default json for -o *.json, csv otherwise)")
      ->check(CLI::IsMember({"csv", "json"}));
  sub->add_option("-o,--output", request->output, "table file instead of standard output ('-')");
  sub->add_option("--plot", request->plot, "plot of the profile against the distance (.png or .svg)")
      ->check(VyrExtensionCheck({"png", "svg"}));
  return sub;
}

int VyrRunVolume(const SVyrVolumeRequest& request) {
  CVyrOutputSet outputs({request.image});
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* plot = request.plot.empty() ? nullptr : outputs.Open(request.plot);

  const std::vector<CVyrImage> pages = VyrLoadPages(request.image);
  std::vector<const CVyrImage*> list;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (pages[k].GetChannels() != 1) {
      throw CVyrToolError(request.image + ": page " + std::to_string(k) + " has " +
                          std::to_string(pages[k].GetChannels()) + " channels; a volume profile reads one");
    }
    list.push_back(&pages[k]);
  }
  CVyrVolume volume;
  if (const CVyrVolume::ERR_TYPE err = volume.AttachPages(list.data(), list.size()); err != CVyrVolume::ERR_NONE) {
    throw CVyrToolError(request.image + ": " + CVyrVolume::Describe(err));
  }
  SVyrProfileOptions options;
  options.width = request.width;
  options.reduce = VyrReduceFromName(request.reduce);
  options.order = request.order;
  options.mode = VyrBorderModeFromName(request.mode);
  options.cval = request.cval;
  // The arguments come as x, y, z but a SVyrVolumePoint is built as z, y, x, hence the reversed
  // indices: 10 20 0 200 120 2 gives a start of z 0, y 20, x 10 and an end of z 2, y 120, x 200.
  // The voxel size is already in z, y, x order.
  const SVyrVolumePoint start{request.ends[2], request.ends[1], request.ends[0]};
  const SVyrVolumePoint end{request.ends[5], request.ends[4], request.ends[3]};
  const SVyrVolumePoint size{request.voxelSize[0], request.voxelSize[1], request.voxelSize[2]};
  const CVyrVolumeProfiler profiler(&volume);
  CVyrVolumeProfileValues values;
  if (const auto err = profiler.ProfileLine(start, end, options, &values, size); err != CVyrVolumeProfiler::ERR_NONE) {
    throw CVyrToolError("cannot profile this line: " + std::string(CVyrVolumeProfiler::Describe(err)));
  }
  // The centre line's samples: the points read with a width of 1.
  std::vector<SVyrVolumePoint> line = values.GetPoints();
  // A wider square returns the points of its taps, not the line itself, so the line is sampled
  // once more with a width of 1 and otherwise equal options, which keeps the samples matched.
  if (request.width > 1) {
    SVyrProfileOptions centre = options;
    centre.width = 1;
    CVyrVolumeProfileValues samples;
    profiler.ProfileLine(start, end, centre, &samples, size);
    line = samples.GetPoints();
  }
  line.resize(values.GetSampleCount());
  std::vector<double> distance;
  for (const SVyrVolumePoint& p : line) {
    // Coordinates are in voxels, so each difference is scaled by its own side before the root.
    // With sides 2 0.5 0.5 the line from 10 20 0 to 200 120 2 differs by 4, 50 and 95, and its far
    // end lies sqrt(11541), about 107.43, from the start.
    const double dz = (p.z - start.z) * size.z;
    const double dy = (p.y - start.y) * size.y;
    const double dx = (p.x - start.x) * size.x;
    distance.push_back(std::sqrt((dz * dz + dy * dy) + dx * dx));
  }

  if (table != nullptr) {
    CVyrFileSink sink(table->GetStream(), table->GetPath());
    Write(sink, Table(request, line, distance, values, IsJson(request, request.output)));
  }
  if (plot != nullptr) {
    const SVyrProfile profile = AsProfile(line, distance, values);
    CVyrFileSink sink(plot->GetStream(), plot->GetPath());
    const std::string title = request.image + ": volume line";
    VyrWritePlot(profile, title, VyrIsSvgName(plot->GetPath()) ? VYR_PLOT_SVG : VYR_PLOT_PNG, sink);
  }
  outputs.CommitAll();
  // Printed after the commit, so a plot that fails leaves no table on standard output.
  if (table == nullptr) {
    CVyrFileSink sink(stdout, "standard output");
    Write(sink, Table(request, line, distance, values, IsJson(request, "")));
    // stdout is buffered, so a full disk or closed pipe may show only at the flush; without this
    // test the command would return 0 for a lost table.
    errno = 0;
    if (std::fflush(stdout) != 0) {
      throw CVyrToolError(std::string("standard output: cannot write (") + std::strerror(errno) + ")");
    }
  }
  return 0;
}
