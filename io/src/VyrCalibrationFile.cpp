// CVyrImageFile's calibration: read from the headers of a TIFF or PNG file
// (no pixel is decoded), and written into the first directory of a TIFF file.
#include <vyr/VyrImageFile.h>

#include "VyrCalibrationText.h"

#include <png.h>
#include <tiffio.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// The first error libtiff reports; warnings are dropped.
struct STiffErrors {
  std::string first;
};

int OnTiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* errors = static_cast<STiffErrors*>(user);
  if (errors->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    errors->first = text;
  }
  return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct STiffCloser {
  void operator()(TIFF* tif) const noexcept { TIFFClose(tif); }
};
using TTiffPtr = std::unique_ptr<TIFF, STiffCloser>;

TTiffPtr OpenTiff(const std::string& path, const char* mode, STiffErrors* errors) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // The directory's tags only: nothing near the pixels' size is allocated.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{64} << 20);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
  TTiffPtr tif(TIFFOpenExt(path.c_str(), mode, options));
  TIFFOpenOptionsFree(options);
  return tif;
}

// Most specific first: OME-XML, ImageJ's description, the resolution tags.
// A source that gives nothing leaves the next one its turn.
bool ReadTiffCalibration(const std::string& path, SVyrCalibration* calibration, std::vector<std::string>* warnings,
                         std::string* reason) {
  STiffErrors errors;
  const TTiffPtr tif = OpenTiff(path, "rm", &errors);
  if (!tif) {
    *reason = "cannot read TIFF: " + errors.first;
    return false;
  }
  SVyrResolution resolution;
  float x = 0;
  float y = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &x) == 1 && TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &y) == 1) {
    resolution.present = true;
    resolution.single = true;
    resolution.x = x;
    resolution.y = y;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    resolution.unit = unit;
  }
  const char* description = nullptr;
  std::string text;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description != nullptr) {
    text = description;
  }
  SVyrCalibration found;
  if (VyrReadOmeXml(text, &found, warnings) == VYR_DESCRIPTION_CALIBRATION && !found.IsEmpty()) {
    *calibration = found;
    return true;
  }
  if (VyrReadImageJDescription(text, resolution, &found, warnings) == VYR_DESCRIPTION_CALIBRATION && !found.IsEmpty()) {
    *calibration = found;
    return true;
  }
  VyrReadResolution(resolution, "TIFF resolution tags", &found, warnings);
  *calibration = found;
  return true;
}

struct SPngRead {
  std::jmp_buf jump;
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* read = static_cast<SPngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  std::longjmp(read->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The pHYs chunk in pixels per metre, read up to the first image data.
// Plain C between setjmp and longjmp: nothing there needs a destructor.
bool ReadPngPhys(std::FILE* file, png_uint_32* x, png_uint_32* y, int* unit, bool* present, SPngRead* read) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(read->message, sizeof read->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(read->jump) != 0) {
    png_destroy_read_struct(&png, info == nullptr ? nullptr : &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  *present = png_get_pHYs(png, info, x, y, unit) != 0;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool ReadPngCalibration(std::FILE* file, SVyrCalibration* calibration, std::vector<std::string>* warnings,
                        std::string* reason) {
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  bool present = false;
  SPngRead read{};
  if (!ReadPngPhys(file, &x, &y, &unit, &present, &read)) {
    *reason = std::string("cannot read PNG: ") + read.message;
    return false;
  }
  *calibration = SVyrCalibration();
  // Without the metre the chunk gives the pixels' aspect ratio only.
  if (!present || unit != PNG_RESOLUTION_METER) {
    return true;
  }
  if (x == 0 || y == 0) {
    warnings->push_back("PNG pHYs chunk: a zero resolution ignored");
    return true;
  }
  if (VyrIsDefaultDpi(x * 0.0254, y * 0.0254)) {
    return true;
  }
  // In micrometres: PNG's resolutions are whole pixels per metre.
  SVyrResolution perMicrometre;
  perMicrometre.present = true;
  perMicrometre.x = x / 1e6;
  perMicrometre.y = y / 1e6;
  if (VyrPixelSizeOf(perMicrometre, "\u00b5m", "PNG pHYs chunk", calibration, warnings)) {
    calibration->source = VYR_CALIBRATION_PNG_PHYS;
  }
  return true;
}

struct SFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// p as num / den, both below 2^32, by continued fractions: exact for the
// short decimals sizes are usually given in (0.3 = 3 / 10).
void ToRational(double p, std::uint32_t* num, std::uint32_t* den) {
  std::uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0; // convergents h / k
  double x = p;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(x);
    if (a > 4294967295.0) {
      break;
    }
    const auto ai = static_cast<std::uint64_t>(a);
    const std::uint64_t h2 = ai * h1 + h0;
    const std::uint64_t k2 = ai * k1 + k0;
    if (h2 > 0xffffffffU || k2 > 0xffffffffU) {
      break;
    }
    h0 = h1;
    h1 = h2;
    k0 = k1;
    k1 = k2;
    if (static_cast<double>(h1) / static_cast<double>(k1) == p || x - a == 0) {
      break;
    }
    x = 1.0 / (x - a);
  }
  *num = static_cast<std::uint32_t>(h1);
  *den = static_cast<std::uint32_t>(k1);
}

// libtiff keeps a resolution as a float32, so 1 / 20 would be written as
// 13421773 / 268435456 and read back as 19.9999997. The first directory's
// XResolution and YResolution of a classic TIFF are rewritten in place as
// den / num of the pixel size's own rational, which reads back exactly.
bool WriteExactResolution(const std::string& path, double width, double height) {
  std::unique_ptr<std::FILE, SFileCloser> file(std::fopen(path.c_str(), "r+b"));
  if (!file) {
    return false;
  }
  unsigned char header[8];
  if (std::fread(header, 1, 8, file.get()) != 8) {
    return false;
  }
  const bool little = header[0] == 'I';
  const auto u16 = [&](const unsigned char* b) {
    return static_cast<std::uint32_t>(little ? b[0] | (b[1] << 8) : (b[0] << 8) | b[1]);
  };
  const auto u32 = [&](const unsigned char* b) {
    return little ? (std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                     (std::uint32_t{b[3]} << 24))
                  : ((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
                     std::uint32_t{b[3]});
  };
  const auto put32 = [&](unsigned char* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      b[little ? i : 3 - i] = static_cast<unsigned char>(v >> (8 * i));
    }
  };
  if (u16(header + 2) != 42) {
    return true; // BigTIFF: libtiff's rationals stay
  }
  const std::uint32_t ifd = u32(header + 4);
  unsigned char count[2];
  if (std::fseek(file.get(), static_cast<long>(ifd), SEEK_SET) != 0 || std::fread(count, 1, 2, file.get()) != 2) {
    return false;
  }
  for (std::uint32_t i = 0; i < u16(count); ++i) {
    unsigned char entry[12];
    if (std::fseek(file.get(), static_cast<long>(ifd + 2 + 12 * i), SEEK_SET) != 0 ||
        std::fread(entry, 1, 12, file.get()) != 12) {
      return false;
    }
    const std::uint32_t tag = u16(entry);
    if ((tag != TIFFTAG_XRESOLUTION && tag != TIFFTAG_YRESOLUTION) || u16(entry + 2) != TIFF_RATIONAL ||
        u32(entry + 4) != 1) {
      continue;
    }
    std::uint32_t num = 0;
    std::uint32_t den = 0;
    ToRational(tag == TIFFTAG_XRESOLUTION ? width : height, &num, &den);
    if (num == 0 || den == 0) {
      continue;
    }
    unsigned char value[8];
    put32(value, den); // pixels per unit: the reciprocal of the size
    put32(value + 4, num);
    if (std::fseek(file.get(), static_cast<long>(u32(entry + 8)), SEEK_SET) != 0 ||
        std::fwrite(value, 1, 8, file.get()) != 8) {
      return false;
    }
  }
  return std::fclose(file.release()) == 0;
}

} // namespace

bool CVyrImageFile::ReadCalibration(const std::string& path, SVyrCalibration* calibration,
                                    std::vector<std::string>* warnings) {
  m_Error.clear();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  if (S_ISDIR(st.st_mode)) {
    return Fail(path, "is a folder, not an image file");
  }
  std::unique_ptr<std::FILE, SFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  unsigned char signature[8] = {};
  const std::size_t count = std::fread(signature, 1, sizeof signature, file.get());
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = count == 8 && std::memcmp(signature, kPng, 8) == 0;
  // Classic (42) and big (43) TIFF, in either byte order.
  const bool tiff =
      count >= 4 &&
      ((signature[0] == 'I' && signature[1] == 'I' && signature[3] == 0 &&
        (signature[2] == 42 || signature[2] == 43)) ||
       (signature[0] == 'M' && signature[1] == 'M' && signature[2] == 0 && (signature[3] == 42 || signature[3] == 43)));
  SVyrCalibration found;
  std::vector<std::string> notes;
  std::string reason;
  bool read = true;
  if (png) {
    std::rewind(file.get());
    read = ReadPngCalibration(file.get(), &found, &notes, &reason);
  } else if (tiff) {
    file.reset();
    read = ReadTiffCalibration(path, &found, &notes, &reason);
  }
  // Other formats carry no calibration this reader knows: pixels.
  if (!read) {
    return Fail(path, reason);
  }
  *calibration = found;
  if (warnings != nullptr) {
    for (const std::string& note : notes) {
      warnings->push_back(path + ": " + note);
    }
  }
  return true;
}

bool CVyrImageFile::ReadAxes(const std::string& path, SVyrStackAxes* axes, std::vector<std::string>* warnings) {
  m_Error.clear();
  unsigned char signature[4] = {};
  {
    const std::unique_ptr<std::FILE, SFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
      return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
    }
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        (std::memcmp(signature, "II", 2) != 0 && std::memcmp(signature, "MM", 2) != 0)) {
      *axes = SVyrStackAxes(); // only a TIFF stack has axes
      return true;
    }
  }
  STiffErrors errors;
  const TTiffPtr tif = OpenTiff(path, "rm", &errors);
  if (!tif) {
    return Fail(path, "cannot read TIFF: " + errors.first);
  }
  const char* description = nullptr;
  std::string text;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description != nullptr) {
    text = description;
  }
  SVyrStackAxes found;
  std::vector<std::string> notes;
  if (!VyrReadOmeAxes(text, &found, &notes)) {
    VyrReadImageJAxes(text, &found, &notes);
  }
  *axes = found;
  if (warnings != nullptr) {
    for (const std::string& note : notes) {
      warnings->push_back(path + ": " + note);
    }
  }
  return true;
}

bool CVyrImageFile::WriteCalibration(const std::string& path, const SVyrCalibration& calibration) {
  m_Error.clear();
  if (!calibration.HasPixelSize()) {
    return true;
  }
  // A resolution is a ratio of two 32-bit integers.
  const auto fits = [](double size) { return size >= 1.0 / 4294967295.0 && size <= 4294967295.0; };
  if (!fits(calibration.pixel_width) || !fits(calibration.pixel_height)) {
    return Fail(path, "a pixel size of " + std::to_string(calibration.pixel_width) + " x " +
                          std::to_string(calibration.pixel_height) + " " + calibration.unit +
                          " cannot be written as TIFF resolution tags");
  }
  STiffErrors errors;
  TTiffPtr tif = OpenTiff(path, "r+", &errors);
  if (!tif) {
    return Fail(path, "cannot open the TIFF to write its calibration: " + errors.first);
  }
  const std::string description = VyrImageJDescriptionOf(calibration);
  // ImageJ reads the pixel size from the resolution tags and its unit from
  // the description; the unit "none" keeps other readers from taking the
  // sizes for inches.
  TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, 1.0 / calibration.pixel_width);
  TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, 1.0 / calibration.pixel_height);
  TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
  TIFFSetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  if (TIFFRewriteDirectory(tif.get()) == 0 || !errors.first.empty()) {
    return Fail(path, "cannot write the calibration: " + errors.first);
  }
  TIFFClose(tif.release());
  if (!WriteExactResolution(path, calibration.pixel_width, calibration.pixel_height)) {
    return Fail(path, std::string("cannot write the calibration (") + std::strerror(errno) + ")");
  }
  return true;
}
