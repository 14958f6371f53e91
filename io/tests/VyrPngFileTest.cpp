/*
 * Checks PNG reading and writing through CVyrImageFile, with each test working in a scratch folder
 * of its own. One test writes images and reads them back; the others build PNG bytes by hand, so
 * that they can use layouts and damage of their own choosing, store them in the folder and compare
 * the decoded samples or the error text. An ASSERT on the page count comes before a page is
 * indexed, because it ends the test where an EXPECT would go on.
 */
#include <vyr/VyrImageFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Two sample types times four channel counts give eight round trips, all through the same path, so
// each write after the first replaces an existing file. The upper-case extension must still select
// PNG.
TEST(VyrPngFile, WritesAndReadsEveryLayout) {
  CVyrTempDir dir;
  for (EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_U16}) {
    for (int channels = 1; channels <= 4; ++channels) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", " << channels << " channels");
      const CVyrImage image = VyrMakePattern(5, 3, type, channels);
      const std::string path = dir.File("image.PNG");
      CVyrImageFile file;
      ASSERT_TRUE(file.Write(path, {image})) << file.GetError();
      const std::vector<CVyrImage> pages = VyrReadPages(path, VYR_FORMAT_PNG);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_TRUE(VyrSameImage(image, pages[0]));
    }
  }
}

TEST(VyrPngFile, ReadsSixteenBitSamplesStoredBigEndian) {
  CVyrTempDir dir;
  const std::string path = dir.File("big-endian.png");
  // The explicit length 5 keeps the leading zero, which would otherwise end the literal. That zero
  // is the row's filter byte; the two samples follow, high byte first.
  VyrWriteBytes(path, VyrCraftPng(2, 1, 16, 0, std::string("\0\x01\x02\xab\xcd", 5)));
  const std::vector<CVyrImage> pages = VyrReadPages(path, VYR_FORMAT_PNG);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].GetPixelType(), VYR_PIXEL_U16);
  // Bytes 01 02 make 0x0102, which is 258; a reader that left them in little-endian order would
  // give 0x0201, which is 513.
  EXPECT_EQ(pages[0].GetValue(0, 0), 0x0102);
  EXPECT_EQ(pages[0].GetValue(1, 0), 0xabcd);
}

TEST(VyrPngFile, ExpandsPaletteLowBitGrayAndTransparency) {
  CVyrTempDir dir;
  // Palette: indices 1, 0 of two colours, the second one half transparent.
  const std::string palette = VyrPngChunk("PLTE", "\x0a\x14\x1e\x28\x32\x3c") + VyrPngChunk("tRNS", "\xff\x80");
  // After the filter byte come indices 1 and 0, so the pixels appear in reverse palette order: x 0
  // takes the second entry, 28 32 3c with alpha 80, which is 40, 50, 60, 128.
  VyrWriteBytes(dir.File("palette.png"), VyrCraftPng(2, 1, 8, 3, std::string("\0\x01\x00", 3), palette));
  const std::vector<CVyrImage> rgba = VyrReadPages(dir.File("palette.png"), VYR_FORMAT_PNG);
  ASSERT_EQ(rgba.size(), 1u);
  ASSERT_EQ(rgba[0].GetChannels(), 4);
  const double expected[2][4] = {{40, 50, 60, 128}, {10, 20, 30, 255}};
  for (int x = 0; x < 2; ++x) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(rgba[0].GetValue(x, 0, c), expected[x][c]) << "x " << x << " channel " << c;
    }
  }
  // 1-bit gray 1, 0, 1, 1 becomes 8-bit 255, 0, 255, 255.
  VyrWriteBytes(dir.File("bits.png"), VyrCraftPng(4, 1, 1, 0, std::string("\0\xb0", 2)));
  // 0xb0 is 1011 0000 in binary: the first pixel sits in the highest bit, and the low four bits
  // only pad the row to a whole byte.
  const std::vector<CVyrImage> gray = VyrReadPages(dir.File("bits.png"), VYR_FORMAT_PNG);
  ASSERT_EQ(gray.size(), 1u);
  EXPECT_EQ(gray[0].GetPixelType(), VYR_PIXEL_U8);
  EXPECT_EQ(gray[0].GetChannels(), 1);
  const double bits[] = {255, 0, 255, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(gray[0].GetValue(x, 0), bits[x]) << "x " << x;
  }
}

TEST(VyrPngFile, ReadsAGrayPaletteAsOneGrayChannelAndAnyOtherAsRgb) {
  CVyrTempDir dir;
  // Three entries of equal red, green and blue: 0, 128 and 255. The length 9 is needed because the
  // data starts with zero bytes.
  const std::string grays = VyrPngChunk("PLTE", std::string("\x00\x00\x00\x80\x80\x80\xff\xff\xff", 9));
  struct SCase {
    const char* name;
    std::string bytes;
    int channels;
    std::vector<double> expected; // x = 0..3, channel by channel
  };
  // The packed byte 0x85 is 10 00 01 01, the indices 2, 0, 1, 1. In the last case tRNS has alphas
  // for entries 0 and 1 only (16 and 32), so index 2 and the index past the table come out opaque,
  // 255.
  const SCase cases[] = {
      // Indices 2, 0, 1, 3 (past the table: black, as libpng expands it).
      {"8-bit indices", VyrCraftPng(4, 1, 8, 3, std::string("\0\x02\x00\x01\x03", 5), grays), 1, {255, 0, 128, 0}},
      // 2-bit indices 2, 0, 1, 1 packed into one byte.
      {"2-bit indices", VyrCraftPng(4, 1, 2, 3, std::string("\0\x85", 2), grays), 1, {255, 0, 128, 128}},
      // Red equal to green is not enough: blue differs.
      {"one colour entry",
       VyrCraftPng(4, 1, 8, 3, std::string("\0\x02\x00\x01\x03", 5),
                   VyrPngChunk("PLTE", std::string("\x00\x00\x00\x80\x80\x81\xff\xff\xff", 9))),
       3,
       {255, 255, 255, 0, 0, 0, 128, 128, 129, 0, 0, 0}},
      {"with transparency",
       VyrCraftPng(4, 1, 8, 3, std::string("\0\x02\x00\x01\x03", 5), grays + VyrPngChunk("tRNS", "\x10\x20")),
       2,
       {255, 255, 0, 16, 128, 32, 0, 255}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    VyrWriteBytes(dir.File("gray.png"), c.bytes);
    const std::vector<CVyrImage> pages = VyrReadPages(dir.File("gray.png"), VYR_FORMAT_PNG);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].GetPixelType(), VYR_PIXEL_U8);
    ASSERT_EQ(pages[0].GetChannels(), c.channels);
    for (int i = 0; i < 4 * c.channels; ++i) {
      // Samples are listed pixel by pixel: with 3 channels, i = 7 is pixel 7 / 3 = 2, channel 7 %
      // 3 = 1, expected 128.
      EXPECT_EQ(pages[0].GetValue(i / c.channels, 0, i % c.channels), c.expected[static_cast<std::size_t>(i)])
          << "sample " << i;
    }
  }
}

TEST(VyrPngFile, ReadsInterlacedImagesPassByPass) {
  // A 10 x 9 gray image of 10 y + x, stored in the seven passes of Adam7.
  const int starts[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  // Each entry of the table above is first x, first y, x step, y step. The passes are appended in
  // order, as the decoder expects them.
  std::string rows;
  for (const auto& pass : starts) {
    for (int y = pass[1]; y < 9; y += pass[3]) {
      if (pass[0] >= 10) {
        break;
      }
      // Each row of each pass has its own filter byte, so the 90 pixels take 109 bytes: 19 rows
      // are spread over the seven passes.
      rows += '\0';
      for (int x = pass[0]; x < 10; x += pass[2]) {
        // The largest value is 10 * 8 + 9 = 89, which fits even a signed char.
        rows += static_cast<char>(10 * y + x);
      }
    }
  }
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("interlaced.png"), VyrCraftPng(10, 9, 8, 0, rows, "", 1));
  const std::vector<CVyrImage> pages = VyrReadPages(dir.File("interlaced.png"), VYR_FORMAT_PNG);
  ASSERT_EQ(pages.size(), 1u);
  CVyrImage expected;
  expected.Create(10, 9, VYR_PIXEL_U8, 1);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 10; ++x) {
      expected.SetValue(x, y, 10 * y + x);
    }
  }
  EXPECT_TRUE(VyrSameImage(expected, pages[0]));
  // The last pass stores rows of 1 + 10 bytes, so dropping 12 removes the whole row y = 7 and the
  // last pixel of y = 5.
  VyrWriteBytes(dir.File("cut.png"), VyrCraftPng(10, 9, 8, 0, rows.substr(0, rows.size() - 12), "", 1));
  VyrExpectReadError(dir.File("cut.png"), "truncated or corrupt PNG");
}

// The content is a std::string because PNG data holds zero bytes, at which a C string would end.
struct SBadFile {
  const char* name;
  std::string bytes;
  const char* message;
};

TEST(VyrPngFile, RefusesBadFilesWithTheirName) {
  // Two rows of one filter byte and four pixels: 10 bytes.
  const std::string valid = VyrCraftPng(4, 2, 8, 0, std::string(10, '\0'));
  std::string flipped = valid;
  flipped[flipped.size() - 20] ^= 0x5a; // inside IDAT: its checksum fails
  // The closing IEND chunk is 12 bytes long, so cutting 12 drops just that, and cutting 16 also
  // takes the checksum of the IDAT before it. The 60000 x 60000 case keeps each side under the
  // limit, but at 8 bytes per pixel it needs 28800000000 bytes, so only the byte limit can refuse
  // it.
  const std::vector<SBadFile> cases = {
      {"empty", "", "empty file"},
      {"text", "P2 4 2 255\n", "unsupported format"},
      {"signature only", valid.substr(0, 8), "truncated or corrupt PNG: unexpected end of file"},
      {"cut in the data", valid.substr(0, valid.size() - 16), "truncated or corrupt PNG"},
      {"no end chunk", valid.substr(0, valid.size() - 12), "truncated or corrupt PNG"},
      {"damaged data", flipped, "truncated or corrupt PNG"},
      // Declared sizes: refused from the header, before any pixel is allocated.
      {"too wide", VyrCraftPng(2000000, 1, 8, 0, ""), "more than the limit of 1000000 pixels per side"},
      {"too many bytes", VyrCraftPng(60000, 60000, 16, 6, ""), "more than the limit of 1073741824 bytes per page"},
  };
  CVyrTempDir dir;
  for (const SBadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    VyrWriteBytes(dir.File("bad.png"), bad.bytes);
    VyrExpectReadError(dir.File("bad.png"), bad.message);
  }
  VyrExpectReadError(dir.File("missing.png"), "cannot open (No such file or directory)");
  VyrExpectReadError(dir.GetPath(), "is a folder, not an image file");
}

TEST(VyrPngFile, RefusesWhatPngCannotHoldAndWritesNothing) {
  CVyrTempDir dir;
  // A page that PNG can hold, so that the cases using it can fail only for the page count or the
  // extension.
  const CVyrImage gray = VyrMakePattern(3, 3, VYR_PIXEL_U8, 1);
  struct SCase {
    const char* name;
    std::vector<CVyrImage> pages;
    const char* file;
    const char* message;
  };
  const SCase cases[] = {
      {"float samples", {VyrMakePattern(3, 3, VYR_PIXEL_F32, 1)}, "f.png", "8- or 16-bit integer samples only"},
      {"two pages", {gray, gray}, "two.png", "PNG holds one page, not 2"},
      {"unknown extension", {gray}, "image.bmp", "unknown image file extension"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVyrImageFile file;
    EXPECT_FALSE(file.Write(dir.File(c.file), c.pages));
    EXPECT_NE(file.GetError().find(c.message), std::string::npos) << file.GetError();
    // The listing includes hidden entries, so a leftover temporary file fails this as well as a
    // partial target. The cases share the folder, which must therefore stay empty throughout.
    EXPECT_TRUE(dir.List().empty());
  }
}

} // namespace
