/*
 * Turns a point list from the command line into a straightened image file. VyrAddStraightenCommand
 * binds the arguments to a SVyrStraightenRequest, and VyrRunStraighten, which needs that request
 * filled by a finished parse, does the work. It checks vertices and options first, then builds
 * either a CVyrProfilePath or an ImageJ band, samples the loaded pages along it, and passes each
 * result through Converted for the output's pixel type. The image is written before its
 * calibration, and CommitAll comes last, so an error thrown on the way leaves the output
 * uncommitted.
 */
#include "VyrStraightenCommand.h"

#include "VyrArgumentChecks.h"
#include "VyrBandText.h"
#include "VyrImageLoading.h"
#include "VyrOutputSet.h"
#include "VyrStraightened.h"
#include "VyrToolCalibration.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>
#include <vyr/VyrProfiler.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kUsageError = 2;

// Errors made with this carry exit code 2, for a command line that parsed but makes no sense; a
// CVyrToolError built from a message alone is used for input that cannot be processed.
CVyrToolError UsageError(const std::string& message) { return CVyrToolError(message, kUsageError); }

TVyrPhsPointList ReadVertices(const std::vector<std::string>& coords) {
  if (coords.size() % 2 != 0) {
    throw UsageError("straighten: " + std::to_string(coords.size()) + " coordinates: they come in pairs, X Y");
  }
  if (coords.size() < 4) {
    throw UsageError("straighten: the band needs at least two points (X0 Y0 X1 Y1)");
  }
  TVyrPhsPointList vertices;
  std::vector<double> v;
  for (std::size_t i = 0; i < coords.size(); ++i) {
    // Names the value as the usage text does: index 5 is odd and 5 / 2 is 2, so it is reported as
    // Y2.
    const std::string name = (i % 2 == 0 ? "X" : "Y") + std::to_string(i / 2);
    double value = 0.0;
    if (!VyrParseNumber(coords[i], &value) || !std::isfinite(value)) {
      throw UsageError(name + ": '" + coords[i] + "' is not a finite number");
    }
    v.push_back(value);
  }
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    vertices.Add({v[i], v[i + 1]});
    // Only neighbours are compared, and exactly: a path may come back to an earlier point, but a
    // segment of zero length has no direction to take a normal from.
    const unsigned int k = vertices.GetSize() - 1;
    if (k > 0 && vertices[k].x == vertices[k - 1].x && vertices[k].y == vertices[k - 1].y) {
      throw UsageError("straighten: points " + std::to_string(k - 1) + " and " + std::to_string(k) +
                       " are the same: the band's normal is not defined there");
    }
  }
  return vertices;
}

SVyrProfileOptions ReadOptions(const SVyrStraightenRequest& request) {
  SVyrProfileOptions options;
  options.width = request.width;
  options.reduce = VYR_REDUCE_NONE;
  if (!request.order.empty()) {
    // The number must print back as it was typed: "01" parses as 1 but prints as "1", so it
    // becomes -1, which is left to Check to refuse along with orders such as 2.
    int order = -1;
    options.order =
        VyrIntegerProblem(request.order, &order).empty() && std::to_string(order) == request.order ? order : -1;
    if (CVyrProfiler::Check(options) != CVyrProfiler::ERR_NONE) {
      throw UsageError("--order: '" + request.order + "' is not an interpolation order (0, 1, 3)");
    }
  }
  if (!request.mode.empty() && !VyrBorderModeFromName(request.mode, &options.mode)) {
    throw UsageError("--mode: '" + request.mode + "' is not a border mode");
  }
  // Infinity is accepted as a fill value, unlike in a coordinate; NaN is turned away.
  if (!request.cval.empty() && (!VyrParseNumber(request.cval, &options.cval) || std::isnan(options.cval))) {
    throw UsageError("--cval: '" + request.cval + "' is not a number");
  }
  return options;
}

// `image` (F64) in the output's pixel type: float32 or float64, or the page's
// own (integers rounded half up and saturated, as the profile layer stores a
// tap; the values are of that type already when read with its tapType).
CVyrImage Converted(const CVyrImage& image, EVyrPixelType type) {
  if (type == VYR_PIXEL_F64) {
    return image;
  }
  CVyrImage out;
  out.Create(image.GetWidth(), image.GetHeight(), type, image.GetChannels());
  const auto values = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetChannels());
  const auto* in = static_cast<const std::uint8_t*>(static_cast<const CVyrImage&>(image).GetData());
  auto* to = static_cast<std::uint8_t*>(out.GetData());
  for (int r = 0; r < image.GetHeight(); ++r) {
    // Strides are in bytes, hence the byte pointers: the row start is found first and only then
    // read as doubles. The two images differ in pixel size, so each steps by its own stride.
    const auto* from = reinterpret_cast<const double*>(in + static_cast<std::ptrdiff_t>(r) * image.GetStride());
    std::uint8_t* row = to + static_cast<std::ptrdiff_t>(r) * out.GetStride();
    for (std::size_t i = 0; i < values; ++i) {
      const double v = from[i];
      switch (type) {
      case VYR_PIXEL_F32: reinterpret_cast<float*>(row)[i] = static_cast<float>(v); break;
      case VYR_PIXEL_U8:
        // Adding 0.5 before floor rounds halves up: 254.5 gives 255 and -0.5 gives 0. The clamp
        // comes before the cast because converting an out-of-range double to an integer type is
        // undefined, and NaN, which has no integer value, is stored as 0.
        row[i] = static_cast<std::uint8_t>(std::isnan(v) ? 0.0 : std::fmin(std::fmax(std::floor(v + 0.5), 0.0), 255.0));
        break;
      case VYR_PIXEL_U16:
        reinterpret_cast<std::uint16_t*>(row)[i] =
            static_cast<std::uint16_t>(std::isnan(v) ? 0.0 : std::fmin(std::fmax(std::floor(v + 0.5), 0.0), 65535.0));
        break;
      default: break;
      }
    }
  }
  return out;
}

} // namespace

CLI::App* VyrAddStraightenCommand(CLI::App& app, SVyrStraightenRequest* request) {
  CLI::App* sub = app.add_subcommand("straighten", "The band along a polyline or spline laid out as an image");
  sub->footer("Examples:\n"
              "  vyrsample straighten cells.png 10 20 80 64.5 200 120 --width 21 --spline -o out/straight.tif\n"
              "  vyrsample straighten stack.tif 10 20 80 64.5 200 120 --width 9 --all-pages -o out/straight-stack.tif\n"
              "  vyrsample straighten cells.png 10 20 80 64.5 200 120 --width 21 --compat imagej -o out/ij.tif\n"
              "\nW rows, one column per sample of the path (one pixel of its length a\n"
              "column): row r is the parallel path at offset (W - 1) / 2 - r along the\n"
              "normal, so a path drawn left to right keeps its rows as they lie. Without\n"
              "--spline the path is the polyline through the points, its band bending\n"
              "through each vertex (a fan of normals); with it the smooth curve through\n"
              "them. --compat imagej gives the samples, normals and reading of ImageJ's\n"
              "Straighten for the same segmented line and width (a spline always).\n"
              "--all-pages straightens every page into a stack. A calibrated image gives a\n"
              "calibrated result (x per sample step, y per pixel across the band).");
  sub->add_option("IMAGE", request->image, CVyrImageFile::FormatNames() + " file")->required();
  sub->add_option("COORDS", request->coords, "X0 Y0 X1 Y1 [X2 Y2 ...]: two or more points, in pixels")->required();
  sub->add_option("--width", request->width, "rows: parallel paths one pixel apart across the path")
      ->required()
      ->check(VyrCountCheck("a width"));
  CLI::Option* spline = sub->add_flag("--spline", request->spline, "the smooth curve through the points");
  sub->add_option("--compat", request->compat, "imagej: ImageJ's Straighten for the same segmented line")
      ->check(VyrChoiceCheck({"imagej"}, "a compatibility"))
      ->excludes(spline);
  sub->add_option("--type", request->type, "float32 (default), float64, or same: the image's pixel type")
      ->check(VyrChoiceCheck({"float32", "float64", "same"}, "an output type"));
  // Order, mode and cval stay as text so that empty means not given; VyrRunStraighten needs that
  // to refuse them beside --compat imagej.
  sub->add_option("--order", request->order, "interpolation: 0 nearest, 1 linear, 3 cubic B-spline (default 1)");
  sub->add_option("--mode", request->mode, "what lies beyond the border (default constant)");
  sub->add_option("--cval", request->cval, "the value beyond the border for --mode constant (default 0)")
      ->type_name("FLOAT");
  CLI::Option* page = sub->add_option("--page", request->page, "page of a TIFF stack, from 0 (default 0)");
  page->check(VyrPageCheck());
  sub->add_flag("--all-pages", request->allPages, "straighten every page into a stack")->excludes(page);
  sub->add_option("-o,--output", request->output, "the straightened image (.tif, .tiff; .png with --type same)")
      ->required()
      ->check(VyrExtensionCheck({"tif", "tiff", "png"}));
  return sub;
}

int VyrRunStraighten(const SVyrStraightenRequest& request) {
  const TVyrPhsPointList vertices = ReadVertices(request.coords);
  const bool imagej = request.compat == "imagej";
  if (imagej && (!request.order.empty() || !request.mode.empty() || !request.cval.empty())) {
    throw UsageError("--compat imagej reads as ImageJ does: --order, --mode and --cval do not apply");
  }
  const SVyrProfileOptions options = ReadOptions(request);
  CVyrProfilePath path;
  // The path is built only for the profile layer's reading; with imagej it stays empty and the
  // band below carries the points instead. The polyline also gets the width, for its rounded
  // joins.
  if (!imagej) {
    const CVyrProfilePath::ERR_TYPE err = request.spline
                                              ? path.SetSpline(vertices)
                                              : path.SetPolyline(vertices, CVyrProfilePath::JOIN_ROUND, request.width);
    if (err != CVyrProfilePath::ERR_NONE) {
      throw CVyrToolError(std::string("straighten: ") + CVyrProfilePath::Describe(err));
    }
  }
  const SVyrImageJBand band = imagej ? VyrMakeImageJBand(vertices, request.width) : SVyrImageJBand{};
  const std::uint64_t columns = imagej ? static_cast<std::uint64_t>(band.columns) : path.GetSampleCount();
  // Multiplied in 64 bits so that a large width cannot overflow an int, and checked before an
  // output is opened or a page decoded. A width of 21 over 300 columns asks for 6300 points;
  // exactly kMaxPoints still passes.
  if (columns * static_cast<std::uint64_t>(request.width) > CVyrProfiler::kMaxPoints) {
    throw CVyrToolError("--width " + std::to_string(request.width) + ": a band of " + std::to_string(columns) +
                        " columns and " + std::to_string(request.width) + " rows would read more than " +
                        std::to_string(CVyrProfiler::kMaxPoints) + " points");
  }

  CVyrOutputSet outputs({request.image});
  CVyrOutputFile* out = outputs.Open(request.output);
  std::vector<CVyrImage> pages;
  if (request.allPages) {
    pages = VyrLoadPages(request.image);
  } else {
    int count = 0;
    pages.push_back(VyrLoadPage(request.image, request.page, &count));
  }
  // With "same", the first loaded page decides the type for the whole stack, which is why the loop
  // below refuses a later page that differs.
  const EVyrPixelType type = request.type == "float64" ? VYR_PIXEL_F64
                             : request.type == "same"  ? pages.front().GetPixelType()
                                                       : VYR_PIXEL_F32;
  SVyrProfileOptions reading = options;
  // Tells the profile layer to store its taps in the output's type. The ImageJ reading takes no
  // such option, so there the rounding in Converted is what produces the integers.
  if (request.type == "same") {
    reading.tapType = type;
  }
  std::vector<CVyrImage> images;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Page sizes are not compared: the band's rows and columns come from the width and the path,
    // so pages of different sizes still give results of one size.
    if (p > 0 &&
        (pages[p].GetPixelType() != pages[0].GetPixelType() || pages[p].GetChannels() != pages[0].GetChannels())) {
      throw CVyrToolError(request.image + ": page " + std::to_string(p) +
                          " differs from page 0 in pixel type or channels: the stack cannot be straightened whole");
    }
    const CVyrImage straight =
        imagej ? VyrStraightenImageJ(pages[p], band) : VyrStraightenPage(pages[p], path, reading);
    images.push_back(Converted(straight, type));
  }
  CVyrImageFile file;
  if (!file.Write(out, images)) {
    throw CVyrToolError(file.GetError());
  }
  // A calibrated image: x per sample step along the path, y per pixel across.
  const SVyrCalibration stack = VyrLoadCalibration(request.image);
  SVyrCalibration scale = VyrKymographCalibration(stack, imagej ? TVyrPhsPointList{} : path.GetSamples());
  if (imagej && stack.IsSpatial()) {
    TVyrPhsPointList centre;
    // The points lie row after row, so the centre row starts at its row number times the columns:
    // width 21 and 300 columns give row 10 and index 3000. An even width has no single middle row
    // and takes the upper of the two, width 4 giving row 1.
    const auto row = static_cast<unsigned int>((request.width - 1) / 2) * static_cast<unsigned int>(band.columns);
    for (int c = 0; c < band.columns; ++c) {
      centre.Add(band.points[row + static_cast<unsigned int>(c)]);
    }
    scale = VyrKymographCalibration(stack, centre);
  }
  if (!scale.IsEmpty()) {
    // A row step is a pixel along the normal: its length with square pixels,
    // their geometric mean otherwise.
    scale.pixel_height =
        stack.pixel_width == stack.pixel_height ? stack.pixel_width : std::sqrt(stack.pixel_width * stack.pixel_height);
    scale.y_unit.clear();
    scale.frame_interval = stack.frame_interval;
    scale.time_unit = stack.time_unit;
    // Goes to the temporary file that Write has just filled, so it has to come after Write and
    // before CommitAll.
    if (!file.WriteCalibration(out->GetTempPath(), scale)) {
      throw CVyrToolError(file.GetError());
    }
  }
  outputs.CommitAll();
  return 0;
}
