/*
 * Reads TIFF stacks page by page into interleaved images and writes images back as uncompressed
 * TIFF, both through libtiff. Reading walks the directories twice: ReadDeclarations first checks
 * every page's format and size, then the selected pages are decoded by ReadStrips or ReadTiles.
 * Both gather file samples into plane buffers, which EmitRows and ConvertRow turn into rows of a
 * CVyrPageRows. Reading and writing each share one STiffMessages with libtiff's error handler; its
 * `failed` flag is tested beside the return values and ends the work once set.
 */
#include "VyrTiffCodec.h"

#include "VyrDeclaredSize.h"
#include "VyrPageRows.h"

#include <vyr/VyrOutputFile.h>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The first error libtiff reports for one file; warnings are dropped.
struct STiffMessages {
  std::string first;
  bool failed = false;
};

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* messages = static_cast<STiffMessages*>(user);
  // Later errors are often consequences of the first, so they must not overwrite it.
  if (!messages->failed) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = text;
    messages->failed = true;
  }
  // Nonzero tells libtiff the message is handled, so its global handler does not run as well.
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns one open TIFF and its options; libtiff's messages go to `messages`.
class CTiffHandle {
public:
  // A failed open leaves Get() null, which the caller must test. `messages` has to outlive the
  // handle, because closing the file can still report errors into it.
  CTiffHandle(const std::string& path, const char* mode, std::uint64_t maxAlloc, STiffMessages* messages)
      : m_pOptions(TIFFOpenOptionsAlloc()), m_pTiff(nullptr) {
    // Zero means no limit to libtiff; the writer passes that, the reader its page limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(m_pOptions, static_cast<tmsize_t>(maxAlloc));
    TIFFOpenOptionsSetErrorHandlerExtR(m_pOptions, OnError, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(m_pOptions, OnWarning, nullptr);
    m_pTiff = TIFFOpenExt(path.c_str(), mode, m_pOptions);
  }
  CTiffHandle(const CTiffHandle&) = delete;
  CTiffHandle& operator=(const CTiffHandle&) = delete;
  ~CTiffHandle() {
    Close();
    TIFFOpenOptionsFree(m_pOptions);
  }
  TIFF* Get() const noexcept { return m_pTiff; }
  // May be called early and again by the destructor: the pointer is cleared, so the second call
  // does nothing.
  void Close() noexcept {
    if (m_pTiff != nullptr) {
      TIFFClose(m_pTiff);
      m_pTiff = nullptr;
    }
  }

private:
  TIFFOpenOptions* m_pOptions;
  TIFF* m_pTiff;
};

// Pairs a file layout with a pixel type. Reading looks it up by layout and writing by type, so of
// two entries with one type in kSampleFormats only the first would ever be written.
struct SSampleFormat {
  std::uint16_t bitsPerSample;
  std::uint16_t sampleFormat;
  EVyrPixelType type;
};

// The layouts written, each read back as its own pixel type.
constexpr SSampleFormat kSampleFormats[] = {
    {8, SAMPLEFORMAT_UINT, VYR_PIXEL_U8},
    {16, SAMPLEFORMAT_UINT, VYR_PIXEL_U16},
    {32, SAMPLEFORMAT_IEEEFP, VYR_PIXEL_F32},
    {64, SAMPLEFORMAT_IEEEFP, VYR_PIXEL_F64},
};

// The layouts read as the smallest float type that holds every value exactly.
constexpr SSampleFormat kWidenedFormats[] = {
    {8, SAMPLEFORMAT_INT, VYR_PIXEL_F32},
    {16, SAMPLEFORMAT_INT, VYR_PIXEL_F32},
    {32, SAMPLEFORMAT_INT, VYR_PIXEL_F64},
    {32, SAMPLEFORMAT_UINT, VYR_PIXEL_F64},
};

// One directory as it declares itself, checked before any page is decoded.
struct STiffPage {
  SVyrPageFormat format;
  std::uint16_t bits;
  std::uint16_t sampleFormat;
  std::uint64_t sampleBytes; // of one sample in the file
  // False for a single channel even when the file says separate, since both arrangements are then
  // the same bytes.
  bool separate;             // one plane per channel
  bool invert;               // min-is-white: the gray channel counts down
  bool convert;              // the page's samples differ from the file's
};

// Messages count pages from 0, like the index handed to the sink.
std::string PageName(int page) { return "page " + std::to_string(page); }

std::string SampleFormatName(std::uint16_t sampleFormat) {
  switch (sampleFormat) {
  case SAMPLEFORMAT_UINT: return "unsigned integer";
  case SAMPLEFORMAT_INT: return "signed integer";
  case SAMPLEFORMAT_IEEEFP: return "float";
  case SAMPLEFORMAT_VOID: return "untyped";
  case SAMPLEFORMAT_COMPLEXINT: return "complex integer";
  case SAMPLEFORMAT_COMPLEXIEEEFP: return "complex float";
  default: return "unknown (format " + std::to_string(sampleFormat) + ")";
  }
}

std::string PhotometricName(std::uint16_t photometric) {
  switch (photometric) {
  case PHOTOMETRIC_MINISWHITE: return "min-is-white gray";
  case PHOTOMETRIC_MINISBLACK: return "gray";
  case PHOTOMETRIC_RGB: return "RGB";
  case PHOTOMETRIC_PALETTE: return "palette colour";
  case PHOTOMETRIC_MASK: return "transparency mask";
  case PHOTOMETRIC_SEPARATED: return "CMYK (separated) colour";
  case PHOTOMETRIC_YCBCR: return "YCbCr colour";
  case PHOTOMETRIC_CIELAB:
  case PHOTOMETRIC_ICCLAB:
  case PHOTOMETRIC_ITULAB: return "CIE L*a*b* colour";
  default: return "photometric interpretation " + std::to_string(photometric);
  }
}

// Reads the tags of the directory libtiff currently stands on. `*out` is written only on success;
// each refusal sets `*reason` instead.
bool ReadPageFormat(TIFF* tif, int page, STiffPage* out, std::string* reason) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1) {
    *reason = "truncated or corrupt TIFF: " + PageName(page) + " has no width or height";
    return false;
  }
  std::uint16_t channels = 1;
  std::uint16_t bits = 1;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  // Absent tags take libtiff's defaults. A file without BitsPerSample therefore counts as 1-bit,
  // which the layout lookup below refuses.
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &channels);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // A missing photometric tag leaves this guess in place: RGB from three channels up, gray below.
  std::uint16_t photometric = channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);

  const auto matches = [&](const SSampleFormat& f) {
    return f.bitsPerSample == bits && f.sampleFormat == sampleFormat;
  };
  const SSampleFormat* known = std::find_if(std::begin(kSampleFormats), std::end(kSampleFormats), matches);
  bool widened = false;
  if (known == std::end(kSampleFormats)) {
    // A float's 24-bit significand holds every 16-bit integer but not 16777217, which is why
    // 32-bit integers widen to double.
    known = std::find_if(std::begin(kWidenedFormats), std::end(kWidenedFormats), matches);
    if (known == std::end(kWidenedFormats)) {
      *reason = PageName(page) + ": " + std::to_string(bits) + "-bit " + SampleFormatName(sampleFormat) +
                " samples are not supported (8-, 16- or 32-bit integers, 32- or 64-bit floats)";
      return false;
    }
    widened = true;
  }
  // Four is also the size of the plane pointer array in EmitRows, so raising the bound means
  // enlarging that too.
  if (channels < 1 || channels > 4) {
    *reason = PageName(page) + ": " + std::to_string(channels) + " samples per pixel are not supported (1 to 4)";
    return false;
  }
  // One channel beyond the colour is accepted: gray with 2 samples or RGB with 4. Gray with 3
  // samples matches neither test and is refused.
  const bool gray = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && channels <= 2;
  const bool rgb = photometric == PHOTOMETRIC_RGB && channels >= 3;
  if (!gray && !rgb) {
    *reason = PageName(page) + ": " + PhotometricName(photometric) + " with " + std::to_string(channels) +
              " samples per pixel is not supported (gray or RGB)";
    return false;
  }
  const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
  // Inverting subtracts from the largest value of the bit depth, which only suits samples that run
  // from 0 up to it.
  if (invert && sampleFormat != SAMPLEFORMAT_UINT) {
    *reason = PageName(page) + ": min-is-white gray of " + SampleFormatName(sampleFormat) +
              " samples is not supported (only unsigned integers are inverted)";
    return false;
  }
  STiffPage result{};
  // The tags are 32-bit unsigned and the page's fields are int, so large values are clamped rather
  // than turned negative. ReadDeclarations tests the unclamped tags.
  result.format = SVyrPageFormat{static_cast<int>(std::min<std::uint32_t>(width, INT_MAX)),
                                 static_cast<int>(std::min<std::uint32_t>(height, INT_MAX)), known->type, channels};
  result.bits = bits;
  result.sampleFormat = sampleFormat;
  // Exact, because both tables list only multiples of 8 bits.
  result.sampleBytes = bits / 8u;
  result.separate = planar == PLANARCONFIG_SEPARATE && channels > 1;
  result.invert = invert;
  result.convert = widened || invert;
  *out = result;
  return true;
}

// Returns one file sample as a double, which holds each supported layout exactly. The bytes are
// copied out because a sample's address need not be aligned, and they are already in host order,
// as libtiff swaps them while decoding.
double LoadSample(const std::uint8_t* p, const STiffPage& page) {
  switch (page.bits) {
  // The byte 0xFF gives -1 when signed and 255 when unsigned.
  case 8: return page.sampleFormat == SAMPLEFORMAT_INT ? static_cast<std::int8_t>(*p) : *p;
  case 16: {
    std::uint16_t u = 0;
    std::memcpy(&u, p, 2);
    return page.sampleFormat == SAMPLEFORMAT_INT ? static_cast<std::int16_t>(u) : u;
  }
  case 32: {
    std::uint32_t u = 0;
    std::memcpy(&u, p, 4);
    if (page.sampleFormat == SAMPLEFORMAT_INT) {
      return static_cast<std::int32_t>(u);
    }
    if (page.sampleFormat == SAMPLEFORMAT_IEEEFP) {
      float f = 0;
      std::memcpy(&f, p, 4);
      return f;
    }
    return u;
  }
  default: {
    double d = 0;
    std::memcpy(&d, p, 8);
    return d;
  }
  }
}

// The casts lose nothing for what ConvertRow passes: an inverted sample stays between 0 and the
// largest value of its depth, and a widened one has a type chosen to hold it.
void StoreSample(std::uint8_t* p, EVyrPixelType type, double value) {
  switch (type) {
  case VYR_PIXEL_U8: *p = static_cast<std::uint8_t>(value); break;
  case VYR_PIXEL_U16: {
    const auto u = static_cast<std::uint16_t>(value);
    std::memcpy(p, &u, 2);
    break;
  }
  case VYR_PIXEL_F32: {
    const auto f = static_cast<float>(value);
    std::memcpy(p, &f, 4);
    break;
  }
  default: std::memcpy(p, &value, 8); break;
  }
}

// Turns one row of file samples into a row of the page: interleaves separate
// planes (planes[c] holds channel c), widens integers to floats and inverts
// min-is-white gray; with none of these, a plain copy keeps every bit.
void ConvertRow(const STiffPage& page, const std::uint8_t* const* planes, std::uint8_t* out) {
  const auto width = static_cast<std::size_t>(page.format.width);
  const auto channels = static_cast<std::size_t>(page.format.channels);
  const std::size_t fileBytes = page.sampleBytes;
  if (!page.separate && !page.convert) {
    std::memcpy(out, planes[0], width * channels * fileBytes);
    return;
  }
  const std::size_t outBytes = VyrPixelTypeSize(page.format.type);
  // For 8 bits this is 255, so a stored 0 becomes 255 and a stored 200 becomes 55.
  const double white = std::ldexp(1.0, page.bits) - 1.0;
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t c = 0; c < channels; ++c) {
      // With three interleaved 16-bit channels, pixel 2 of channel 1 lies at byte (2 * 3 + 1) * 2
      // = 14; with separate planes it lies at byte 4 of planes[1].
      const std::uint8_t* in = page.separate ? planes[c] + x * fileBytes : planes[0] + (x * channels + c) * fileBytes;
      std::uint8_t* to = out + (x * channels + c) * outBytes;
      // Only separate planes get here without conversion. File and page samples then have the same
      // size, and copying them keeps every bit.
      if (!page.convert) {
        std::memcpy(to, in, fileBytes);
        continue;
      }
      const double value = LoadSample(in, page);
      // Only channel 0 is gray; a second channel keeps its values.
      StoreSample(to, page.format.type, page.invert && c == 0 ? white - value : value);
    }
  }
}

// Samples per pixel of one plane, and the bytes of one plane row.
int PlaneSamples(const STiffPage& page) { return page.separate ? 1 : page.format.channels; }

// Widened before multiplying, so the product cannot overflow an int. A row of 100 RGB pixels at 16
// bits takes 600 bytes interleaved, or 200 per separate plane.
std::uint64_t PlaneRowBytes(const STiffPage& page) {
  return static_cast<std::uint64_t>(page.format.width) * static_cast<std::uint64_t>(PlaneSamples(page)) *
         page.sampleBytes;
}

// Moves `rows` decoded rows of every plane (planes[p] holds rows of
// PlaneRowBytes) into the page.
void EmitRows(const STiffPage& page, const std::vector<std::vector<std::uint8_t>>& planes, std::uint32_t rows,
              CVyrPageRows* out) {
  // The pointer holds only until the next Append, so the whole band is requested at once and
  // filled before returning.
  std::uint8_t* dst = out->Append(rows);
  const std::uint64_t planeRow = PlaneRowBytes(page);
  const std::uint8_t* sources[4] = {};
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::size_t p = 0; p < planes.size(); ++p) {
      sources[p] = planes[p].data() + r * planeRow;
    }
    ConvertRow(page, sources, dst + r * out->GetRowBytes());
  }
}

// Strips, row by row. Separate planes are read one strip at a time per plane,
// so that no compressed strip is decoded twice.
bool ReadStrips(TIFF* tif, const STiffPage& page, CVyrPageRows* out) {
  const std::uint64_t planeRow = PlaneRowBytes(page);
  // TIFFReadScanline writes as many bytes as libtiff computes, into buffers sized by planeRow. If
  // the two disagreed, a row could run past its buffer.
  if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif)) != planeRow) {
    return false;
  }
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const auto height = static_cast<std::uint32_t>(page.format.height);
  // Without the tag libtiff reports a huge strip, which the height bounds; the floor of 1 keeps
  // the loop moving if the tag says 0. A height of 100 with 32 rows per strip gives bands of 32,
  // 32, 32 and 4. Interleaved rows need no such grouping, as they are read strictly in order.
  const std::uint32_t band = page.separate ? std::max<std::uint32_t>(1, std::min(rowsPerStrip, height)) : 1;
  std::vector<std::vector<std::uint8_t>> planes(page.separate ? static_cast<std::size_t>(page.format.channels) : 1);
  for (std::uint32_t y0 = 0; y0 < height; y0 += band) {
    const std::uint32_t rows = std::min(band, height - y0);
    for (std::size_t p = 0; p < planes.size(); ++p) {
      for (std::uint32_t r = 0; r < rows; ++r) {
        // Grown a row at a time: a strip that ends early costs what it gave.
        VyrGrowBytes(&planes[p], planeRow * (r + 1), planeRow * rows);
        // data() is fetched after each growth, since growing may move the buffer.
        if (TIFFReadScanline(tif, planes[p].data() + r * planeRow, y0 + r, static_cast<std::uint16_t>(p)) < 0) {
          return false;
        }
      }
    }
    EmitRows(page, planes, rows, out);
  }
  return true;
}

// Joins each band of tiles into plane rows as wide as the page, then emits them. Oversized tiles
// set `*reason`; the other failures leave it empty, which tells VyrReadTiff to build the message
// itself.
bool ReadTiles(TIFF* tif, const STiffPage& page, CVyrPageRows* out, std::string* reason) {
  std::uint32_t tileWidth = 0;
  std::uint32_t tileHeight = 0;
  // A missing tag leaves its size at 0, which is refused below.
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(PlaneSamples(page)) * page.sampleBytes;
  // A tile is tileHeight rows of tileRow bytes; compared by division, so that
  // no product of declared sizes can overflow.
  const std::uint64_t tileRow = std::uint64_t{tileWidth} * pixelBytes;
  const std::uint64_t tileBytes = TIFFTileSize64(tif);
  // The zero tests must come first, as they guard the remainder and the division. The last test
  // makes sure libtiff's tile rows have the length by which they are copied below.
  if (tileRow == 0 || tileHeight == 0 || tileBytes == 0 || tileBytes % tileRow != 0 ||
      tileBytes / tileRow != tileHeight || static_cast<std::uint64_t>(TIFFTileRowSize64(tif)) != tileRow) {
    return false;
  }
  const auto width = static_cast<std::uint32_t>(page.format.width);
  const auto height = static_cast<std::uint32_t>(page.format.height);
  // Only the rows of a tile that lie in the page are decoded; that part may
  // take the page's own bytes (or 1 MiB for small pages), no more.
  const std::uint64_t usedRows = std::min(tileHeight, height);
  const std::uint64_t pageBytes = out->GetRowBytes() * height;
  const std::uint64_t tileLimit = std::max<std::uint64_t>(pageBytes, std::uint64_t{1} << 20);
  // Divided for the same reason. For a 100 x 100 page with 256 x 256 tiles of 8-bit RGB, tileRow
  // is 768 and the limit per row is 1048576 / 100 = 10485, so the tiles pass.
  if (tileRow > tileLimit / usedRows) {
    *reason = "declares tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) + " pixels for a " +
              std::to_string(width) + " x " + std::to_string(height) + " page, more than the page's " +
              std::to_string(tileLimit) + " bytes";
    return false;
  }
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(usedRows * tileRow));
  const std::uint64_t planeRow = PlaneRowBytes(page);
  std::vector<std::vector<std::uint8_t>> planes(page.separate ? static_cast<std::size_t>(page.format.channels) : 1);
  // The last band is cut at the page's end: 600 rows in tiles of 256 give bands of 256, 256 and
  // 88.
  for (std::uint32_t ty = 0; ty < height; ty += tileHeight) {
    const std::uint32_t rows = std::min(tileHeight, height - ty);
    for (std::size_t p = 0; p < planes.size(); ++p) {
      planes[p].resize(static_cast<std::size_t>(planeRow * rows));
      for (std::uint32_t tx = 0; tx < width; tx += tileWidth) {
        const std::uint32_t tileIndex = TIFFComputeTile(tif, tx, ty, 0, static_cast<std::uint16_t>(p));
        // Asks only for the rows inside the page, so padding below it is not stored. The buffer
        // suffices because `rows` never exceeds usedRows.
        if (TIFFReadEncodedTile(tif, tileIndex, tile.data(), static_cast<tmsize_t>(rows * tileRow)) < 0) {
          return false;
        }
        // Drops the padding at the right edge: at width 600 with tiles of 256, the third tile
        // starts at 512 and gives 88 pixels.
        const std::uint64_t bytes = std::min(tileWidth, width - tx) * pixelBytes;
        for (std::uint32_t r = 0; r < rows; ++r) {
          std::memcpy(planes[p].data() + r * planeRow + tx * pixelBytes, tile.data() + r * tileRow,
                      static_cast<std::size_t>(bytes));
        }
      }
    }
    EmitRows(page, planes, rows, out);
  }
  return true;
}

// `what` leads when it ends in ": " (the page the error is met on), and
// stands alone without a message of libtiff's.
bool Corrupt(const STiffMessages& messages, const std::string& what, std::string* reason) {
  // With a libtiff message, "page 3: " is put before it, while "cannot be opened" is replaced by
  // it. The result is false on every call, so that callers can return it directly.
  const bool lead = what.size() >= 2 && what.compare(what.size() - 2, 2, ": ") == 0;
  *reason = "truncated or corrupt TIFF: " + (messages.failed ? (lead ? what : std::string()) + messages.first : what);
  return false;
}

// Every directory's declaration, each page and their sum within the limits.
bool ReadDeclarations(TIFF* tif, const STiffMessages& messages, const SVyrReadLimits& limits,
                      std::vector<STiffPage>* declared, std::string* reason) {
  std::uint64_t totalBytes = 0;
  // Opening the file has already read the first directory, so the body runs before the first
  // advance.
  do {
    const int page = static_cast<int>(declared->size());
    if (messages.failed) {
      return Corrupt(messages, "", reason);
    }
    STiffPage format{};
    if (!ReadPageFormat(tif, page, &format, reason)) {
      return false;
    }
    // Read again because the format holds clamped sizes: a width of 3000000000 would appear there
    // as 2147483647.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::uint64_t pageBytes = 0;
    if (!VyrCheckDeclaredSize(width, height, format.format.channels, VyrPixelTypeSize(format.format.type), limits,
                              &pageBytes, reason)) {
      *reason = PageName(page) + " " + *reason;
      return false;
    }
    totalBytes += pageBytes;
    // Tested page by page, so a long stack is refused at the page that crosses the limit, without
    // walking the rest.
    if (totalBytes > limits.maxTotalBytes) {
      *reason = "the pages up to " + PageName(page) + " declare " + std::to_string(totalBytes) +
                " bytes, more than the limit of " + std::to_string(limits.maxTotalBytes);
      return false;
    }
    declared->push_back(format);
  } while (TIFFReadDirectory(tif) != 0);
  // TIFFReadDirectory returns 0 both after the last directory and on an error; only the recorded
  // message tells them apart.
  if (messages.failed) {
    return Corrupt(messages, "", reason);
  }
  return true;
}

} // namespace

bool VyrIsTiffSignature(const unsigned char* bytes, std::size_t count) noexcept {
  if (count < 4) {
    return false;
  }
  // 42 marks classic TIFF and 43 BigTIFF. The number is stored in the byte order that the two
  // letters announce, so it comes first after II and last after MM.
  const bool little = bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0;
  const bool big = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
  return little || big;
}

bool VyrReadTiffInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                     std::string* reason) {
  // A default sink has to select no page, so that the call ends once the declarations are read.
  return VyrReadTiff(path, limits, formats, SVyrPageSink{}, reason);
}

// `*formats` is replaced once all declarations pass, before any decoding. If a later page fails,
// the list stays filled and the sink has already received the pages before it.
bool VyrReadTiff(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 const SVyrPageSink& sink, std::string* reason) {
  // Must start empty: below, a nonempty reason means that ReadTiles has worded the failure.
  reason->clear();
  // Declared before the handle so that it is destroyed after it.
  STiffMessages messages;
  // Read, not mapped ("m"): a mapped file's pages count as the reader's
  // memory as they are touched, and a stack can be larger than memory.
  CTiffHandle handle(path, "rm", limits.maxPageBytes, &messages);
  TIFF* tif = handle.Get();
  if (tif == nullptr) {
    return Corrupt(messages, "cannot be opened", reason);
  }
  // Every page's declaration first: a stack that declares more than the
  // limits is refused before any pixel of it is decoded.
  std::vector<STiffPage> declared;
  if (!ReadDeclarations(tif, messages, limits, &declared, reason)) {
    return false;
  }
  formats->clear();
  for (const STiffPage& format : declared) {
    formats->push_back(format.format);
  }
  const int count = static_cast<int>(declared.size());
  const int first = std::max(sink.first, 0);
  // A step of 0 would divide by zero in the remainder below.
  const int step = std::max(sink.step, 1);
  // `last` is inclusive and cut to the stack. First 2, last 10 and step 3 deliver pages 2, 5 and
  // 8, provided the stack reaches that far.
  for (int page = first; page <= std::min(sink.last, count - 1); ++page) {
    // The directories between two pages asked for are passed over, read but
    // not decoded: reading on is cheaper than seeking from the start.
    const bool found =
        page == first ? TIFFSetDirectory(tif, static_cast<tdir_t>(page)) != 0 : TIFFReadDirectory(tif) != 0;
    if (!found || messages.failed) {
      return Corrupt(messages, PageName(page) + " cannot be found again", reason);
    }
    if ((page - first) % step != 0) {
      continue;
    }
    // Looked at only between selected pages. Cancelling counts as success, so the caller must
    // consult its own flag to know that pages are lacking.
    if (sink.cancel != nullptr && sink.cancel->load()) {
      return true;
    }
    const STiffPage& format = declared[static_cast<std::size_t>(page)];
    CVyrPageRows rows(format.format.width, format.format.height, format.format.type, format.format.channels);
    const bool read = TIFFIsTiled(tif) ? ReadTiles(tif, format, &rows, reason) : ReadStrips(tif, format, &rows);
    // libtiff can record an error and still return success, so a page is given out only when no
    // message was recorded.
    if (!read || messages.failed) {
      if (!reason->empty()) {
        *reason = PageName(page) + ": " + *reason;
        return false;
      }
      // The page's number first: in a stack of thousands it is what matters.
      return Corrupt(messages, PageName(page) + (messages.failed ? ": " : " cannot be decoded"), reason);
    }
    // The index is the page's place in the file, not a count of pages delivered.
    sink.take(page, rows.Take());
  }
  return true;
}

namespace {

// Sample bytes only, without padding that the image's stride may add.
std::uint64_t RowBytes(const CVyrImage& image) {
  return static_cast<std::uint64_t>(image.GetWidth()) * static_cast<std::uint64_t>(image.GetChannels()) *
         VyrPixelTypeSize(image.GetPixelType());
}

} // namespace

bool VyrWriteTiff(CVyrOutputFile* out, const std::vector<CVyrImage>& pages, std::string* reason) {
  const std::string& path = out->GetTempPath();
  // Counts pixels alone. From 2 GiB on the file is opened as BigTIFF, which leaves a classic file
  // the rest of its range for directories and strip tables.
  std::uint64_t totalBytes = 0;
  for (const CVyrImage& page : pages) {
    // All pages are checked before the file is opened, so a refused call writes nothing.
    if (page.IsEmpty() || VyrPixelTypeSize(page.GetPixelType()) == 0) {
      *reason = "cannot write an empty image";
      return false;
    }
    totalBytes += RowBytes(page) * static_cast<std::uint64_t>(page.GetHeight());
  }
  if (pages.empty()) {
    *reason = "cannot write a file without pages";
    return false;
  }
  STiffMessages messages;
  // Classic TIFF addresses 4 GiB; larger stacks need the 64-bit variant.
  CTiffHandle handle(path, totalBytes < (std::uint64_t{1} << 31) ? "w" : "w8", 0, &messages);
  TIFF* tif = handle.Get();
  if (tif == nullptr) {
    *reason = "cannot write TIFF: " + messages.first;
    return false;
  }
  // The PageNumber tag has 16-bit fields, so both the count and the index stop at 65535.
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(pages.size(), 65535));
  for (std::size_t i = 0; i < pages.size() && !messages.failed; ++i) {
    const CVyrImage& page = pages[i];
    // The result is used without a test for the end, so every pixel type with a nonzero size needs
    // an entry in kSampleFormats.
    const auto* format = std::find_if(std::begin(kSampleFormats), std::end(kSampleFormats),
                                      [&](const SSampleFormat& f) { return f.type == page.GetPixelType(); });
    const auto channels = static_cast<std::uint16_t>(page.GetChannels());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.GetWidth()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.GetHeight()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, format->bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format->sampleFormat);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // The channel beyond gray or RGB has to be declared as an extra sample; it is marked as alpha
    // not multiplied into the colour.
    if (channels == 2 || channels == 4) {
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, extra);
    }
    if (pages.size() > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(std::min<std::size_t>(i, 65535)), count);
    }
    // Must follow the size, depth and channel tags, because libtiff derives the strip height from
    // the bytes of a scanline.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // libtiff takes non-const rows; it only reads them.
    auto* data = static_cast<std::uint8_t*>(const_cast<void*>(page.GetData()));
    for (int y = 0; y < page.GetHeight() && !messages.failed; ++y) {
      // The text made here serves only when libtiff failed silently; a message of its own is kept.
      if (TIFFWriteScanline(tif, data + y * page.GetStride(), static_cast<std::uint32_t>(y), 0) < 0 &&
          !messages.failed) {
        messages.first = "cannot write row " + std::to_string(y) + " of page " + std::to_string(i);
        messages.failed = true;
      }
    }
    // Ends the page and starts an empty directory, which is why each round of the loop sets all
    // tags anew.
    if (!messages.failed && TIFFWriteDirectory(tif) == 0 && !messages.failed) {
      messages.first = "cannot write the directory of page " + std::to_string(i);
      messages.failed = true;
    }
  }
  // Closing can still write and fail, so it has to come before the last look at `failed`; left to
  // the destructor, such an error would go unreported.
  handle.Close();
  if (messages.failed) {
    *reason = "cannot write TIFF: " + messages.first;
    return false;
  }
  return true;
}
