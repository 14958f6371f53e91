/*
 * Measures the regions of a ROI file on a list of images and writes one CSV or JSON table. Options
 * are registered first, then their text is checked and turned into the request, and the run
 * follows from that request. The run builds the regions' paths once, then goes through images,
 * pages and regions, handing the profiles to a table writer that streams them out. Trouble with a
 * single region or image is reported and remembered for the exit code, while the rest is still
 * measured.
 */
#include "VyrMeasureCommand.h"

#include "VyrArgumentChecks.h"
#include "VyrFileSink.h"
#include "VyrImageJProfile.h"
#include "VyrImageLoading.h"
#include "VyrJsonText.h"
#include "VyrNumberText.h"
#include "VyrOutputSet.h"
#include "VyrPathProfile.h"
#include "VyrProfileStats.h"
#include "VyrRoiProfiles.h"
#include "VyrStackPages.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrProfileNames.h>
#include <vyr/VyrProfiler.h>
#include <vyr/VyrRoiFile.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

CVyrToolError UsageError(const std::string& message) { return CVyrToolError(message, 2); }

// The table is written as it is made, a piece at a time.
void Emit(std::string& text, CVyrByteSink& sink, bool always = false) {
  // Below 65536 bytes the text stays buffered, unless `always` asks for the remainder to go out.
  if (!always && text.size() < (std::size_t{1} << 16)) {
    return;
  }
  // Cleared so that the message below cannot quote an error left over from an earlier call.
  errno = 0;
  if (!text.empty() && !sink.Write(text.data(), text.size())) {
    throw CVyrToolError(sink.GetName() + ": cannot write (" + std::strerror(errno) + ")");
  }
  text.clear();
}

// What a row of the statistics table needs once its profile is gone: CsvStats writes its rows
// after the last profile.
struct SMeasured {
  std::string image;
  int page = 0;
  std::string roi;
  SVyrProfileStats stats;
  std::string unit;
};

// Takes one Add per profile and a single Finish at the end. Text gathers in m_Text and goes to the
// sink in pieces. Request and sink are held by reference, so both must outlive the writer.
class CTableWriter {
public:
  CTableWriter(const SVyrMeasureRequest& request, CVyrByteSink& sink) : m_Request(request), m_Sink(sink) {}

  // The header's channels are those of the first profile; a later image of
  // other channels is refused (false) rather than written under them.
  bool Add(const std::string& image, int page, const SVyrRoi& roi, const SVyrProfile& profile,
           const SVyrProfileOptions& options, double length) {
    // Zero means that nothing has been written yet. The header waits for the first profile because
    // its channel columns depend on it.
    if (m_Channels == 0) {
      m_Channels = profile.channels;
      Start();
    } else if (profile.channels != m_Channels) {
      return false;
    }
    SMeasured m{image, page, roi.name, VyrProfileStatistics(profile),
                profile.scale.InUnits() ? profile.scale.unit : "pixel"};
    if (m_Request.imagej) {
      // ImageJ's length is the region's own, not its samples'.
      m.stats.length = length * profile.scale.pixelWidth;
    }
    // For CSV with --stats-only nothing is written here; the row kept in m_Measured is all that
    // Finish needs.
    if (m_Request.format == "json") {
      Json(m, roi, profile, options);
    } else if (!m_Request.statsOnly) {
      Csv(m, profile);
    }
    // m is moved from here, so this has to follow the Json and Csv calls that read it.
    m_Measured.push_back(std::move(m));
    Emit(m_Text, m_Sink);
    return true;
  }

  void Finish() {
    // No profile was accepted. The opening is still written, as if for one channel, so the output
    // stays a complete table without rows.
    if (m_Channels == 0) {
      m_Channels = 1;
      Start();
    }
    if (m_Request.format == "json") {
      // m_First is still true when no profile was written, which closes the list on the same line:
      // {"profiles": []}.
      m_Text += m_First ? "]}\n" : "\n]}\n";
    } else if (m_Request.stats || m_Request.statsOnly) {
      CsvStats();
    }
    Emit(m_Text, m_Sink, true);
  }

private:
  void Start() {
    if (m_Request.format == "json") {
      m_Text += "{\"profiles\": [";
      return;
    }
    // CsvStats writes a header of its own, so the one for samples is left out.
    if (m_Request.statsOnly) {
      return;
    }
    m_Text += "image,page,roi,index,distance,x,y";
    for (const std::string& name : VyrChannelNames(m_Channels)) {
      m_Text += "," + name;
    }
    m_Text += ",inside\n";
  }

  static std::string CsvField(const std::string& text) {
    // Quotes are added only where a comma, quote or line break would split the field. The text
    // a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
      return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
      quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
  }

  void Csv(const SMeasured& m, const SVyrProfile& profile) {
    // These leading fields are the same for all of the profile's rows, so they are quoted once.
    const std::string lead = CsvField(m.image) + "," + std::to_string(m.page) + "," + CsvField(m.roi) + ",";
    const auto channels = static_cast<std::size_t>(profile.channels);
    for (std::size_t i = 0; i < profile.distance.size(); ++i) {
      const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
      m_Text += lead + std::to_string(i);
      for (const double v : {profile.distance[i], p.x, p.y}) {
        m_Text += ',';
        VyrAppendDouble(m_Text, v);
      }
      for (std::size_t c = 0; c < channels; ++c) {
        m_Text += ',';
        // Values are interleaved by sample: with 3 channels, sample 2 occupies entries 6 to 8.
        VyrAppendDouble(m_Text, profile.values[i * channels + c]);
      }
      m_Text += profile.inside[i] != 0 ? ",1\n" : ",0\n";
      // Called for each row, so a long profile does not pile up in memory as text.
      Emit(m_Text, m_Sink);
    }
  }

  void CsvStats() {
    if (!m_Request.statsOnly) {
      m_Text += "\n";
    }
    m_Text += "image,page,roi,unit,length";
    const std::vector<std::string> names = VyrChannelNames(m_Channels);
    // Columns run by statistic first and by channel within it. The rows below follow the same
    // order, count first and then mean to max_at, so a change here must be made there too.
    for (const char* stat : {"count", "mean", "sd", "min", "max", "max_at"}) {
      for (const std::string& name : names) {
        m_Text += ',';
        m_Text += stat;
        // One channel gives plain names such as mean; with several, the channel's name is appended
        // after an underscore.
        if (m_Channels != 1) {
          m_Text += '_';
          m_Text += name;
        }
      }
    }
    m_Text += "\n";
    for (const SMeasured& m : m_Measured) {
      m_Text += CsvField(m.image) + "," + std::to_string(m.page) + "," + CsvField(m.roi) + "," + CsvField(m.unit) + ",";
      VyrAppendDouble(m_Text, m.stats.length);
      const SVyrProfileStats& s = m.stats;
      // The counts are integers and are written apart from the columns of doubles that follow.
      for (std::size_t c = 0; c < s.count.size(); ++c) {
        m_Text += ',';
        m_Text += std::to_string(s.count[c]);
      }
      for (const std::vector<double>* column : {&s.mean, &s.sd, &s.min, &s.max, &s.maxAt}) {
        for (const double v : *column) {
          m_Text += ',';
          VyrAppendDouble(m_Text, v);
        }
      }
      m_Text += "\n";
      Emit(m_Text, m_Sink);
    }
  }

  static void Numbers(std::string& text, const std::vector<double>& values) {
    text += "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
      text += i == 0 ? "" : ", ";
      VyrAppendJsonNumber(text, values[i]);
    }
    text += "]";
  }

  void Json(const SMeasured& m, const SVyrRoi& roi, const SVyrProfile& profile, const SVyrProfileOptions& options) {
    std::string& t = m_Text;
    // The separator goes before an entry, not after it, so no comma is left dangling when Finish
    // closes the list.
    t += m_First ? "\n" : ",\n";
    m_First = false;
    t += "  {\"image\": " + VyrJsonString(m.image) + ", \"page\": " + std::to_string(m.page) +
         ", \"roi\": " + VyrJsonString(m.roi) +
         ",\n   \"region\": {\"kind\": " + VyrJsonString(VyrRoiKindName(roi.kind)) + ", \"points\": [";
    for (std::size_t i = 0; i < roi.points.size(); ++i) {
      t += i == 0 ? "[" : ", [";
      VyrAppendJsonNumber(t, roi.points[i].x);
      t += ", ";
      VyrAppendJsonNumber(t, roi.points[i].y);
      t += "]";
    }
    // Under --compat imagej the reduction and mode are written as the fixed words mean and imagej,
    // not taken from the options.
    t += "], \"width\": " + std::to_string(options.width) + "},\n   \"interpolation\": \"" +
         VyrOrderName(options.order) + "\", \"reduce\": \"" +
         (m_Request.imagej ? "mean" : VyrReduceName(options.reduce)) + "\", \"mode\": \"" +
         (m_Request.imagej ? "imagej" : VyrBorderModeName(options.mode)) + "\"";
    if (m_Request.imagej) {
      t += ", \"compat\": \"imagej\"";
    }
    t += ", \"unit\": " + VyrJsonString(m.unit) + ", \"channels\": [";
    const std::vector<std::string> names = VyrChannelNames(profile.channels);
    for (std::size_t c = 0; c < names.size(); ++c) {
      t += (c == 0 ? "" : ", ") + VyrJsonString(names[c]);
    }
    t += "]";
    if (m_Request.stats || m_Request.statsOnly) {
      const SVyrProfileStats& s = m.stats;
      t += ",\n   \"stats\": {\"length\": ";
      VyrAppendJsonNumber(t, s.length);
      t += ", \"count\": [";
      for (std::size_t c = 0; c < s.count.size(); ++c) {
        t += (c == 0 ? "" : ", ") + std::to_string(s.count[c]);
      }
      t += "], \"mean\": ";
      Numbers(t, s.mean);
      t += ", \"sd\": ";
      Numbers(t, s.sd);
      t += ", \"min\": ";
      Numbers(t, s.min);
      t += ", \"max\": ";
      Numbers(t, s.max);
      t += ", \"max_at\": ";
      Numbers(t, s.maxAt);
      t += "}";
    }
    if (!m_Request.statsOnly) {
      t += ",\n   \"samples\": [";
      const auto channels = static_cast<std::size_t>(profile.channels);
      for (std::size_t i = 0; i < profile.distance.size(); ++i) {
        const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
        t += (i == 0 ? "\n    {\"index\": " : ",\n    {\"index\": ") + std::to_string(i) + ", \"distance\": ";
        VyrAppendJsonNumber(t, profile.distance[i]);
        t += ", \"x\": ";
        VyrAppendJsonNumber(t, p.x);
        t += ", \"y\": ";
        VyrAppendJsonNumber(t, p.y);
        t += ", \"values\": [";
        for (std::size_t c = 0; c < channels; ++c) {
          t += c == 0 ? "" : ", ";
          VyrAppendJsonNumber(t, profile.values[i * channels + c]);
        }
        t += profile.inside[i] != 0 ? "], \"inside\": true}" : "], \"inside\": false}";
        // t is m_Text itself, so this may empty it in the middle of the object. Code after it can
        // append but must not look back at earlier text.
        Emit(t, m_Sink);
      }
      t += "\n   ]";
    }
    t += "}";
  }

  const SVyrMeasureRequest& m_Request;
  CVyrByteSink& m_Sink;
  std::string m_Text;
  // 0 until the first profile or Finish fixes the number of columns.
  int m_Channels = 0;
  // True until a JSON entry has been written; it decides both the separators and the closing text.
  bool m_First = true;
  std::vector<SMeasured> m_Measured;
};

// Messages go to standard error, which keeps them out of a table written to standard output.
void Report(const std::string& message) { std::fprintf(stderr, "vyrsample: %s\n", message.c_str()); }

// The pages `roi` is measured on, of `pageCount` pages with `axes`; a
// position the file does not hold is put in `problem`, with no pages.
// A hyperstack position names its plane on a file with axes: an axis it
// leaves at 0 is the first plane of that axis, or every plane with
// --all-pages. Without axes only the stack position counts.
std::vector<int> PagesOf(const SVyrRoi& roi, const SVyrMeasureRequest& request, int pageCount,
                         const SVyrStackAxes& axes, std::string* problem) {
  // Fills in the problem and returns no pages, so a caller can return its result directly.
  const auto beyond = [&](int page) {
    *problem = "no page " + std::to_string(page) + " (the file has " + std::to_string(pageCount) + ")";
    return std::vector<int>();
  };
  // --page takes precedence over the region's own position. It counts from 0, so page 3 of a
  // 3-page file is already beyond.
  if (request.page.has_value()) {
    return *request.page < pageCount ? std::vector<int>{*request.page} : beyond(*request.page);
  }
  const SVyrRoiPosition& at = roi.position;
  if (axes.HasAxes() && (at.channel > 0 || at.slice > 0 || at.frame > 0)) {
    struct SAxis {
      const char* name;
      char axis;
      int value;
    };
    const SAxis named[] = {{"channel", 'C', at.channel}, {"slice", 'Z', at.slice}, {"frame", 'T', at.frame}};
    std::vector<int> planes[3];
    for (std::size_t i = 0; i < 3; ++i) {
      const int size = axes.GetSize(named[i].axis);
      // Positions count from 1, so a value equal to the size is still valid: slice 3 of 3 becomes
      // plane 2 below.
      if (named[i].value > size) {
        *problem = std::string(named[i].name) + " " + std::to_string(named[i].value) +
                   " of its position is beyond the " + std::to_string(size) + " " + named[i].name +
                   (size == 1 ? "" : "s") + " of the image's axes";
        return {};
      }
      if (named[i].value > 0) {
        planes[i].push_back(named[i].value - 1);
      } else {
        // With 2 channels, 3 slices and 1 frame, a region that names slice 2 alone gets channel 0
        // on plane 1; with --all-pages it gets channels 0 and 1, hence two pages.
        for (int v = 0; v < (request.allPages ? size : 1); ++v) {
          planes[i].push_back(v);
        }
      }
    }
    std::vector<int> pages;
    // The order of these loops does not reach the table, as the caller looks the pages up in
    // ascending order.
    for (const int t : planes[2]) {
      for (const int z : planes[1]) {
        for (const int c : planes[0]) {
          pages.push_back(axes.PageOf(c, z, t));
        }
      }
    }
    return pages;
  }
  const int stack = roi.position.stack;
  if (stack > 0) {
    // The stack position counts from 1 and the page from 0, so position 5 in a file of 4 pages is
    // reported as page 4.
    return stack <= pageCount ? std::vector<int>{stack - 1} : beyond(stack - 1);
  }
  std::vector<int> pages;
  // A region without a position: page 0, or the whole file with --all-pages.
  for (int p = 0; p < (request.allPages ? pageCount : 1); ++p) {
    pages.push_back(p);
  }
  return pages;
}

} // namespace

// CLI11 stores the parsed values through these pointers, so request and text must live until
// parsing is done. Options that need more than a plain conversion land in text and reach the
// request through VyrReadMeasureText, which has to run before VyrRunMeasure.
CLI::App* VyrAddMeasureCommand(CLI::App& parent, SVyrMeasureRequest* request, SVyrMeasureText* text) {
  CLI::App* app = parent.add_subcommand("measure", "Profile every region of a ROI file on every image, into one table");
  app->footer("Examples:\n"
              "  vyrsample measure cells.tif --rois RoiSet.zip -o out/profiles.csv\n"
              "  vyrsample measure day1/*.tif --rois lines.geojson --stats --format json -o out/all.json\n"
              "  vyrsample measure stack.tif --rois RoiSet.zip --all-pages --compat imagej\n"
              "\nThe ROI file is an ImageJ .roi file, an ImageJ ROI set (.zip) or GeoJSON. Lines,\n"
              "segmented and freehand lines (spline-fitted ones as splines), round ovals (as\n"
              "circles) and rectangles (ImageJ's column averages: a sample per column, the\n"
              "mean down the rectangle's height) are profiled; other regions are refused by\n"
              "name, one line each. Each region is read with its stroke width as --width\n"
              "unless --width is given. A region with a stack position is measured on that\n"
              "page (from 1 in the file, from 0 in the table); the others on page 0, or on\n"
              "every page with --all-pages; --page N measures every region on page N. On an\n"
              "image with hyperstack axes, a region's channel, slice and frame name its\n"
              "plane's page (an axis left at 0: its first plane, or all with --all-pages);\n"
              "a position beyond the axes is reported for that region.\n"
              "\nThe CSV table has the columns image,page,roi,index,distance,x,y,<channels>,\n"
              "inside, one line per sample; --stats adds a table of statistics after a blank\n"
              "line (image,page,roi,unit,length,count,mean,sd,min,max,max_at). JSON holds\n"
              "{\"profiles\": [{image, page, roi, region, ..., stats, samples}]}. An image or\n"
              "region that cannot be measured is reported and skipped; the exit code is then 1.\n"
              "\n--compat imagej reads ImageJ 1.53's Plot Profile: its samples along lines and\n"
              "segmented lines, bilinear, its wide-line mean, and distances of i pixel widths.");
  app->add_option("IMAGE", request->images, CVyrImageFile::FormatNames() + " files")->required();
  app->add_option("--rois", request->rois, "the regions: .roi, ROI set .zip, or GeoJSON")->required();
  app->add_flag("--nearest", request->nearest, "read the nearest pixel instead of interpolating bilinearly");
  app->add_option("--width", text->width, "parallel paths across each region (default: its stroke width)")
      ->type_name("N")
      ->check(VyrCountCheck("a width"));
  app->add_option("--reduce", text->reduce, "what becomes of the values across the band (default mean)");
  app->add_option("--order", text->order, "interpolation: 0 nearest, 1 linear, 3 cubic B-spline (default 1)")
      ->check(VyrChoiceCheck({"0", "1", "3"}, "an interpolation order"));
  app->add_option("--mode", text->mode, "what lies beyond the border (default constant)");
  app->add_option("--cval", text->cval, "the value beyond the border for --mode constant (default 0)")
      ->type_name("FLOAT")
      ->check(VyrNumberCheck());
  app->add_option("--compat", text->compat, "imagej: ImageJ's Plot Profile samples, values and distances")
      ->check(VyrChoiceCheck({"imagej"}, "a compatibility"));
  app->add_option("--format", text->format, "table format (default json for -o *.json, csv otherwise)")
      ->check(CLI::IsMember({"csv", "json"}));
  app->add_option("-o,--output", request->output, "table file instead of standard output ('-')");
  CLI::Option* page =
      app->add_option("--page", text->page, "measure every region on this page (from 0)")->check(VyrPageCheck());
  app->add_flag("--all-pages", request->allPages, "regions without a stack position on every page")->excludes(page);
  CLI::Option* pixels =
      app->add_flag("--pixels", request->scale.pixels, "distances in pixels, whatever the calibration");
  CLI::Option* size = app->add_option("--pixel-size", text->pixelSize, "the size of a pixel, W or W,H, in --unit");
  size->type_name("W[,H]")->excludes(pixels);
  CLI::Option* unit = app->add_option("--unit", text->unit, "the length unit of --pixel-size (nm, um, mm, cm, m, in)");
  // The two options need each other, so either one alone is refused. VyrReadMeasureText can
  // therefore read the unit whenever a pixel size is given.
  unit->needs(size);
  size->needs(unit);
  CLI::Option* stats = app->add_flag("--stats", request->stats, "add each profile's statistics");
  app->add_flag("--stats-only", request->statsOnly, "the statistics without the profiles")->excludes(stats);
  app->add_option("--save-roi", request->saveRoi, "write the regions measured to a ROI file (.roi, .zip, .geojson)")
      ->check(VyrExtensionCheck({"roi", "zip", "geojson", "json"}));
  return app;
}

// Carries the options kept as text into the request and throws a usage error, exit code 2, for
// words it does not know or options that contradict each other. Empty text means the option was
// not given and leaves the request's value as it is, except for the format, which is then chosen
// from the output name.
void VyrReadMeasureText(const SVyrMeasureText& text, SVyrMeasureRequest* request) {
  SVyrBandRequest& band = request->band;
  int number = 0;
  if (!text.width.empty()) {
    // The option's check already ran on this text during parsing, so the returned problem is not
    // looked at.
    VyrIntegerProblem(text.width, &number);
    band.width = number;
  }
  if (!text.reduce.empty()) {
    EVyrReduce reduce = VYR_REDUCE_MEAN;
    // The name for no reduction is recognised but refused, because the table holds one value per
    // sample and channel.
    if (!VyrReduceFromName(text.reduce, &reduce) || reduce == VYR_REDUCE_NONE) {
      throw UsageError("--reduce: '" + text.reduce + "' is not a reduction to one value per sample");
    }
    band.reduce = reduce;
  }
  if (!text.order.empty()) {
    VyrIntegerProblem(text.order, &number);
    band.order = number;
    // Compared after band.order is set, since the test reads it.
    if (band.OrderContradicts(request->nearest)) {
      throw UsageError("--order " + text.order + " contradicts --nearest, which is --order 0");
    }
  }
  if (!text.mode.empty()) {
    EVyrBorderMode mode = VYR_BORDER_CONSTANT;
    if (!VyrBorderModeFromName(text.mode, &mode)) {
      throw UsageError("--mode: '" + text.mode + "' is not a border mode");
    }
    band.mode = mode;
  }
  if (!text.cval.empty()) {
    double value = 0.0;
    VyrParseNumber(text.cval, &value);
    band.cval = value;
  }
  request->imagej = text.compat == "imagej";
  // Placed after the band options have been read, as it tests what they left behind. --width is
  // not in the list and stays allowed.
  if (request->imagej && (request->nearest || band.reduce || band.order || band.mode || band.cval)) {
    throw UsageError(
        "--compat imagej reads as ImageJ does: it takes no --nearest, --reduce, --order, --mode or --cval");
  }
  // A negative number stands for no --page; request->page then stays empty and PagesOf goes by the
  // regions' positions.
  if (text.page >= 0) {
    request->page = text.page;
  }
  if (!text.format.empty()) {
    request->format = text.format;
  } else {
    const std::string& out = request->output;
    // The ending is compared in lower case, so out.JSON selects json. A name that is nothing but
    // .json has 5 characters and falls to csv, as does '-'.
    request->format = out.size() > 5 && CLI::detail::to_lower(out.substr(out.size() - 5)) == ".json" ? "json" : "csv";
  }
  if (!text.pixelSize.empty()) {
    const std::size_t comma = text.pixelSize.find(',');
    double w = 0.0, h = 0.0;
    const auto positive = [](const std::string& t, double* v) {
      // Infinity and NaN are refused along with zero and negative sizes.
      return VyrParseNumber(t, v) && std::isfinite(*v) && *v > 0;
    };
    const bool read = comma == std::string::npos ? positive(text.pixelSize, &w)
                                                 : positive(text.pixelSize.substr(0, comma), &w) &&
                                                       positive(text.pixelSize.substr(comma + 1), &h);
    if (!read) {
      throw UsageError("--pixel-size: '" + text.pixelSize + "' is not W or W,H (positive numbers)");
    }
    request->scale.pixelWidth = w;
    // A single number serves both directions: 0.5 gives 0.5 by 0.5, while 0.5,0.25 sets width and
    // height apart.
    request->scale.pixelHeight = comma == std::string::npos ? w : h;
    request->scale.unit = VyrNormaliseLengthUnit(text.unit);
    if (request->scale.unit.empty()) {
      throw UsageError("--unit: '" + text.unit + "' is not a length unit (nm, um, mm, cm, m, in)");
    }
  }
}

int VyrRunMeasure(const SVyrMeasureRequest& request) {
  CVyrRoiFile roiFile;
  SVyrRoiSet set;
  // A ROI file that cannot be read ends the run. Regions refused within a readable file are only
  // reported, and the others go on.
  if (!roiFile.Read(request.rois, &set)) {
    throw CVyrToolError(roiFile.GetError());
  }
  bool failed = false;
  for (const SVyrRoiRefusal& refusal : set.refused) {
    Report(refusal.message);
    failed = true;
  }
  // Each region's path once, before any image: a region that cannot be
  // profiled is reported once, not once per image.
  std::vector<SVyrRoiPath> paths(set.rois.size());
  // Runs parallel to set.rois and paths: one index r names the same region in all three.
  std::vector<bool> usable(set.rois.size(), false);
  for (std::size_t r = 0; r < set.rois.size(); ++r) {
    try {
      paths[r] = VyrRoiPath(set.rois[r], request.band, request.nearest, request.imagej);
      usable[r] = true;
    } catch (const CVyrToolError& e) {
      // A region without a name is called by its place in the set, counted from 1.
      Report(request.rois + ": " + (set.rois[r].name.empty() ? "region " + std::to_string(r + 1) : set.rois[r].name) +
             ": " + e.what());
      failed = true;
    }
  }

  // The ROI file is listed as an input of the run alongside the images.
  std::vector<std::string> inputs = request.images;
  inputs.push_back(request.rois);
  CVyrOutputSet outputs(inputs);
  // A null table means standard output, which the end of the run tests again to decide on the
  // flush.
  CVyrOutputFile* table = request.output == "-" ? nullptr : outputs.Open(request.output);
  CVyrOutputFile* saved = request.saveRoi.empty() ? nullptr : outputs.Open(request.saveRoi);
  std::unique_ptr<CVyrByteSink> sink;
  if (table != nullptr) {
    sink = std::make_unique<CVyrFileSink>(table->GetStream(), table->GetPath());
  } else {
    sink = std::make_unique<CVyrFileSink>(stdout, "standard output");
  }
  CTableWriter writer(request, *sink);

  for (const std::string& image : request.images) {
    // One page in memory at a time; a bad image or page is reported and
    // the next one measured.
    try {
      int pageCount = 0;
      // Loading page 0 also yields the page count. The image is kept for the loop below, which
      // then need not load that page again.
      CVyrImage first = VyrLoadPage(image, 0, &pageCount);
      const SVyrCalibration stack = request.scale.pixels ? SVyrCalibration() : VyrLoadCalibration(image, true);
      const SVyrProfileScale scale = VyrResolveScale(request.scale, stack);
      // Each region's pages, settled from the headers; a region whose
      // position the image does not hold is reported once.
      const SVyrStackAxes axes = VyrLoadAxes(image, pageCount);
      std::vector<std::vector<int>> pagesOf(set.rois.size());
      for (std::size_t r = 0; r < set.rois.size(); ++r) {
        std::string problem;
        // An unusable region keeps an empty page list, so the loop below passes it over without a
        // second report.
        if (usable[r]) {
          pagesOf[r] = PagesOf(set.rois[r], request, pageCount, axes, &problem);
        }
        if (!problem.empty()) {
          Report(image + ": " + set.rois[r].name + ": " + problem);
          failed = true;
        }
      }
      // Pages are the outer loop, so a page is loaded once for all its regions. Rows therefore
      // come out by page and then by region: if the first region lies on page 1 and the second on
      // page 0, the second is written first.
      for (int p = 0; p < pageCount; ++p) {
        std::vector<std::size_t> here;
        for (std::size_t r = 0; r < set.rois.size(); ++r) {
          for (const int q : pagesOf[r]) {
            if (q == p) {
              here.push_back(r);
            }
          }
        }
        // A page that no region needs is not loaded.
        if (here.empty()) {
          continue;
        }
        int count = 0;
        // p is 0 just once per image, so `first` is not read after the move.
        const CVyrImage page = p == 0 ? std::move(first) : VyrLoadPage(image, p, &count);
        // The profiler is given the page's address, so it is declared after the page and lives no
        // longer than it.
        const CVyrProfiler profiler(&page);
        for (const std::size_t r : here) {
          const SVyrRoi& roi = set.rois[r];
          try {
            SVyrProfile profile = VyrMeasureRoiPath(profiler, page, paths[r]);
            // Comes before Add, which takes the unit and the pixel width from the profile's scale.
            VyrApplyScale(profile, scale);
            if (request.imagej) {
              VyrImageJDistances(profile);
            }
            if (!writer.Add(image, p, roi, profile, paths[r].options, paths[r].length)) {
              Report(image + ": " + std::to_string(profile.channels) +
                     " channels, unlike the images before it; not measured");
              failed = true;
              // Leaves the remaining regions of this page, whose profiles come from the same
              // image.
              break;
            }
          } catch (const CVyrToolError& e) {
            Report(image + ": " + roi.name + ": " + e.what());
            failed = true;
          }
        }
      }
    } catch (const CVyrToolError& e) {
      Report(e.what());
      failed = true;
    } catch (const std::bad_alloc&) {
      // A failed allocation while loading or profiling ends up here; the image is named and the
      // run moves on to the next.
      Report(image + ": out of memory");
      failed = true;
    }
  }
  // Writes out the text still buffered and any statistics, so it has to come before the outputs
  // are committed.
  writer.Finish();
  if (saved != nullptr) {
    std::vector<SVyrRoi> kept;
    for (std::size_t r = 0; r < set.rois.size(); ++r) {
      // Regions whose path could not be built are left out; the others keep their order from the
      // ROI file.
      if (usable[r]) {
        kept.push_back(set.rois[r]);
      }
    }
    CVyrRoiFile out;
    std::vector<std::uint8_t> bytes;
    // The format follows from the file name. The bytes are built in memory first, so an encoding
    // error is thrown before anything is written to this file.
    if (!out.WriteMemory(CVyrRoiFile::FormatFromName(request.saveRoi), kept, request.saveRoi, &bytes)) {
      throw CVyrToolError(out.GetError());
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), saved->GetStream()) != bytes.size()) {
      throw CVyrToolError(request.saveRoi + ": cannot write");
    }
  }
  // Table and ROI file are committed together, after both have been written; an exception above
  // skips the commit for both.
  outputs.CommitAll();
  if (table == nullptr) {
    errno = 0;
    // Buffered output may fail only when it is flushed, so the result is checked here before
    // success is returned.
    if (std::fflush(stdout) != 0) {
      throw CVyrToolError(std::string("standard output: cannot write (") + std::strerror(errno) + ")");
    }
  }
  // The table stands with whatever could be measured, and the exit code 1 tells that something was
  // skipped.
  return failed ? 1 : 0;
}
