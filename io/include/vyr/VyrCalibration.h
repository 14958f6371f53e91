// VyrCalibration.h: SVyrCalibration, the physical size of an image file's
// pixels, frames and slices, as the file's metadata declares it.
//
//   CVyrImageFile file;
//   SVyrCalibration calibration;
//   std::vector<std::string> warnings;
//   file.ReadCalibration("stack.tif", &calibration, &warnings);
//   if (calibration.HasPixelSize()) {
//     // calibration.pixel_width calibration.unit per pixel along x
//   }
//
// Units are normalised to a short list: "nm", "µm", "mm", "cm", "m", "in"
// for lengths, "s", "ms", "min" for times. A size of 0 means the file does not
// say.
#pragma once

#include <string>

/// Where a calibration was read from.
enum EVyrCalibrationSource {
  VYR_CALIBRATION_NONE = 0,        ///< no calibration: sizes in pixels
  VYR_CALIBRATION_OME_XML,         ///< the OME-XML of the first page's ImageDescription
  VYR_CALIBRATION_IMAGEJ,          ///< an ImageJ-style ImageDescription with the resolution tags
  VYR_CALIBRATION_TIFF_RESOLUTION, ///< the TIFF resolution tags in inch or centimetre
  VYR_CALIBRATION_PNG_PHYS         ///< the PNG pHYs chunk in metres
};

struct SVyrCalibration {
  /// The size of a pixel along x and y, in `unit` (y in `y_unit` when that is
  /// not empty); 0 when the file gives none.
  double pixel_width = 0;
  double pixel_height = 0;
  /// The length unit of the pixel size and slice spacing; empty without one.
  std::string unit;
  /// The unit of pixel_height when it differs from `unit`: a time unit for a
  /// kymograph, whose rows are frames. Empty when y is measured in `unit`.
  std::string y_unit;
  /// The time between frames, in `time_unit`; 0 when the file gives none.
  double frame_interval = 0;
  std::string time_unit;
  /// The distance between slices of a z-stack, in `unit`; 0 when not given.
  double slice_spacing = 0;
  EVyrCalibrationSource source = VYR_CALIBRATION_NONE;

  /// True when pixel_width, pixel_height and unit are all given.
  bool HasPixelSize() const noexcept { return pixel_width > 0 && pixel_height > 0 && !unit.empty(); }
  /// True when frame_interval and time_unit are given.
  bool HasFrameInterval() const noexcept { return frame_interval > 0 && !time_unit.empty(); }
  /// True when x and y are measured in one length unit: distances along any
  /// direction are then in `unit`.
  bool IsSpatial() const noexcept { return HasPixelSize() && y_unit.empty(); }
  /// True when nothing is calibrated.
  bool IsEmpty() const noexcept { return source == VYR_CALIBRATION_NONE; }
};

/// The source's name as `info` prints it: "OME-XML", "ImageJ description",
/// "TIFF resolution tags", "PNG pHYs chunk", or "none".
const char* VyrCalibrationSourceName(EVyrCalibrationSource source) noexcept;

/// `text` as a length unit of the list above ("um", "micron", "microns",
/// "µm", "micrometre", "nanometer", "inch", ...; ASCII letters in any case),
/// or empty when it is none of them.
std::string VyrNormaliseLengthUnit(const std::string& text);
/// `text` as a time unit ("s", "sec", "second(s)", "ms", "msec", "min",
/// "minute(s)", ...), or empty.
std::string VyrNormaliseTimeUnit(const std::string& text);
