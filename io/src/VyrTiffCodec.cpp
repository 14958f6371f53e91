#include "VyrTiffCodec.h"

#include "VyrDeclaredSize.h"

#include <tiffio.h>

#include <algorithm>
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
  if (!messages->failed) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = text;
    messages->failed = true;
  }
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns one open TIFF and its options; libtiff's messages go to `messages`.
class CTiffHandle {
public:
  CTiffHandle(const std::string& path, const char* mode, std::uint64_t maxAlloc, STiffMessages* messages)
      : m_pOptions(TIFFOpenOptionsAlloc()), m_pTiff(nullptr) {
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

struct SSampleFormat {
  std::uint16_t bitsPerSample;
  std::uint16_t sampleFormat;
  EVyrPixelType type;
};

constexpr SSampleFormat kSampleFormats[] = {
    {8, SAMPLEFORMAT_UINT, VYR_PIXEL_U8},
    {16, SAMPLEFORMAT_UINT, VYR_PIXEL_U16},
    {32, SAMPLEFORMAT_IEEEFP, VYR_PIXEL_F32},
    {64, SAMPLEFORMAT_IEEEFP, VYR_PIXEL_F64},
};

struct SPageFormat {
  std::uint32_t width;
  std::uint32_t height;
  int channels;
  EVyrPixelType type;
};

std::string PageName(int page) { return "page " + std::to_string(page); }

bool ReadPageFormat(TIFF* tif, int page, SPageFormat* format, std::string* reason) {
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
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &channels);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  std::uint16_t photometric = channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);

  const auto* known = std::find_if(std::begin(kSampleFormats), std::end(kSampleFormats), [&](const SSampleFormat& f) {
    return f.bitsPerSample == bits && f.sampleFormat == sampleFormat;
  });
  if (known == std::end(kSampleFormats)) {
    *reason = PageName(page) + ": " + std::to_string(bits) + "-bit samples of sample format " +
              std::to_string(sampleFormat) + " are not supported (8- or 16-bit unsigned, 32- or 64-bit float)";
    return false;
  }
  if (channels < 1 || channels > 4) {
    *reason = PageName(page) + ": " + std::to_string(channels) + " samples per pixel are not supported (1 to 4)";
    return false;
  }
  const bool gray = photometric == PHOTOMETRIC_MINISBLACK && channels <= 2;
  const bool rgb = photometric == PHOTOMETRIC_RGB && channels >= 3;
  if (!gray && !rgb) {
    *reason = PageName(page) + ": photometric interpretation " + std::to_string(photometric) + " with " +
              std::to_string(channels) + " samples per pixel is not supported (gray or RGB)";
    return false;
  }
  if (planar != PLANARCONFIG_CONTIG && channels > 1) {
    *reason = PageName(page) + ": separate colour planes are not supported (interleaved samples only)";
    return false;
  }
  *format = SPageFormat{width, height, channels, known->type};
  return true;
}

std::uint8_t* RowOf(CVyrImage* image, std::uint32_t y) {
  return static_cast<std::uint8_t*>(image->GetData()) + static_cast<std::ptrdiff_t>(y) * image->GetStride();
}

std::uint64_t RowBytes(const CVyrImage& image) {
  return static_cast<std::uint64_t>(image.GetWidth()) * static_cast<std::uint64_t>(image.GetChannels()) *
         VyrPixelTypeSize(image.GetPixelType());
}

bool ReadStrips(TIFF* tif, CVyrImage* image) {
  if (TIFFScanlineSize64(tif) != RowBytes(*image)) {
    return false;
  }
  const auto height = static_cast<std::uint32_t>(image->GetHeight());
  for (std::uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tif, RowOf(image, y), y, 0) < 0) {
      return false;
    }
  }
  return true;
}

bool ReadTiles(TIFF* tif, const SVyrReadLimits& limits, CVyrImage* image, std::string* reason) {
  std::uint32_t tileWidth = 0;
  std::uint32_t tileHeight = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
  const std::uint64_t pixelBytes =
      static_cast<std::uint64_t>(image->GetChannels()) * VyrPixelTypeSize(image->GetPixelType());
  // A tile is tileHeight rows of tileRow bytes; compared by division, so that
  // no product of declared sizes can overflow.
  const std::uint64_t tileRow = std::uint64_t{tileWidth} * pixelBytes;
  const std::uint64_t tileBytes = TIFFTileSize64(tif);
  if (tileRow == 0 || tileHeight == 0 || tileBytes == 0 || tileBytes % tileRow != 0 ||
      tileBytes / tileRow != tileHeight) {
    return false;
  }
  if (tileBytes > limits.maxPageBytes) {
    *reason = "declares tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
              " pixels, more than the limit of " + std::to_string(limits.maxPageBytes) + " bytes per page";
    return false;
  }
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
  const auto width = static_cast<std::uint32_t>(image->GetWidth());
  const auto height = static_cast<std::uint32_t>(image->GetHeight());
  for (std::uint32_t ty = 0; ty < height; ty += tileHeight) {
    for (std::uint32_t tx = 0; tx < width; tx += tileWidth) {
      if (TIFFReadTile(tif, tile.data(), tx, ty, 0, 0) < 0) {
        return false;
      }
      const std::uint32_t rows = std::min(tileHeight, height - ty);
      const std::uint64_t bytes = std::min(tileWidth, width - tx) * pixelBytes;
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::memcpy(RowOf(image, ty + r) + tx * pixelBytes, tile.data() + r * tileRow, static_cast<std::size_t>(bytes));
      }
    }
  }
  return true;
}

bool Corrupt(const STiffMessages& messages, const std::string& what, std::string* reason) {
  *reason = "truncated or corrupt TIFF: " + (messages.failed ? messages.first : what);
  return false;
}

} // namespace

bool VyrIsTiffSignature(const unsigned char* bytes, std::size_t count) noexcept {
  if (count < 4) {
    return false;
  }
  const bool little = bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0;
  const bool big = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
  return little || big;
}

bool VyrReadTiff(const std::string& path, const SVyrReadLimits& limits, std::vector<CVyrImage>* pages,
                 std::string* reason) {
  reason->clear();
  STiffMessages messages;
  CTiffHandle handle(path, "r", limits.maxPageBytes, &messages);
  TIFF* tif = handle.Get();
  if (tif == nullptr) {
    return Corrupt(messages, "cannot be opened", reason);
  }
  std::vector<CVyrImage> result;
  std::uint64_t totalBytes = 0;
  do {
    const int page = static_cast<int>(result.size());
    SPageFormat format{};
    if (messages.failed) {
      return Corrupt(messages, "", reason);
    }
    if (!ReadPageFormat(tif, page, &format, reason)) {
      return false;
    }
    std::uint64_t pageBytes = 0;
    if (!VyrCheckDeclaredSize(format.width, format.height, format.channels, VyrPixelTypeSize(format.type), limits,
                              &pageBytes, reason)) {
      *reason = PageName(page) + " " + *reason;
      return false;
    }
    totalBytes += pageBytes;
    if (totalBytes > limits.maxTotalBytes) {
      *reason = "the pages up to " + PageName(page) + " declare " + std::to_string(totalBytes) +
                " bytes, more than the limit of " + std::to_string(limits.maxTotalBytes);
      return false;
    }
    CVyrImage image;
    image.Create(static_cast<int>(format.width), static_cast<int>(format.height), format.type, format.channels);
    const bool read = TIFFIsTiled(tif) ? ReadTiles(tif, limits, &image, reason) : ReadStrips(tif, &image);
    if (!read) {
      return reason->empty() ? Corrupt(messages, PageName(page) + " cannot be decoded", reason) : false;
    }
    result.push_back(std::move(image));
  } while (TIFFReadDirectory(tif) != 0);
  if (messages.failed) {
    return Corrupt(messages, "", reason);
  }
  *pages = std::move(result);
  return true;
}

bool VyrWriteTiff(const std::string& path, const std::vector<CVyrImage>& pages, std::string* reason) {
  std::uint64_t totalBytes = 0;
  for (const CVyrImage& page : pages) {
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
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(pages.size(), 65535));
  for (std::size_t i = 0; i < pages.size() && !messages.failed; ++i) {
    const CVyrImage& page = pages[i];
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
    if (channels == 2 || channels == 4) {
      const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, extra);
    }
    if (pages.size() > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(std::min<std::size_t>(i, 65535)), count);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // libtiff takes non-const rows; it only reads them.
    auto* data = static_cast<std::uint8_t*>(const_cast<void*>(page.GetData()));
    for (int y = 0; y < page.GetHeight() && !messages.failed; ++y) {
      if (TIFFWriteScanline(tif, data + y * page.GetStride(), static_cast<std::uint32_t>(y), 0) < 0 &&
          !messages.failed) {
        messages.first = "cannot write row " + std::to_string(y) + " of page " + std::to_string(i);
        messages.failed = true;
      }
    }
    if (!messages.failed && TIFFWriteDirectory(tif) == 0 && !messages.failed) {
      messages.first = "cannot write the directory of page " + std::to_string(i);
      messages.failed = true;
    }
  }
  handle.Close();
  if (messages.failed) {
    *reason = "cannot write TIFF: " + messages.first;
    return false;
  }
  return true;
}
