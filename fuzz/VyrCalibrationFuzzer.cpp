// Fuzz target: the calibration reader (CVyrImageFile::ReadCalibration) on
// arbitrary files and arbitrary ImageDescription texts, and its writer.
//
// The first byte chooses: odd, the rest is the whole file; even, the rest is
// the ImageDescription of a small TIFF whose resolution tags come from the
// next bytes (four bytes each for x and y, one for the unit). Checks:
//   - a refused file leaves the caller's calibration as it was, with an
//     error that starts with the file name;
//   - a read calibration holds only positive, finite sizes in the units of
//     the list, a source when it holds anything, and every warning is one
//     line that starts with the file name;
//   - a pixel size written into a TIFF by WriteCalibration reads back in the
//     same units and the same sizes to float precision.
#include "VyrFuzzInput.h"
#include "VyrFuzzScratch.h"

#include <vyr/VyrImageFile.h>

#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The scratch files, by their place in the list of extensions.
enum : std::size_t { kInput, kTiff };

bool IsLengthUnit(const std::string& unit) {
  return unit == "nm" || unit == "\u00b5m" || unit == "mm" || unit == "cm" || unit == "m" || unit == "in";
}

bool IsTimeUnit(const std::string& unit) { return unit == "s" || unit == "ms" || unit == "min"; }

bool Plausible(double size) { return size == 0 || (std::isfinite(size) && size > 0); }

float Rational(const std::uint8_t* bytes) {
  const std::uint32_t bits = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                             (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return static_cast<float>(bits % 100000) / static_cast<float>(1 + (bits >> 17));
}

// A 2 x 1 gray TIFF with `description` and, when x and y are positive, the
// resolution tags.
bool WriteTiff(const std::string& path, const std::string& description, float x, float y, std::uint16_t unit) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) {
    return false;
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2U);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1U);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  if (!description.empty()) {
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  }
  if (x > 0 && y > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
  }
  unsigned char row[2] = {};
  const bool written = TIFFWriteScanline(tif, row, 0, 0) >= 0;
  TIFFClose(tif);
  return written;
}

void CheckCalibration(const SVyrCalibration& c, const std::vector<std::string>& warnings, const std::string& path) {
  VYR_FUZZ_CHECK(Plausible(c.pixel_width) && Plausible(c.pixel_height) && Plausible(c.frame_interval) &&
                 Plausible(c.slice_spacing));
  VYR_FUZZ_CHECK(c.unit.empty() || IsLengthUnit(c.unit));
  VYR_FUZZ_CHECK(c.time_unit.empty() || IsTimeUnit(c.time_unit));
  VYR_FUZZ_CHECK(c.y_unit.empty() || IsTimeUnit(c.y_unit) || c.y_unit == "frame");
  VYR_FUZZ_CHECK((c.pixel_width > 0) == !c.unit.empty() && (c.pixel_height > 0) == !c.unit.empty());
  VYR_FUZZ_CHECK((c.frame_interval > 0) == !c.time_unit.empty());
  VYR_FUZZ_CHECK(c.IsEmpty() == !(c.HasPixelSize() || c.HasFrameInterval()));
  for (const std::string& warning : warnings) {
    VYR_FUZZ_CHECK(warning.rfind(path + ": ", 0) == 0);
    VYR_FUZZ_CHECK(warning.find('\n') == std::string::npos);
  }
}

bool Close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fabs(b); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const CVyrFuzzScratch scratch("calibration", {".bin", ".tif"});
  struct SCleanUp {
    ~SCleanUp() { scratch.Remove(); }
  } cleanUp;
  if (size == 0) {
    return 0;
  }
  std::string path;
  if ((data[0] & 1) != 0) {
    std::ofstream stream(scratch.Path(kInput), std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    VYR_FUZZ_CHECK(stream.good());
    path = scratch.Path(kInput);
  } else {
    float x = 0;
    float y = 0;
    std::uint16_t unit = 1;
    std::size_t used = 1;
    if (size >= 10) {
      x = Rational(data + 1);
      y = Rational(data + 5);
      unit = static_cast<std::uint16_t>(1 + data[9] % 3);
      used = 10;
    }
    // The description ends at its first zero byte, as a TIFF string does.
    std::string description(reinterpret_cast<const char*>(data + used), size - used);
    description = description.substr(0, description.find('\0'));
    VYR_FUZZ_CHECK(WriteTiff(scratch.Path(kTiff), description, x, y, unit));
    path = scratch.Path(kTiff);
  }
  CVyrImageFile file;
  SVyrCalibration calibration;
  calibration.pixel_width = 7;
  std::vector<std::string> warnings;
  if (!file.ReadCalibration(path, &calibration, &warnings)) {
    VYR_FUZZ_CHECK(calibration.pixel_width == 7 && warnings.empty());
    VYR_FUZZ_CHECK(file.GetError().rfind(path + ": ", 0) == 0);
    return 0;
  }
  CheckCalibration(calibration, warnings, path);
  if (!calibration.HasPixelSize()) {
    return 0;
  }
  // What was read, written into a fresh TIFF, reads back.
  VYR_FUZZ_CHECK(WriteTiff(scratch.Path(kTiff), "", 0, 0, 1));
  const auto fits = [](double s) { return s >= 1.0 / 4294967295.0 && s <= 4294967295.0; };
  if (!file.WriteCalibration(scratch.Path(kTiff), calibration)) {
    // Only a size no TIFF resolution holds is refused.
    VYR_FUZZ_CHECK(!fits(calibration.pixel_width) || !fits(calibration.pixel_height));
    return 0;
  }
  SVyrCalibration back;
  std::vector<std::string> backWarnings;
  VYR_FUZZ_CHECK(file.ReadCalibration(scratch.Path(kTiff), &back, &backWarnings));
  VYR_FUZZ_CHECK(backWarnings.empty());
  VYR_FUZZ_CHECK(back.unit == calibration.unit && back.y_unit == calibration.y_unit);
  VYR_FUZZ_CHECK(Close(back.pixel_width, calibration.pixel_width) &&
                 Close(back.pixel_height, calibration.pixel_height));
  VYR_FUZZ_CHECK(Close(back.slice_spacing, calibration.slice_spacing));
  VYR_FUZZ_CHECK(back.frame_interval == calibration.frame_interval && back.time_unit == calibration.time_unit);
  return 0;
}
