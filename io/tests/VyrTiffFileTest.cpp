/*
 * Checks how TIFF files are written and read through CVyrImageFile, mostly by writing a file,
 * reading it back and comparing the pages. The files come from three sources: the library's own
 * Write, two helpers that call libtiff directly with a layout description, and byte strings
 * altered after writing. WriteRawTiff copies an image's bytes as they lie in memory, while
 * WriteSampleTiff converts a list of doubles to the wanted sample type. Later tests cover refused
 * files and their messages, the byte limit on a whole stack, and stepped or cancelled reading.
 * Each test has its own CVyrTempDir but often reuses one file name, so a case must write its file
 * before reading it.
 */
#include <vyr/VyrImageFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The size check is an ASSERT because the loop indexes `actual` by the length of `expected`; with
// fewer pages read, it leaves the helper before an index can run past the end.
void ExpectSamePages(const std::vector<CVyrImage>& expected, const std::vector<CVyrImage>& actual) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(VyrSameImage(expected[i], actual[i])) << "page " << i;
  }
}

TEST(VyrTiffFile, WritesAndReadsEveryTypeAndChannelCount) {
  CVyrTempDir dir;
  for (EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32, VYR_PIXEL_F64}) {
    for (int channels = 1; channels <= 4; ++channels) {
      // The four types and four channel counts give 16 round trips through the same file name, so
      // the trace is what tells which combination failed.
      SCOPED_TRACE(::testing::Message() << "type " << type << ", " << channels << " channels");
      const std::vector<CVyrImage> pages = {VyrMakePattern(6, 4, type, channels)};
      CVyrImageFile file;
      ASSERT_TRUE(file.Write(dir.File("page.tif"), pages)) << file.GetError();
      ExpectSamePages(pages, VyrReadPages(dir.File("page.tif"), VYR_FORMAT_TIFF));
    }
  }
}

TEST(VyrTiffFile, ReadsAStackAsOneImagePerPage) {
  CVyrTempDir dir;
  // Pages 0 and 2 share a size but differ in type and channels, and page 1 differs in size as
  // well, so a reader that carried one page's layout over to the next would not match.
  const std::vector<CVyrImage> pages = {VyrMakePattern(5, 3, VYR_PIXEL_U16, 1, 0),
                                        VyrMakePattern(7, 2, VYR_PIXEL_F32, 3, 1),
                                        VyrMakePattern(5, 3, VYR_PIXEL_U8, 2, 2)};
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("stack.tiff"), pages)) << file.GetError();
  ExpectSamePages(pages, VyrReadPages(dir.File("stack.tiff"), VYR_FORMAT_TIFF));
}

// A one-page TIFF written through libtiff itself, for layouts that vyrio does
// not write: tiles, big-endian files, other sample formats.
struct SRawTiff {
  // Goes to TIFFOpen as it is: "wb" writes a big-endian file, "wl" a little-endian one and "w" the
  // byte order of the host.
  const char* mode;
  std::uint16_t bits;
  std::uint16_t sampleFormat;
  std::uint16_t photometric;
  // Otherwise the side of a square tile in pixels, which TIFF requires to be a multiple of 16.
  std::uint32_t tile; // 0: strips
};

// Stores the image's bytes without converting them, so `layout.bits` and `layout.sampleFormat`
// must describe the image's pixel type if the file is to hold the same values. The size and
// channel count come from the image, not from the layout.
void WriteRawTiff(const std::string& path, const SRawTiff& layout, const CVyrImage& image) {
  TIFF* tif = TIFFOpen(path.c_str(), layout.mode);
  ASSERT_NE(tif, nullptr);
  const auto width = static_cast<std::uint32_t>(image.GetWidth());
  const auto height = static_cast<std::uint32_t>(image.GetHeight());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(image.GetChannels()));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Three 8-bit channels give 3 bytes and one 32-bit channel gives 4. A single 1-bit channel would
  // give 0, so only the tile branch, which is used with whole-byte samples, relies on this.
  const std::size_t pixelBytes = static_cast<std::size_t>(image.GetChannels()) * layout.bits / 8;
  const auto* data = static_cast<const std::uint8_t*>(image.GetData());
  if (layout.tile == 0) {
    // Two rows a strip make even a small page span several strips: 21 rows give 11 strips, the
    // last with one row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t{2});
    // Samples below 8 bits are packed: the row holds the first bytes of the image's row.
    const std::size_t rowBytes = (width * static_cast<std::size_t>(image.GetChannels()) * layout.bits + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* first = data + y * static_cast<std::size_t>(image.GetStride());
      // The row is copied because libtiff takes a non-const buffer and swaps its bytes in place
      // when the file's byte order differs from the host's; writing from the image directly would
      // alter the data that the test compares afterwards.
      std::vector<std::uint8_t> row(first, first + rowBytes);
      ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
    }
  } else {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tile);
    std::vector<std::uint8_t> tile(layout.tile * layout.tile * pixelBytes);
    for (std::uint32_t ty = 0; ty < height; ty += layout.tile) {
      for (std::uint32_t tx = 0; tx < width; tx += layout.tile) {
        // A tile at the right or bottom border is only partly covered by the copy below, so
        // without this the rest would keep pixels of the previous tile.
        std::fill(tile.begin(), tile.end(), std::uint8_t{0});
        for (std::uint32_t r = 0; r < layout.tile && ty + r < height; ++r) {
          // Cuts the copy at the right border: with a width of 37 and tiles of 16, the tile at tx
          // = 32 takes min(16, 5) = 5 pixels a row.
          const std::size_t count = std::min(layout.tile, width - tx) * pixelBytes;
          // The target advances by full tile rows and the source by the image's stride, since the
          // two row lengths are unrelated.
          std::memcpy(tile.data() + r * layout.tile * pixelBytes,
                      data + (ty + r) * static_cast<std::size_t>(image.GetStride()) + tx * pixelBytes, count);
        }
        ASSERT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
      }
    }
  }
  TIFFClose(tif);
}

TEST(VyrTiffFile, ReadsTilesAndBothByteOrders) {
  struct SCase {
    const char* name;
    SRawTiff layout;
    EVyrPixelType type;
    int channels;
  };
  const SCase cases[] = {
      {"big-endian strips", {"wb", 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 0}, VYR_PIXEL_U16, 1},
      {"tiles cut at the border", {"wl", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK, 16}, VYR_PIXEL_F32, 1},
      {"big-endian RGB tiles", {"wb", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB, 16}, VYR_PIXEL_U8, 3},
  };
  CVyrTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither side is a multiple of 16, so the tiled cases need 3 x 2 tiles and the last one holds
    // just 5 x 5 pixels of the image.
    const CVyrImage image = VyrMakePattern(37, 21, c.type, c.channels);
    WriteRawTiff(dir.File("raw.tif"), c.layout, image);
    ExpectSamePages({image}, VyrReadPages(dir.File("raw.tif"), VYR_FORMAT_TIFF));
  }
}

// A TIFF whose samples are `values` (pixel by pixel, channel by channel),
// stored as `bits`-bit samples of `sampleFormat`, interleaved or in separate
// planes, in strips of two rows or in 16 x 16 tiles.
struct SSampleTiff {
  std::uint16_t bits;
  std::uint16_t sampleFormat;
  std::uint16_t photometric;
  std::uint16_t channels;
  bool separate;
  bool tiled;
};

// Converts `v` to the C++ type that the layout names and writes it in host byte order. `v` must
// lie in that type's range, as converting an out-of-range double to an integer is undefined. Bit
// counts not tested for fall through to the last type of their group, so the layout must keep to
// 8, 16 or 32 bits for integers and 32 or 64 for floats.
void StoreSample(std::uint8_t* p, const SSampleTiff& layout, double v) {
  // The argument's type decides how many bytes are written, which is why the callers cast first;
  // memcpy lets `p` be unaligned.
  const auto store = [p](auto typed) { std::memcpy(p, &typed, sizeof typed); };
  if (layout.sampleFormat == SAMPLEFORMAT_IEEEFP) {
    layout.bits == 32 ? store(static_cast<float>(v)) : store(v);
  } else if (layout.sampleFormat == SAMPLEFORMAT_INT) {
    layout.bits == 8    ? store(static_cast<std::int8_t>(v))
    : layout.bits == 16 ? store(static_cast<std::int16_t>(v))
                        : store(static_cast<std::int32_t>(v));
  } else {
    layout.bits == 8    ? store(static_cast<std::uint8_t>(v))
    : layout.bits == 16 ? store(static_cast<std::uint16_t>(v))
                        : store(static_cast<std::uint32_t>(v));
  }
}

// `values` holds width * height * channels numbers, interleaved even when the file is written in
// separate planes. The "w" mode matches the host byte order in which StoreSample leaves the
// samples.
void WriteSampleTiff(const std::string& path, const SSampleTiff& layout, std::uint32_t width, std::uint32_t height,
                     const std::vector<double>& values) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // The strips and tiles are compressed, so reading them back goes through a decoder rather than a
  // plain copy of bytes.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // Gray accounts for one channel and RGB for three, so with 2 or 4 channels the last one has to
  // be declared as an extra sample, here unassociated alpha.
  if (layout.channels == 2 || layout.channels == 4) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t{1}, extra);
  }
  const std::size_t sampleBytes = layout.bits / 8u;
  // Separate planes take one pass per channel with one sample per pixel; interleaved data takes a
  // single pass with the channels together. RGB thus gives 3 planes of 1 sample, or 1 plane of 3.
  const std::uint16_t planes = layout.separate ? layout.channels : 1;
  const std::size_t perPixel = layout.separate ? 1 : layout.channels;
  // The samples of plane p at (x, y), or nothing outside the image.
  const auto fill = [&](std::uint8_t* out, std::uint32_t x, std::uint32_t y, std::uint16_t p) {
    for (std::size_t c = 0; c < perPixel; ++c) {
      const std::size_t channel = layout.separate ? p : c;
      // The bounds test comes before the index, so tile padding becomes 0 instead of reading past
      // `values`. In a 2 x 2 RGB image, channel 2 of pixel (1, 0) is at (0 * 2 + 1) * 3 + 2 = 5.
      const double v = x < width && y < height ? values[(y * width + x) * layout.channels + channel] : 0.0;
      StoreSample(out + c * sampleBytes, layout, v);
    }
  };
  const std::uint32_t tile = 16;
  if (layout.tiled) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t{2});
  }
  // One plane is finished before the next begins, and its rows go out from top to bottom, because
  // compressed scanlines have to be written in sequence.
  for (std::uint16_t p = 0; p < planes; ++p) {
    if (layout.tiled) {
      std::vector<std::uint8_t> buffer(tile * tile * perPixel * sampleBytes);
      for (std::uint32_t ty = 0; ty < height; ty += tile) {
        for (std::uint32_t tx = 0; tx < width; tx += tile) {
          // Turns the running index into a place within the tile: i = 18 is column 2 of row 1.
          // Padding is filled too, so the buffer needs no clearing between tiles.
          for (std::uint32_t i = 0; i < tile * tile; ++i) {
            fill(buffer.data() + i * perPixel * sampleBytes, tx + i % tile, ty + i / tile, p);
          }
          ASSERT_GE(TIFFWriteTile(tif, buffer.data(), tx, ty, 0, p), 0);
        }
      }
    } else {
      std::vector<std::uint8_t> row(width * perPixel * sampleBytes);
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          fill(row.data() + x * perPixel * sampleBytes, x, y, p);
        }
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, p), 0);
      }
    }
  }
  TIFFClose(tif);
}

TEST(VyrTiffFile, ReadsIntegersExactlyPlanesInterleavedAndMinIsWhiteInverted) {
  struct SCase {
    const char* name;
    SSampleTiff layout;
    std::vector<double> values; // 2 x 2 pixels
    EVyrPixelType type;
    std::vector<double> expected; // empty: the values themselves
  };
  constexpr std::uint16_t kInt = SAMPLEFORMAT_INT;
  constexpr std::uint16_t kUint = SAMPLEFORMAT_UINT;
  constexpr std::uint16_t kGray = PHOTOMETRIC_MINISBLACK;
  constexpr std::uint16_t kWhite = PHOTOMETRIC_MINISWHITE;
  constexpr std::uint16_t kRgb = PHOTOMETRIC_RGB;
  // A layout lists bits, sample format, photometric, channels, separate planes and tiles. For
  // min-is-white, a gray value v of n bits is expected as 2^n - 1 - v: 200 becomes 55 in 8 bits,
  // and 40000 becomes 25535 in 16.
  const SCase cases[] = {
      // Signed integers as F32 (8, 16 bits) or F64 (32 bits), unsigned 32-bit
      // as F64: 2^24 + 1 has no float32.
      {"int8", {8, kInt, kGray, 1, false, false}, {-128, -1, 0, 127}, VYR_PIXEL_F32, {}},
      {"int16", {16, kInt, kGray, 1, false, true}, {-32768, -1, 1, 32767}, VYR_PIXEL_F32, {}},
      {"int32", {32, kInt, kGray, 1, false, false}, {-2147483648.0, -1, 16777217, 2147483647}, VYR_PIXEL_F64, {}},
      {"uint32", {32, kUint, kGray, 1, false, true}, {0, 1, 16777217, 4294967295.0}, VYR_PIXEL_F64, {}},
      // Separate planes come out interleaved, in strips and in tiles.
      {"RGB planes in strips",
       {8, kUint, kRgb, 3, true, false},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       VYR_PIXEL_U8,
       {}},
      {"RGBA planes of 16 bits in tiles",
       {16, kUint, kRgb, 4, true, true},
       {1, 2, 3, 65535, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 16},
       VYR_PIXEL_U16,
       {}},
      {"signed RGB planes",
       {16, kInt, kRgb, 3, true, false},
       {-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12},
       VYR_PIXEL_F32,
       {}},
      // Min-is-white gray counts down from white; alpha stays as it is.
      {"min-is-white 8 bits", {8, kUint, kWhite, 1, false, false}, {0, 255, 10, 200}, VYR_PIXEL_U8, {255, 0, 245, 55}},
      {"min-is-white 16 bits with alpha",
       {16, kUint, kWhite, 2, false, true},
       {0, 7, 65535, 8, 1, 9, 40000, 65535},
       VYR_PIXEL_U16,
       {65535, 7, 0, 8, 65534, 9, 25535, 65535}},
      {"min-is-white 32 bits",
       {32, kUint, kWhite, 1, false, false},
       {0, 1, 4294967295.0, 5},
       VYR_PIXEL_F64,
       {4294967295.0, 4294967294.0, 0, 4294967290.0}},
  };
  CVyrTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSampleTiff(dir.File("samples.tif"), c.layout, 2, 2, c.values);
    const std::vector<CVyrImage> pages = VyrReadPages(dir.File("samples.tif"), VYR_FORMAT_TIFF);
    // These checks stop the test before the loop below uses a missing page or a channel that the
    // page does not have.
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].GetPixelType(), c.type);
    ASSERT_EQ(pages[0].GetChannels(), c.layout.channels);
    const std::vector<double>& expected = c.expected.empty() ? c.values : c.expected;
    for (int i = 0; i < 4 * c.layout.channels; ++i) {
      // Splits the interleaved index into a place and a channel: with 3 channels, i = 7 is pixel
      // 2, so x = 0, y = 1 and channel 1.
      const int pixel = i / c.layout.channels;
      EXPECT_EQ(pages[0].GetValue(pixel % 2, pixel / 2, i % c.layout.channels), expected[static_cast<std::size_t>(i)])
          << "sample " << i;
    }
  }
}

TEST(VyrTiffFile, ReadsLargerPlanarAndConvertedPagesAcrossTilesAndStrips) {
  // 37 x 21 crosses tile and strip borders; the values encode their place.
  CVyrTempDir dir;
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiles" : "strips");
    std::vector<double> values;
    CVyrImage expected;
    // F32 is the type in which signed 16-bit samples are expected to be read.
    expected.Create(37, 21, VYR_PIXEL_F32, 3);
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 37; ++x) {
        for (int c = 0; c < 3; ++c) {
          // x stays below 100 and 100 * y + x reaches only 2036, below the channel step of 4000,
          // so no two samples are equal and a misplaced one shows. The lowest value, -10036, fits
          // in 16 signed bits and is exact in F32.
          const double v = -(100.0 * y + x) - 4000.0 * c;
          values.push_back(v);
          expected.SetValue(x, y, v, c);
        }
      }
    }
    WriteSampleTiff(dir.File("planes.tif"), {16, SAMPLEFORMAT_INT, PHOTOMETRIC_RGB, 3, true, tiled}, 37, 21, values);
    const std::vector<CVyrImage> pages = VyrReadPages(dir.File("planes.tif"), VYR_FORMAT_TIFF);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(VyrSameImage(expected, pages[0]));
  }
}

// Sets one tag of the first directory of a little-endian classic TIFF to a
// single LONG value.
void PatchTag(std::string& bytes, std::uint16_t tag, std::uint32_t value) {
  // The mask undoes the sign extension of a signed char; without it a low byte of 0x80 or more
  // would set the upper bits of the result.
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] & 0xff) | (bytes[at + 1] & 0xff) << 8);
  };
  std::uint32_t ifd = 0;
  // The header keeps the first directory's offset in bytes 4 to 7. It is copied as it lies, so
  // this relies on a little-endian host, as do the writes below.
  std::memcpy(&ifd, bytes.data() + 4, 4);
  const std::uint16_t count = u16(ifd);
  for (std::uint16_t i = 0; i < count; ++i) {
    // A directory is a 2-byte count followed by 12-byte entries; with the directory at 8, entry 2
    // starts at 8 + 2 + 24 = 34.
    const std::size_t entry = ifd + 2 + 12u * i;
    if (u16(entry) == tag) {
      // Type and count are replaced along with the value, since the entry may have been a SHORT,
      // whose reader would take only two of the four bytes. One LONG fits in the entry itself, so
      // nothing else in the file moves.
      const std::uint16_t longType = 4;
      const std::uint32_t one = 1;
      std::memcpy(bytes.data() + entry + 2, &longType, 2);
      std::memcpy(bytes.data() + entry + 4, &one, 4);
      std::memcpy(bytes.data() + entry + 8, &value, 4);
      return;
    }
  }
  FAIL() << "no tag " << tag;
}

TEST(VyrTiffFile, RefusesBadFilesWithTheirName) {
  CVyrTempDir dir;
  CVyrImageFile writer;
  ASSERT_TRUE(writer.Write(dir.File("one.tif"), {VyrMakePattern(8, 8, VYR_PIXEL_U8, 1)}));
  ASSERT_TRUE(writer.Write(dir.File("two.tif"),
                           {VyrMakePattern(8, 8, VYR_PIXEL_U8, 1), VyrMakePattern(8, 8, VYR_PIXEL_U8, 1)}));
  const std::string one = VyrReadBytes(dir.File("one.tif"));
  const std::string two = VyrReadBytes(dir.File("two.tif"));
  std::string huge = one;
  PatchTag(huge, TIFFTAG_IMAGEWIDTH, 100000);
  PatchTag(huge, TIFFTAG_IMAGELENGTH, 100000);
  // With as many rows per strip as the page has rows, the enlarged page still consists of one
  // strip.
  PatchTag(huge, TIFFTAG_ROWSPERSTRIP, 100000);
  std::string lostData = one;
  // An offset of 1 MiB lies far beyond the end of a file whose page holds 64 bytes of pixels,
  // while the directory itself stays readable.
  PatchTag(lostData, TIFFTAG_STRIPOFFSETS, 1u << 20);
  // At 1 bit a sample, a row of 8 pixels takes (8 + 7) / 8 = 1 byte, the first of the image's row.
  WriteRawTiff(dir.File("bits.tif"), {"w", 1, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 0},
               VyrMakePattern(8, 2, VYR_PIXEL_U8, 1));
  // The F64 image only supplies 8 bytes per sample; what they mean as integers is irrelevant, as
  // the page is expected to be refused for its format.
  WriteRawTiff(dir.File("ints.tif"), {"w", 64, SAMPLEFORMAT_INT, PHOTOMETRIC_MINISBLACK, 0},
               VyrMakePattern(2, 2, VYR_PIXEL_F64, 1));
  WriteRawTiff(dir.File("white.tif"), {"w", 32, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISWHITE, 0},
               VyrMakePattern(2, 2, VYR_PIXEL_F32, 1));
  WriteRawTiff(dir.File("cmyk.tif"), {"w", 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_SEPARATED, 0},
               VyrMakePattern(2, 2, VYR_PIXEL_U8, 4));

  struct SCase {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The first four cases damage the file's structure or data; the rest have a readable directory
  // that declares something the reader is expected to turn down, and their messages name the page,
  // counted from 0.
  const SCase cases[] = {
      {"header only", one.substr(0, 8), "truncated or corrupt TIFF"},
      {"cut in half", one.substr(0, one.size() / 2), "truncated or corrupt TIFF"},
      {"second page cut off", two.substr(0, two.size() - 100), "truncated or corrupt TIFF"},
      {"pixels beyond the end", lostData, "truncated or corrupt TIFF"},
      {"absurd size", huge, "page 0 declares 100000 x 100000 pixels of 1 x 8 bits"},
      {"1-bit samples", VyrReadBytes(dir.File("bits.tif")), "page 0: 1-bit unsigned integer samples are not supported"},
      {"64-bit integers", VyrReadBytes(dir.File("ints.tif")),
       "page 0: 64-bit signed integer samples are not supported"},
      {"min-is-white floats", VyrReadBytes(dir.File("white.tif")),
       "page 0: min-is-white gray of float samples is not supported"},
      {"CMYK", VyrReadBytes(dir.File("cmyk.tif")),
       "page 0: CMYK (separated) colour with 4 samples per pixel is not supported (gray or RGB)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    VyrWriteBytes(dir.File("bad.tif"), c.bytes);
    VyrExpectReadError(dir.File("bad.tif"), c.message);
  }
}

TEST(VyrTiffFile, LimitsTheWholeStack) {
  CVyrTempDir dir;
  const CVyrImage page = VyrMakePattern(10, 10, VYR_PIXEL_U16, 1);
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("stack.tif"), {page, page, page}));
  SVyrReadLimits limits;
  limits.maxTotalBytes = 500; // two pages of 200 bytes fit, three do not
  file.SetLimits(limits);
  std::vector<CVyrImage> pages;
  EXPECT_FALSE(file.Read(dir.File("stack.tif"), &pages));
  // Page 2 is the third page: the running total goes 200, 400, 600 and first passes 500 there.
  EXPECT_NE(file.GetError().find("the pages up to page 2 declare 600 bytes, more than the limit of 500"),
            std::string::npos)
      << file.GetError();
  // A page at a time holds one page: the total does not apply.
  int handed = 0;
  EXPECT_TRUE(file.ReadEach(dir.File("stack.tif"), [&](int, CVyrImage&&) { ++handed; })) << file.GetError();
  EXPECT_EQ(handed, 3);
  CVyrImage one;
  EXPECT_TRUE(file.ReadPage(dir.File("stack.tif"), 2, &one)) << file.GetError();
  std::vector<SVyrPageFormat> formats;
  EXPECT_TRUE(file.ReadInfo(dir.File("stack.tif"), &formats)) << file.GetError();
}

TEST(VyrTiffFile, ReadsARangeInStepsAndStopsWhenCancelled) {
  CVyrTempDir dir;
  std::vector<CVyrImage> written;
  for (int p = 0; p < 10; ++p) {
    written.push_back(VyrMakePattern(6, 4, VYR_PIXEL_U16, 1, p));
  }
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("stack.tif"), written));
  // `last` is inclusive and may lie beyond the stack: 2:100:4 stops at 6 because 10 is past page
  // 9. A range that starts after the last page succeeds and hands over nothing.
  const struct {
    int first, last, step;
    std::vector<int> pages;
  } cases[] = {{0, 9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
               {1, 9, 3, {1, 4, 7}},
               {2, 100, 4, {2, 6}},
               {9, 9, 5, {9}},
               {10, 20, 1, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ":" + std::to_string(c.last) + ":" + std::to_string(c.step));
    std::vector<int> pages;
    // The callback gets the page's number in the file, not its position in the range, so it can
    // index `written` directly.
    ASSERT_TRUE(file.ReadRange(dir.File("stack.tif"), c.first, c.last, c.step, [&](int index, CVyrImage&& page) {
      pages.push_back(index);
      EXPECT_TRUE(VyrSameImage(written[static_cast<std::size_t>(index)], page));
    })) << file.GetError();
    EXPECT_EQ(pages, c.pages);
  }
  std::atomic<bool> cancel{false};
  std::vector<int> pages;
  ASSERT_TRUE(file.ReadRange(
      dir.File("stack.tif"), 0, 9, 2,
      [&](int index, CVyrImage&&) {
        pages.push_back(index);
        // The flag is raised while page 4 is being handled, so that page still counts and page 6
        // is not handed over. Cancelling is not an error: ReadRange is expected to return true.
        cancel.store(index == 4);
      },
      &cancel));
  EXPECT_EQ(pages, (std::vector<int>{0, 2, 4}));
  // Unlike a range past the end, a step of 0 or a negative first page makes the call fail.
  EXPECT_FALSE(file.ReadRange(dir.File("stack.tif"), 0, 9, 0, [](int, CVyrImage&&) {}));
  EXPECT_FALSE(file.ReadRange(dir.File("stack.tif"), -1, 9, 1, [](int, CVyrImage&&) {}));
}

} // namespace
