// What reading a lying or truncated file costs: each read runs in a child
// whose address space may grow by 64 MiB only, so a reader that allocates a
// declared gigabyte before it finds the file short fails there.
#include <vyr/VyrImageFile.h>

#include "VyrIoCodecSupport.h"
#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kHeadroom = std::uint64_t{64} << 20;
constexpr std::uint32_t kGiBSide = 32768; // 32768 x 32768 bytes: 1 GiB, the default page limit

std::vector<SVyrTiffTag> GrayPage(std::uint32_t width, std::uint32_t height, std::uint32_t byteCount) {
  return {{256, width}, {257, height}, {258, 8},      {259, 1},        {262, 1},
          {273, 8},     {277, 1},      {278, height}, {279, byteCount}};
}

// A JPEG of `width` x `height` declared pixels whose data ends after its
// headers: the SOF0 of a small real file, patched.
std::string HeaderOnlyJpeg(std::uint16_t width, std::uint16_t height) {
  CVyrImage gray;
  gray.Create(16, 16, VYR_PIXEL_U8, 1);
  std::string bytes = VyrEncodeJpeg(gray);
  const std::size_t sof = bytes.find("\xff\xc0");
  const std::size_t sos = bytes.find("\xff\xda");
  EXPECT_NE(sof, std::string::npos);
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xff);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xff);
  return bytes.substr(0, sos + 14); // the scan header of one component, no data
}

int ReadExpectingError(const std::string& path, const std::string& message) {
  CVyrImageFile file;
  std::vector<CVyrImage> pages;
  if (file.Read(path, &pages)) {
    return 2;
  }
  if (file.GetError().find(message) == std::string::npos) {
    std::fprintf(stderr, "%s\n", file.GetError().c_str());
    return 3;
  }
  return 0;
}

TEST(VyrReadMemory, ALyingFileCostsWhatItHolds) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "an address-space limit cannot work under this tool";
  }
  const std::vector<SVyrTiffTag> page = GrayPage(kGiBSide, kGiBSide, 1u << 30);
  // One 32768² tile for a 16 x 16 page, and the tile cut off.
  const std::vector<SVyrTiffTag> tiled = {{256, 16}, {257, 16},       {258, 8},        {259, 1}, {262, 1},
                                          {277, 1},  {322, kGiBSide}, {323, kGiBSide}, {324, 8}, {325, 1u << 30}};
  struct SCase {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const SCase cases[] = {
      {"TIFF: 5 pages of 1 GiB", VyrCraftTiff({page, page, page, page, page}, std::string(64, '\0')),
       "the pages up to page 4 declare 5368709120 bytes, more than the limit of 4294967296"},
      {"TIFF: a tile of 1 GiB for 16 x 16 pixels", VyrCraftTiff({tiled}, std::string(16, '\0')),
       "truncated or corrupt TIFF"},
      {"TIFF: a page of 1 GiB, 64 bytes of it", VyrCraftTiff({page}, std::string(64, '\0')),
       "truncated or corrupt TIFF"},
      {"PNG: header only", VyrCraftPng(kGiBSide, kGiBSide, 8, 0, ""), "truncated or corrupt PNG"},
      {"PNG: interlaced, header only", VyrCraftPng(kGiBSide, kGiBSide, 8, 0, "", "", 1), "truncated or corrupt PNG"},
      {"JPEG: header only", HeaderOnlyJpeg(16384, 16384), "truncated or corrupt JPEG"},
      // The signature and header of a PNG, then a text chunk that declares
      // 2^31 - 1 bytes and holds 3.
      {"PNG: a text chunk of 2 GiB, 3 bytes of it",
       VyrCraftPng(1, 1, 8, 0, std::string(2, '\0')).substr(0, 33) + std::string("\x7f\xff\xff\xfftEXtabc", 11),
       "truncated or corrupt PNG"},
  };
  CVyrTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("lying.bin");
    VyrWriteBytes(path, c.bytes);
    EXPECT_EQ(VyrRunWithAddressSpaceLimit(kHeadroom, [&] { return ReadExpectingError(path, c.message); }), 0);
  }
}

// A 2048 x 2048 gray PNG after 40 compressed text chunks of 4 MiB of text
// each: 160 MiB of text in a file of 170 KB.
std::string TextBombPng() {
  const std::string text(std::size_t{4} << 20, 'a');
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 9);
  packed.resize(size);
  std::string chunks;
  for (int i = 0; i < 40; ++i) {
    chunks += VyrPngChunk("zTXt", std::string("key\0\0", 5) + packed);
  }
  std::string rows;
  for (int y = 0; y < 2048; ++y) {
    rows += std::string(2049, '\0'); // filter byte, then the row
  }
  return VyrCraftPng(2048, 2048, 8, 0, rows, chunks);
}

TEST(VyrReadMemory, ChunksNotReadCostNothing) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "an address-space limit cannot work under this tool";
  }
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("text.png"), TextBombPng());
  const int code = VyrRunWithAddressSpaceLimit(kHeadroom, [&] {
    CVyrImageFile file;
    std::vector<CVyrImage> pages;
    if (!file.Read(dir.File("text.png"), &pages)) {
      std::fprintf(stderr, "%s\n", file.GetError().c_str());
      return 2;
    }
    return pages.size() == 1 && pages[0].GetWidth() == 2048 && pages[0].GetValue(2047, 2047) == 0 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
}

// 1000 frames of one pixel each on a 1024 x 1024 screen, frame i at (i, i):
// 1 GiB of pages in a file of 20 KB.
TEST(VyrReadMemory, GifFramesAreComposedOneByOne) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "an address-space limit cannot work under this tool";
  }
  std::vector<SVyrGifFrame> frames;
  for (int i = 0; i < 1000; ++i) {
    frames.push_back({i, i, 1, 1, {1}, -1, DISPOSAL_UNSPECIFIED});
  }
  CVyrTempDir dir;
  const std::string path = dir.File("frames.gif");
  VyrWriteGif(path, 1024, 1024, {0, 0, 0, 255, 255, 255}, frames);
  const int code = VyrRunWithAddressSpaceLimit(kHeadroom, [&] {
    CVyrImageFile file;
    CVyrImage page;
    if (!file.ReadPage(path, 999, &page)) {
      std::fprintf(stderr, "%s\n", file.GetError().c_str());
      return 2;
    }
    // Every frame so far is on the last page.
    if (page.GetChannels() != 1 || page.GetValue(0, 0) != 255 || page.GetValue(999, 999) != 255 ||
        page.GetValue(1000, 1000) != 0) {
      return 3;
    }
    int seen = 0;
    const bool read = file.ReadEach(path, [&](int index, CVyrImage&& each) {
      seen += index == seen && each.GetValue(index, index) == 255 && each.GetValue(index + 1, index + 1) == 0;
    });
    return read && seen == 1000 ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
}

TEST(VyrReadMemory, InfoDecodesNoPixel) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "an address-space limit cannot work under this tool";
  }
  // Four pages of 1 GiB: within the limits, and only their headers present.
  const std::vector<SVyrTiffTag> page = GrayPage(kGiBSide, kGiBSide, 1u << 30);
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("stack.tif"), VyrCraftTiff({page, page, page, page}, std::string(64, '\0')));
  VyrWriteBytes(dir.File("header.png"), VyrCraftPng(kGiBSide, kGiBSide, 8, 0, ""));
  for (const char* name : {"stack.tif", "header.png"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const int code = VyrRunWithAddressSpaceLimit(kHeadroom, [&] {
      CVyrImageFile file;
      std::vector<SVyrPageFormat> formats;
      if (!file.ReadInfo(path, &formats)) {
        std::fprintf(stderr, "%s\n", file.GetError().c_str());
        return 2;
      }
      for (const SVyrPageFormat& f : formats) {
        if (f.width != static_cast<int>(kGiBSide) || f.height != static_cast<int>(kGiBSide) || f.type != VYR_PIXEL_U8 ||
            f.channels != 1) {
          return 3;
        }
      }
      return static_cast<int>(formats.size());
    });
    EXPECT_EQ(code, name[0] == 's' ? 4 : 1);
  }
}

} // namespace
