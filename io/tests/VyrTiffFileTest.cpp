#include <vyr/VyrImageFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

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
  const char* mode;
  std::uint16_t bits;
  std::uint16_t sampleFormat;
  std::uint16_t photometric;
  std::uint32_t tile; // 0: strips
};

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
  const std::size_t pixelBytes = static_cast<std::size_t>(image.GetChannels()) * layout.bits / 8;
  const auto* data = static_cast<const std::uint8_t*>(image.GetData());
  if (layout.tile == 0) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t{2});
    // Samples below 8 bits are packed: the row holds the first bytes of the image's row.
    const std::size_t rowBytes = (width * static_cast<std::size_t>(image.GetChannels()) * layout.bits + 7) / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* first = data + y * static_cast<std::size_t>(image.GetStride());
      std::vector<std::uint8_t> row(first, first + rowBytes);
      ASSERT_GE(TIFFWriteScanline(tif, row.data(), y, 0), 0);
    }
  } else {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tile);
    std::vector<std::uint8_t> tile(layout.tile * layout.tile * pixelBytes);
    for (std::uint32_t ty = 0; ty < height; ty += layout.tile) {
      for (std::uint32_t tx = 0; tx < width; tx += layout.tile) {
        std::fill(tile.begin(), tile.end(), std::uint8_t{0});
        for (std::uint32_t r = 0; r < layout.tile && ty + r < height; ++r) {
          const std::size_t count = std::min(layout.tile, width - tx) * pixelBytes;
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
    const CVyrImage image = VyrMakePattern(37, 21, c.type, c.channels);
    WriteRawTiff(dir.File("raw.tif"), c.layout, image);
    ExpectSamePages({image}, VyrReadPages(dir.File("raw.tif"), VYR_FORMAT_TIFF));
  }
}

// Sets one tag of the first directory of a little-endian classic TIFF to a
// single LONG value.
void PatchTag(std::string& bytes, std::uint16_t tag, std::uint32_t value) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] & 0xff) | (bytes[at + 1] & 0xff) << 8);
  };
  std::uint32_t ifd = 0;
  std::memcpy(&ifd, bytes.data() + 4, 4);
  const std::uint16_t count = u16(ifd);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12u * i;
    if (u16(entry) == tag) {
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
  PatchTag(huge, TIFFTAG_ROWSPERSTRIP, 100000);
  std::string lostData = one;
  PatchTag(lostData, TIFFTAG_STRIPOFFSETS, 1u << 20);
  WriteRawTiff(dir.File("bits.tif"), {"w", 1, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 0},
               VyrMakePattern(8, 2, VYR_PIXEL_U8, 1));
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
  EXPECT_NE(file.GetError().find("the pages up to page 2 declare 600 bytes, more than the limit of 500"),
            std::string::npos)
      << file.GetError();
}

} // namespace
