#include "VyrPngCodec.h"

#include "VyrDeclaredSize.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

// libpng reports errors by longjmp back to the setjmp of the function that
// called it. Every function below that calls setjmp therefore holds only
// trivially destructible locals; the images and row tables live in their
// callers, which longjmp never crosses.

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Where libpng's error message and the file meet the callbacks.
struct SPngChannel {
  std::FILE* file;
  char message[256];
  char warning[256]; // the first warning: libpng warns before some errors say why
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* channel = static_cast<SPngChannel*>(png_get_error_ptr(png));
  std::snprintf(channel->message, sizeof channel->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  auto* channel = static_cast<SPngChannel*>(png_get_error_ptr(png));
  if (channel->warning[0] == '\0') {
    std::snprintf(channel->warning, sizeof channel->warning, "%s", message);
  }
}

void ReadData(png_structp png, png_bytep data, std::size_t length) {
  auto* channel = static_cast<SPngChannel*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, channel->file) != length) {
    png_error(png, std::ferror(channel->file) ? "read error" : "unexpected end of file");
  }
}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto* channel = static_cast<SPngChannel*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, channel->file) != length) {
    png_error(png, "write error");
  }
}

void FlushData(png_structp png) {
  auto* channel = static_cast<SPngChannel*>(png_get_io_ptr(png));
  std::fflush(channel->file);
}

struct SPngLayout {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int channels;
};

// Reads the header and sets the transforms that turn every PNG into 8- or
// 16-bit samples of 1 to 4 channels in the host's byte order.
bool ReadHeader(png_structp png, png_infop info, const SVyrReadLimits& limits, SPngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, limits.maxDimension, limits.maxDimension);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_tRNS_to_alpha(png);
  }
  if (bitDepth == 16 && kLittleEndian) {
    png_set_swap(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->bitDepth = png_get_bit_depth(png, info);
  layout->channels = png_get_channels(png, info);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WriteRows(png_structp png, png_infop info, const SPngLayout& layout, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  static constexpr int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                        PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, kColorTypes[layout.channels - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (layout.bitDepth == 16 && kLittleEndian) {
    png_set_swap(png);
  }
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Owns the libpng structures of one read or write.
class CPngSession {
public:
  CPngSession(bool reading, SPngChannel* channel) : m_bReading(reading), m_pPng(nullptr), m_pInfo(nullptr) {
    m_pPng = reading ? png_create_read_struct(PNG_LIBPNG_VER_STRING, channel, OnError, OnWarning)
                     : png_create_write_struct(PNG_LIBPNG_VER_STRING, channel, OnError, OnWarning);
    if (m_pPng != nullptr) {
      m_pInfo = png_create_info_struct(m_pPng);
    }
  }
  CPngSession(const CPngSession&) = delete;
  CPngSession& operator=(const CPngSession&) = delete;
  ~CPngSession() {
    if (m_bReading) {
      png_destroy_read_struct(&m_pPng, &m_pInfo, nullptr);
    } else {
      png_destroy_write_struct(&m_pPng, &m_pInfo);
    }
  }
  bool IsReady() const noexcept { return m_pInfo != nullptr; }
  png_structp GetPng() const noexcept { return m_pPng; }
  png_infop GetInfo() const noexcept { return m_pInfo; }

private:
  bool m_bReading;
  png_structp m_pPng;
  png_infop m_pInfo;
};

std::vector<png_bytep> RowTable(const CVyrImage& image) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.GetHeight()));
  // libpng takes non-const rows for writing too; it only reads them then.
  auto* data = static_cast<std::uint8_t*>(const_cast<void*>(image.GetData()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = data + static_cast<std::ptrdiff_t>(y) * image.GetStride();
  }
  return rows;
}

} // namespace

bool VyrIsPngSignature(const unsigned char* bytes, std::size_t count) noexcept {
  return count >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool VyrReadPng(std::FILE* file, const SVyrReadLimits& limits, CVyrImage* image, std::string* reason) {
  SPngChannel channel{file, {}, {}};
  CPngSession session(true, &channel);
  if (!session.IsReady()) {
    *reason = "out of memory for the PNG reader";
    return false;
  }
  png_set_read_fn(session.GetPng(), &channel, ReadData);
  SPngLayout layout{};
  if (!ReadHeader(session.GetPng(), session.GetInfo(), limits, &layout)) {
    // libpng applies the side limit itself while it checks the header, and
    // says so in a warning before it refuses the header.
    *reason = std::strstr(channel.warning, "user limit") != nullptr
                  ? "declares more than the limit of " + std::to_string(limits.maxDimension) + " pixels per side (" +
                        channel.warning + ")"
                  : std::string("truncated or corrupt PNG: ") + channel.message;
    return false;
  }
  const std::uint64_t sampleBytes = layout.bitDepth == 16 ? 2 : 1;
  std::uint64_t pageBytes = 0;
  if (!VyrCheckDeclaredSize(layout.width, layout.height, layout.channels, sampleBytes, limits, &pageBytes, reason)) {
    return false;
  }
  // A PNG is one page: the page is the whole file's pixels.
  if (pageBytes > limits.maxTotalBytes) {
    *reason = "declares " + std::to_string(pageBytes) + " bytes, more than the limit of " +
              std::to_string(limits.maxTotalBytes);
    return false;
  }
  CVyrImage decoded;
  decoded.Create(static_cast<int>(layout.width), static_cast<int>(layout.height),
                 sampleBytes == 2 ? VYR_PIXEL_U16 : VYR_PIXEL_U8, layout.channels);
  std::vector<png_bytep> rows = RowTable(decoded);
  if (!ReadRows(session.GetPng(), session.GetInfo(), rows.data())) {
    *reason = std::string("truncated or corrupt PNG: ") + channel.message;
    return false;
  }
  *image = std::move(decoded);
  return true;
}

bool VyrWritePng(std::FILE* file, const CVyrImage& image, std::string* reason) {
  const EVyrPixelType type = image.GetPixelType();
  if ((type != VYR_PIXEL_U8 && type != VYR_PIXEL_U16) || image.IsEmpty()) {
    *reason = "PNG holds 8- or 16-bit integer samples only; write a .tif for float images";
    return false;
  }
  SPngChannel channel{file, {}, {}};
  CPngSession session(false, &channel);
  if (!session.IsReady()) {
    *reason = "out of memory for the PNG writer";
    return false;
  }
  png_set_write_fn(session.GetPng(), &channel, WriteData, FlushData);
  const SPngLayout layout{static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                          type == VYR_PIXEL_U16 ? 16 : 8, image.GetChannels()};
  std::vector<png_bytep> rows = RowTable(image);
  if (!WriteRows(session.GetPng(), session.GetInfo(), layout, rows.data())) {
    *reason = std::string("cannot write PNG: ") + channel.message;
    return false;
  }
  return true;
}
