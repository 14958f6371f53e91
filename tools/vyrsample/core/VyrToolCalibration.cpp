/*
 * Turns a file's calibration into what the commands use: lines of text, a scale for distances, and
 * the calibration of a kymograph. VyrLoadCalibration reads the metadata and turns a failure into a
 * warning, VyrResolveScale lays the command line's request over the result, and VyrCalibrationOf
 * turns that scale back into the form VyrKymographCalibration takes. An empty calibration or a
 * default scale stands for plain pixels, and the functions return one where there is nothing to
 * measure with.
 */
#include "VyrToolCalibration.h"

#include "VyrNumberText.h"

#include <vyr/VyrImageFile.h>

#include <cmath>
#include <cstdio>

std::vector<std::string> VyrDescribeCalibration(const SVyrCalibration& calibration) {
  std::vector<std::string> lines;
  if (calibration.IsEmpty()) {
    return lines;
  }
  const char* source = VyrCalibrationSourceName(calibration.source);
  // A calibration that is not empty may still lack a pixel size: its first line then says pixels,
  // and the frame interval and slice spacing below are tested on their own.
  if (!calibration.HasPixelSize()) {
    lines.push_back(std::string("calibration: pixels (") + source + ")");
  } else if (calibration.y_unit.empty()) {
    lines.push_back("calibration: " + VyrFormatDouble(calibration.pixel_width) + " x " +
                    VyrFormatDouble(calibration.pixel_height) + " " + calibration.unit + " per pixel (" + source + ")");
  } else {
    lines.push_back("calibration: " + VyrFormatDouble(calibration.pixel_width) + " " + calibration.unit + " x " +
                    VyrFormatDouble(calibration.pixel_height) + " " + calibration.y_unit + " per pixel (" + source +
                    ")");
  }
  if (calibration.HasFrameInterval()) {
    lines.push_back("frame interval: " + VyrFormatDouble(calibration.frame_interval) + " " + calibration.time_unit);
  }
  if (calibration.slice_spacing > 0) {
    lines.push_back("slice spacing: " + VyrFormatDouble(calibration.slice_spacing) + " " + calibration.unit);
  }
  return lines;
}

// The width of a column is the path's mean step. For pixels of 0.5 x 0.5 and the samples (0,0),
// (3,4), (6,8), the length is 10 pixels over 2 steps, so pixel_width is 10 / 2 * 0.5 = 2.5.
SVyrCalibration VyrKymographCalibration(const SVyrCalibration& stack, const TVyrPhsPointList& samples) {
  SVyrCalibration kymograph;
  // Two samples make the first step; with fewer, the division by `steps` below would have nothing
  // to divide by.
  if (!stack.IsSpatial() || samples.GetSize() < 2) {
    return kymograph;
  }
  const double w = stack.pixel_width;
  const double h = stack.pixel_height;
  double length = 0;
  for (TVyrPhsPointList::size_type i = 1; i < samples.GetSize(); ++i) {
    const double dx = samples[i].x - samples[i - 1].x;
    const double dy = samples[i].y - samples[i - 1].y;
    // Square pixels: the pixel distance times the pixel size, exactly.
    length += w == h ? std::sqrt(dx * dx + dy * dy) : std::sqrt((dx * w) * (dx * w) + (dy * h) * (dy * h));
  }
  const double steps = static_cast<double>(samples.GetSize() - 1);
  // For square pixels the size is multiplied in last: ten steps of one pixel at 0.1 give 10 / 10 *
  // 0.1, exactly 0.1, where adding up 0.1 ten times would carry a rounding error.
  kymograph.pixel_width = w == h ? length / steps * w : length / steps;
  kymograph.unit = stack.unit;
  if (stack.HasFrameInterval()) {
    kymograph.pixel_height = stack.frame_interval;
    kymograph.y_unit = stack.time_unit;
  } else if (stack.slice_spacing > 0) {
    // y_unit stays empty here: the spacing is in the stack's length unit, which x and y then
    // share.
    kymograph.pixel_height = stack.slice_spacing;
  } else {
    kymograph.pixel_height = 1;
    kymograph.y_unit = "frame";
  }
  kymograph.source = VYR_CALIBRATION_IMAGEJ;
  // Written as a negated comparison so that a NaN width is turned away together with zero.
  if (!(kymograph.pixel_width > 0)) {
    return SVyrCalibration(); // a path that does not move
  }
  return kymograph;
}

SVyrCalibration VyrLoadCalibration(const std::string& path, bool oneLine) {
  CVyrImageFile file;
  SVyrCalibration calibration;
  std::vector<std::string> warnings;
  if (!file.ReadCalibration(path, &calibration, &warnings)) {
    // The pages were read already: headers this reader cannot take are
    // metadata to ignore, not a reason to fail.
    warnings.push_back(file.GetError() + "; read without calibration");
  }
  // The warnings "a.tif: x" and "a.tif: y" become "a.tif: x; y". A later warning that does not
  // start with the path is joined whole.
  if (oneLine && warnings.size() > 1) {
    // The file's name once, the faults after it.
    const std::string prefix = path + ": ";
    std::string joined = warnings.front();
    for (std::size_t i = 1; i < warnings.size(); ++i) {
      const std::string& next = warnings[i];
      joined += "; " + (next.rfind(prefix, 0) == 0 ? next.substr(prefix.size()) : next);
    }
    warnings.assign(1, joined);
  }
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "vyrsample: warning: %s\n", warning.c_str());
  }
  return calibration;
}

SVyrProfileScale VyrResolveScale(const SVyrScaleRequest& request, const SVyrCalibration& file) {
  SVyrProfileScale scale;
  // A request for pixels wins over everything else, a frame interval given beside it included.
  if (request.pixels) {
    return scale;
  }
  if (file.IsSpatial()) {
    scale.unit = file.unit;
    scale.pixelWidth = file.pixel_width;
    scale.pixelHeight = file.pixel_height;
    scale.sliceSpacing = file.slice_spacing;
    scale.source = VyrCalibrationSourceName(file.source);
  }
  if (file.HasFrameInterval()) {
    scale.frameInterval = file.frame_interval;
    scale.timeUnit = file.time_unit;
  }
  // Both sizes and the unit are needed together; with one of them absent, the file's pixel size
  // stays in force.
  if (request.pixelWidth && request.pixelHeight && !request.unit.empty()) {
    // Must be compared before scale.unit is overwritten. The file's slice spacing survives only if
    // the request names the same unit.
    if (scale.unit != request.unit) {
      scale.sliceSpacing = 0.0; // a spacing in another unit
    }
    scale.unit = request.unit;
    scale.pixelWidth = *request.pixelWidth;
    scale.pixelHeight = *request.pixelHeight;
    scale.source = "options";
  }
  // Independent of the pixel size above. A missing time unit means seconds, not the file's unit:
  // 0.5 given over a file in ms is 0.5 s.
  if (request.frameInterval) {
    scale.frameInterval = *request.frameInterval;
    scale.timeUnit = request.timeUnit.empty() ? "s" : request.timeUnit;
  }
  if (!scale.InUnits()) {
    // Pages in time without a length unit: nothing to measure with.
    return SVyrProfileScale();
  }
  return scale;
}

// y_unit is left unset, since a scale has one length unit for both axes.
SVyrCalibration VyrCalibrationOf(const SVyrProfileScale& scale) {
  SVyrCalibration calibration;
  if (!scale.InUnits()) {
    return calibration;
  }
  calibration.pixel_width = scale.pixelWidth;
  calibration.pixel_height = scale.pixelHeight;
  calibration.unit = scale.unit;
  calibration.frame_interval = scale.frameInterval;
  calibration.time_unit = scale.timeUnit;
  calibration.slice_spacing = scale.sliceSpacing;
  // Any source but none: the sizes are given.
  calibration.source = VYR_CALIBRATION_IMAGEJ;
  return calibration;
}
