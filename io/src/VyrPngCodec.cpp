#include "VyrPngCodec.h"

#include "VyrDeclaredSize.h"
#include "VyrPageRows.h"

#include <vyr/VyrOutputFile.h>

#include <png.h>

#include <algorithm>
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

// The known chunks read as unknown ones and dropped: every ancillary chunk
// of variable length but tRNS (which becomes alpha).
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST";
constexpr int kSkippedChunkCount = 9;
// What libpng may allocate for one chunk, and the most ancillary chunks it
// keeps: its own defaults, in force whatever the build of libpng says.
constexpr png_alloc_size_t kMaxChunkBytes = 8000000;
constexpr png_uint_32 kMaxCachedChunks = 1000;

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
  int channels;   // of the page
  int pixelBytes; // of a row as libpng gives it
  bool interlaced;
  // A palette of gray entries only: libpng gives the indices, which
  // gray[] and alpha[] turn into one gray channel (and alpha with tRNS).
  bool grayPalette;
  png_byte gray[256];
  png_byte alpha[256];
};

// True, with the table filled, when every palette entry is a gray.
bool ReadGrayPalette(png_structp png, png_infop info, SPngLayout* layout) {
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &palette, &count) == 0 || count < 1) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue) {
      return false;
    }
  }
  // As libpng expands a palette: an index past the entries is black, past
  // the transparency entries opaque.
  std::memset(layout->gray, 0, sizeof layout->gray);
  std::memset(layout->alpha, 0xff, sizeof layout->alpha);
  for (int i = 0; i < count; ++i) {
    layout->gray[i] = palette[i].red;
  }
  png_bytep trans = nullptr;
  int transCount = 0;
  if (png_get_tRNS(png, info, &trans, &transCount, nullptr) != 0 && trans != nullptr) {
    std::memcpy(layout->alpha, trans, static_cast<std::size_t>(std::min(transCount, 256)));
    layout->channels = 2;
  } else {
    layout->channels = 1;
  }
  return true;
}

// Reads the header and sets the transforms that turn every PNG into 8- or
// 16-bit samples of 1 to 4 channels in the host's byte order, row by row
// (interlaced images pass by pass).
bool ReadHeader(png_structp png, png_infop info, const SVyrReadLimits& limits, SPngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_user_limits(png, limits.maxDimension, limits.maxDimension);
  // Text, profiles and the other ancillary chunks are never used: they are
  // skipped unread, so that chunks of text cost neither memory nor inflating,
  // whatever length they declare.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  layout->grayPalette = colorType == PNG_COLOR_TYPE_PALETTE && ReadGrayPalette(png, info, layout);
  if (layout->grayPalette) {
    png_set_packing(png);
  } else {
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
      png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
      png_set_tRNS_to_alpha(png);
    }
  }
  if (bitDepth == 16 && kLittleEndian) {
    png_set_swap(png);
  }
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->bitDepth = png_get_bit_depth(png, info);
  layout->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const int delivered = png_get_channels(png, info);
  layout->pixelBytes = delivered * (layout->bitDepth == 16 ? 2 : 1);
  if (!layout->grayPalette) {
    layout->channels = delivered;
  }
  return true;
}

// One row as libpng gives it into one row of the page.
void MapRow(const SPngLayout& layout, const png_byte* in, std::size_t pixels, std::uint8_t* out) {
  if (!layout.grayPalette) {
    std::memcpy(out, in, pixels * static_cast<std::size_t>(layout.pixelBytes));
    return;
  }
  for (std::size_t x = 0; x < pixels; ++x) {
    if (layout.channels == 2) {
      out[2 * x] = layout.gray[in[x]];
      out[2 * x + 1] = layout.alpha[in[x]];
    } else {
      out[x] = layout.gray[in[x]];
    }
  }
}

// Rows top to bottom into `page`; `scratch` holds a row of indices for a gray
// palette.
bool ReadRows(png_structp png, png_infop info, const SPngLayout& layout, CVyrPageRows* page, png_bytep scratch) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  for (png_uint_32 y = 0; y < layout.height; ++y) {
    if (layout.grayPalette) {
      png_read_row(png, scratch, nullptr);
      MapRow(layout, scratch, layout.width, page->Append(1));
    } else {
      png_read_row(png, page->Append(1), nullptr);
    }
  }
  png_read_end(png, info);
  return true;
}

// The seven passes of Adam7 interlacing: each starts at (column, row) and
// takes every step-th pixel from there.
struct SPass {
  png_uint_32 column;
  png_uint_32 row;
  png_uint_32 columnStep;
  png_uint_32 rowStep;
};
constexpr SPass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

png_uint_32 PassCount(png_uint_32 size, png_uint_32 start, png_uint_32 step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// The seven passes of an interlaced image, one after the other as libpng
// gives them, into `held` (grown with the rows read).
bool ReadPasses(png_structp png, png_infop info, const SPngLayout& layout, std::vector<std::uint8_t>* held) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  const std::uint64_t total = std::uint64_t{layout.width} * layout.height * static_cast<unsigned>(layout.pixelBytes);
  for (const SPass& pass : kPasses) {
    const std::uint64_t cols = PassCount(layout.width, pass.column, pass.columnStep);
    const png_uint_32 rows = cols == 0 ? 0 : PassCount(layout.height, pass.row, pass.rowStep);
    for (png_uint_32 r = 0; r < rows; ++r) {
      const std::size_t at = held->size();
      VyrGrowBytes(held, at + cols * static_cast<unsigned>(layout.pixelBytes), total);
      png_read_row(png, held->data() + at, nullptr);
    }
  }
  png_read_end(png, info);
  return true;
}

// The passes read by ReadPasses, each pixel into its place in the page.
void ScatterPasses(const SPngLayout& layout, const std::vector<std::uint8_t>& held, CVyrImage* page) {
  const std::size_t outPixel = static_cast<std::size_t>(page->GetPixelStride());
  auto* data = static_cast<std::uint8_t*>(page->GetData());
  const png_byte* in = held.data();
  for (const SPass& pass : kPasses) {
    const png_uint_32 cols = PassCount(layout.width, pass.column, pass.columnStep);
    const png_uint_32 rows = cols == 0 ? 0 : PassCount(layout.height, pass.row, pass.rowStep);
    for (png_uint_32 r = 0; r < rows; ++r) {
      std::uint8_t* row = data + static_cast<std::ptrdiff_t>(pass.row + r * pass.rowStep) * page->GetStride();
      for (png_uint_32 c = 0; c < cols; ++c) {
        MapRow(layout, in, 1, row + (pass.column + c * pass.columnStep) * outPixel);
        in += layout.pixelBytes;
      }
    }
  }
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

// Reads the PNG `file` from its start: its declaration into `*format` and,
// unless `image` is null, its pixels into `*image`. False with `*reason` on
// any failure; both are then untouched.
bool ReadPngFile(std::FILE* file, const SVyrReadLimits& limits, SVyrPageFormat* format, CVyrImage* image,
                 std::string* reason) {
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
  const SVyrPageFormat declared{static_cast<int>(layout.width), static_cast<int>(layout.height),
                                sampleBytes == 2 ? VYR_PIXEL_U16 : VYR_PIXEL_U8, layout.channels};
  if (image == nullptr) {
    *format = declared;
    return true;
  }
  CVyrImage decoded;
  bool read = false;
  if (layout.interlaced) {
    std::vector<std::uint8_t> held;
    read = ReadPasses(session.GetPng(), session.GetInfo(), layout, &held);
    if (read) {
      decoded.Create(declared.width, declared.height, declared.type, declared.channels);
      ScatterPasses(layout, held, &decoded);
    }
  } else {
    CVyrPageRows rows(declared.width, declared.height, declared.type, declared.channels);
    std::vector<png_byte> scratch(layout.grayPalette ? layout.width : 0);
    read = ReadRows(session.GetPng(), session.GetInfo(), layout, &rows, scratch.data());
    if (read) {
      decoded = rows.Take();
    }
  }
  if (!read) {
    *reason = std::string("truncated or corrupt PNG: ") + channel.message;
    return false;
  }
  *format = declared;
  *image = std::move(decoded);
  return true;
}

} // namespace

bool VyrIsPngSignature(const unsigned char* bytes, std::size_t count) noexcept {
  return count >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool VyrReadPngInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                    std::string* reason) {
  return VyrReadOnePage(ReadPngFile, path, limits, formats, nullptr, reason);
}

bool VyrReadPng(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                const SVyrPageSink& sink, std::string* reason) {
  return VyrReadOnePage(ReadPngFile, path, limits, formats, &sink, reason);
}

bool VyrWritePng(CVyrOutputFile* out, const std::vector<CVyrImage>& pages, std::string* reason) {
  if (pages.size() != 1) {
    *reason = "PNG holds one page, not " + std::to_string(pages.size()) + "; write a .tif";
    return false;
  }
  const CVyrImage& image = pages[0];
  std::FILE* file = out->GetStream();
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
  SPngLayout layout{};
  layout.width = static_cast<png_uint_32>(image.GetWidth());
  layout.height = static_cast<png_uint_32>(image.GetHeight());
  layout.bitDepth = type == VYR_PIXEL_U16 ? 16 : 8;
  layout.channels = image.GetChannels();
  std::vector<png_bytep> rows = RowTable(image);
  if (!WriteRows(session.GetPng(), session.GetInfo(), layout, rows.data())) {
    *reason = std::string("cannot write PNG: ") + channel.message;
    return false;
  }
  return true;
}
