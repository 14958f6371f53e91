/*
 * Tests reading of JPEG and GIF files through CVyrImageFile, with inputs made by the codec helpers
 * in a temporary folder. Good JPEG files are compared with libjpeg's own decoding, and GIF pages
 * with screens worked out by hand as palette indices. Bad or oversized files must give an error
 * naming the path and leave the caller's pages alone. Reading a single page and reading page by
 * page must agree with reading the whole file, for GIF and TIFF alike.
 */
#include <vyr/VyrImageFile.h>

#include "VyrIoCodecSupport.h"
#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The size 23 x 17 is no multiple of the 8 x 8 block in either direction, so the partly filled
// blocks at the right and bottom edges are covered too.
TEST(VyrJpegFile, ReadsGrayAndRgbAsLibjpegDecodesThem) {
  CVyrTempDir dir;
  for (const int channels : {1, 3}) {
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(::testing::Message() << channels << " channels" << (progressive ? ", progressive" : ""));
      const std::string bytes = VyrEncodeJpeg(VyrMakePattern(23, 17, VYR_PIXEL_U8, channels), progressive);
      VyrWriteBytes(dir.File("photo.jpg"), bytes);
      const std::vector<CVyrImage> pages = VyrReadPages(dir.File("photo.jpg"), VYR_FORMAT_JPEG);
      ASSERT_EQ(pages.size(), 1u);
      // JPEG is lossy, so the reference is libjpeg's decoding of the same bytes and not the
      // pattern that was encoded.
      EXPECT_TRUE(VyrSameImage(VyrDecodeJpeg(bytes), pages[0]));
      CVyrImageFile file;
      std::vector<SVyrPageFormat> formats;
      // The page description has to match the encoded image: its size and its 1 or 3 channels.
      ASSERT_TRUE(file.ReadInfo(dir.File("photo.jpg"), &formats)) << file.GetError();
      ASSERT_EQ(formats.size(), 1u);
      EXPECT_EQ(formats[0].width, 23);
      EXPECT_EQ(formats[0].height, 17);
      EXPECT_EQ(formats[0].channels, channels);
    }
  }
}

// Each case pairs file bytes with a page limit and a part of the expected message. The limit of 1
// << 30 is far above these small images, so those cases have to fail for a reason other than page
// size.
TEST(VyrJpegFile, RefusesCmykTruncatedAndOversizedFiles) {
  CVyrTempDir dir;
  const std::string rgb = VyrEncodeJpeg(VyrMakePattern(64, 64, VYR_PIXEL_U8, 3));
  std::string damaged = rgb;
  damaged[damaged.size() / 2] = '\xff'; // a marker where data should be
  // FF D9 is JPEG's end-of-image marker, so the coded data stops halfway although the file keeps
  // its full length.
  damaged[damaged.size() / 2 + 1] = '\xd9';
  struct SCase {
    const char* name;
    std::string bytes;
    std::uint64_t maxPageBytes;
    const char* message;
  };
  // The RGB page takes 64 * 64 * 3 = 12288 bytes, one more than its limit of 12287. The
  // progressive gray page takes 4096 bytes and just fits its limit, but two bytes per sample make
  // 8192 while decoding, so it is the working memory that is refused.
  const SCase cases[] = {
      {"CMYK", VyrEncodeJpeg(VyrMakePattern(8, 8, VYR_PIXEL_U8, 4)), 1u << 30, "CMYK JPEG files are not supported"},
      {"cut in half", rgb.substr(0, rgb.size() / 2), 1u << 30, "truncated or corrupt JPEG"},
      {"header only", rgb.substr(0, 200), 1u << 30, "truncated or corrupt JPEG"},
      {"damaged", damaged, 1u << 30, "truncated or corrupt JPEG"},
      {"page too large", rgb, 64 * 64 * 3 - 1, "more than the limit of 12287 bytes per page"},
      // A progressive file holds two bytes per sample while it is decoded.
      {"progressive coefficients", VyrEncodeJpeg(VyrMakePattern(64, 64, VYR_PIXEL_U8, 1), true), 64 * 64,
       "needs more memory to decode than the limit of 4096 bytes per page"},
      // 64 scans, each decoding every block: refused once they reach 32
      // passes, before the 33rd is decoded.
      {"a scan per coefficient", VyrEncodeJpeg(VyrMakePattern(64, 64, VYR_PIXEL_U8, 1), true, true), 1u << 30,
       "progressive JPEG of too many scans: the first 33 decode its blocks more than 32 times over"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    VyrWriteBytes(dir.File("bad.jpg"), c.bytes);
    CVyrImageFile file;
    SVyrReadLimits limits;
    limits.maxPageBytes = c.maxPageBytes;
    file.SetLimits(limits);
    // The two empty pages show whether a refused read touches the caller's vector.
    std::vector<CVyrImage> pages(2);
    EXPECT_FALSE(file.Read(dir.File("bad.jpg"), &pages));
    EXPECT_EQ(pages.size(), 2u);
    // The message has to begin with the path; the next check finds the reason anywhere after it.
    EXPECT_EQ(file.GetError().rfind(dir.File("bad.jpg") + ": ", 0), 0u) << file.GetError();
    EXPECT_NE(file.GetError().find(c.message), std::string::npos) << file.GetError();
  }
}

// Colours 0 black, 1 red, 2 green, 3 blue, 4 white.
const std::vector<std::uint8_t> kPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

TEST(VyrGifFile, ReadsEveryFrameAsComposedOnTheScreen) {
  CVyrTempDir dir;
  const std::vector<SVyrGifFrame> frames = {
      {0, 0, 4, 3, {1, 2, 3, 4, 4, 3, 2, 1, 1, 1, 2, 2}, -1, DISPOSAL_UNSPECIFIED},
      // Index 0 transparent; the rectangle goes back to the background after.
      {1, 1, 2, 2, {0, 4, 3, 0}, 0, DISPOSE_BACKGROUND},
      {0, 0, 1, 1, {3}, -1, DISPOSE_DO_NOT},
  };
  // The second frame covers columns 1 and 2 of rows 1 and 2. Its two pixels of index 0 let the old
  // 3 and 2 show, so row 1 becomes 4, 3, 4, 1. Its disposal then clears the whole rectangle,
  // including the pixels it did not paint, before the third frame sets the top left corner to 3.
  VyrWriteGif(dir.File("anim.gif"), 4, 3, kPalette, frames);
  const std::vector<CVyrImage> pages = VyrReadPages(dir.File("anim.gif"), VYR_FORMAT_GIF);
  ASSERT_EQ(pages.size(), 3u);
  // RGBA, since a frame has a transparent colour; each row of a page as
  // palette indices, -1 for transparent black.
  const int expected[3][3][4] = {
      {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 1, 2, 2}},
      {{1, 2, 3, 4}, {4, 3, 4, 1}, {1, 3, 2, 2}},
      {{3, 2, 3, 4}, {4, -1, -1, 1}, {1, -1, -1, 2}},
  };
  for (int p = 0; p < 3; ++p) {
    const CVyrImage& page = pages[static_cast<std::size_t>(p)];
    ASSERT_EQ(page.GetChannels(), 4);
    ASSERT_EQ(page.GetPixelType(), VYR_PIXEL_U8);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        const int index = expected[p][y][x];
        for (int c = 0; c < 3; ++c) {
          // Transparent pixels have to be black as well as having alpha 0, so the colour under
          // them is checked too. Index 3 with c = 2 reads palette entry 11, the 255 of blue.
          const double colour = index < 0 ? 0 : kPalette[static_cast<std::size_t>(3 * index + c)];
          EXPECT_EQ(page.GetValue(x, y, c), colour) << "page " << p << " (" << x << ", " << y << ") " << c;
        }
        EXPECT_EQ(page.GetValue(x, y, 3), index < 0 ? 0 : 255) << "page " << p << " (" << x << ", " << y << ")";
      }
    }
  }
}

// Each page of a 2 x 1 screen as palette indices, -1 for transparent black.
using TGifPages = std::vector<std::vector<int>>;

::testing::AssertionResult SameRgbPages(const std::vector<CVyrImage>& pages, const TGifPages& expected, int channels) {
  // The page count is compared first because `expected` is indexed by page below.
  if (pages.size() != expected.size()) {
    return ::testing::AssertionFailure() << pages.size() << " pages";
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (pages[p].GetChannels() != channels) {
      return ::testing::AssertionFailure() << "page " << p << " has " << pages[p].GetChannels() << " channels";
    }
    for (int x = 0; x < 2; ++x) {
      const int index = expected[p][static_cast<std::size_t>(x)];
      for (int c = 0; c < channels; ++c) {
        const double want =
            c == 3 ? (index < 0 ? 0 : 255) : (index < 0 ? 0 : kPalette[static_cast<std::size_t>(3 * index + c)]);
        if (pages[p].GetValue(x, 0, c) != want) {
          return ::testing::AssertionFailure() << "page " << p << " x " << x << " channel " << c << ": "
                                               << pages[p].GetValue(x, 0, c) << ", expected " << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The channel count belongs to the whole file: one see-through pixel on one page gives every page
// alpha, while a transparent index that never uncovers the screen gives none. In the fourth case
// the first frame is cleared, the second leaves x = 0 transparent and puts 4 at x = 1, and going
// back restores the cleared screen. Painting 3 at x = 0 then gives 3, -1.
TEST(VyrGifFile, ComposesDisposalsAndGivesAlphaOnlyWhereTheScreenShowsThrough) {
  struct SCase {
    const char* name;
    std::vector<SVyrGifFrame> frames;
    int channels;
    TGifPages pages;
  };
  const SCase cases[] = {
      {"disposed to previous: the screen before the frame comes back",
       {{0, 0, 2, 1, {1, 2}, -1, DISPOSAL_UNSPECIFIED},
        {0, 0, 1, 1, {3}, -1, DISPOSE_PREVIOUS},
        {1, 0, 1, 1, {4}, -1, DISPOSE_DO_NOT}},
       3,
       {{1, 2}, {3, 2}, {1, 4}}},
      {"a transparent colour over an opaque screen",
       {{0, 0, 2, 1, {1, 2}, -1, DISPOSAL_UNSPECIFIED}, {0, 0, 2, 1, {0, 3}, 0, DISPOSAL_UNSPECIFIED}},
       3,
       {{1, 2}, {1, 3}}},
      {"cleared to the background and painted over before the next page",
       {{0, 0, 2, 1, {1, 2}, 0, DISPOSE_BACKGROUND}, {0, 0, 2, 1, {3, 4}, -1, DISPOSAL_UNSPECIFIED}},
       3,
       {{1, 2}, {3, 4}}},
      {"a transparent pixel disposed to previous, over a cleared one",
       {{0, 0, 2, 1, {1, 2}, -1, DISPOSE_BACKGROUND},
        {0, 0, 2, 1, {0, 4}, 0, DISPOSE_PREVIOUS},
        {0, 0, 1, 1, {3}, -1, DISPOSAL_UNSPECIFIED}},
       4,
       {{1, 2}, {-1, 4}, {3, -1}}},
      {"transparent where the first frame does not paint",
       {{1, 0, 1, 1, {2}, 0, DISPOSAL_UNSPECIFIED}, {0, 0, 1, 1, {1}, -1, DISPOSAL_UNSPECIFIED}},
       4,
       {{-1, 2}, {1, 2}}},
  };
  CVyrTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    VyrWriteGif(dir.File("anim.gif"), 2, 1, kPalette, c.frames);
    EXPECT_TRUE(SameRgbPages(VyrReadPages(dir.File("anim.gif"), VYR_FORMAT_GIF), c.pages, c.channels));
    CVyrImageFile file;
    std::vector<SVyrPageFormat> formats;
    ASSERT_TRUE(file.ReadInfo(dir.File("anim.gif"), &formats)) << file.GetError();
    ASSERT_EQ(formats.size(), c.pages.size());
    // In the fourth case the first page is fully opaque and still has four channels, so the
    // description cannot be settled from the first frame alone.
    EXPECT_EQ(formats[0].channels, c.channels);
  }
}

TEST(VyrGifFile, PutsTheRowsOfAnInterlacedFrameInPlace) {
  // Eleven rows, one per pass length: row y holds index y, a gray of 10 y.
  std::vector<std::uint8_t> grays;
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < 11; ++y) {
    // Inserting the value three times makes equal r, g and b, which is why one channel is expected
    // back. The largest, 100, fits a byte.
    grays.insert(grays.end(), 3, static_cast<std::uint8_t>(10 * y));
    indices.push_back(static_cast<std::uint8_t>(y));
  }
  CVyrTempDir dir;
  VyrWriteGif(dir.File("interlaced.gif"), 1, 11, grays, {{0, 0, 1, 11, indices, -1, DISPOSAL_UNSPECIFIED}}, true);
  const std::vector<CVyrImage> pages = VyrReadPages(dir.File("interlaced.gif"), VYR_FORMAT_GIF);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].GetChannels(), 1);
  for (int y = 0; y < 11; ++y) {
    // The file holds the rows in the order 0, 8, 4, 2 and so on. Read without undoing that, row 1
    // would show 80 instead of 10.
    EXPECT_EQ(pages[0].GetValue(0, y), 10 * y) << "row " << y;
  }
}

// Page 2 of the GIF depends on both frames before it: the second is disposed to previous, so the
// screen returns to 1, 2 before the last frame paints 4. A page read alone therefore has to match
// the one composed in sequence. The TIFF pages differ by their seed, so a mixed-up page is
// noticed.
TEST(VyrImageFile, ReadsOnePageOrEachInTurn) {
  CVyrTempDir dir;
  VyrWriteGif(dir.File("anim.gif"), 2, 1, kPalette,
              {{0, 0, 2, 1, {1, 2}, -1, DISPOSAL_UNSPECIFIED},
               {0, 0, 1, 1, {3}, -1, DISPOSE_PREVIOUS},
               {1, 0, 1, 1, {4}, -1, DISPOSAL_UNSPECIFIED}});
  CVyrImageFile writer;
  ASSERT_TRUE(writer.Write(dir.File("stack.tif"),
                           {VyrMakePattern(3, 2, VYR_PIXEL_U16, 1, 0), VyrMakePattern(3, 2, VYR_PIXEL_U16, 1, 1),
                            VyrMakePattern(3, 2, VYR_PIXEL_U16, 1, 2)}));
  for (const char* name : {"anim.gif", "stack.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    const std::vector<CVyrImage> all = VyrReadPages(path);
    ASSERT_EQ(all.size(), 3u);
    CVyrImageFile file;
    for (int p = 0; p < 3; ++p) {
      CVyrImage page;
      ASSERT_TRUE(file.ReadPage(path, p, &page)) << file.GetError();
      EXPECT_TRUE(VyrSameImage(all[static_cast<std::size_t>(p)], page)) << "page " << p;
      // The count covers the whole file even though one page was asked for.
      EXPECT_EQ(file.GetPageCount(), 3);
    }
    std::vector<int> order;
    ASSERT_TRUE(file.ReadEach(path, [&](int index, CVyrImage&& page) {
      // The index passed to the callback selects the page to compare, and the list of indices
      // afterwards shows that each page came once and in order.
      EXPECT_TRUE(VyrSameImage(all[static_cast<std::size_t>(index)], page)) << "page " << index;
      order.push_back(index);
    }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    CVyrImage kept;
    kept.Create(1, 1, VYR_PIXEL_U8);
    // Pages count from 0, so 3 is the first index past the end. The file's page count is still
    // known after this failure, and the 1 x 1 image has to stay as it was.
    EXPECT_FALSE(file.ReadPage(path, 3, &kept));
    EXPECT_EQ(file.GetError(), path + ": has 3 pages, no page 3");
    EXPECT_EQ(file.GetPageCount(), 3);
    EXPECT_EQ(kept.GetWidth(), 1);
  }
}

TEST(VyrGifFile, ReadsGrayTablesAsGrayAndRefusesBadFiles) {
  CVyrTempDir dir;
  const std::vector<std::uint8_t> grays = {0, 0, 0, 90, 90, 90, 255, 255, 255};
  // The indices 2, 0, 1 are not in the order of the table, so the result shows gray levels looked
  // up in it and not the indices themselves.
  VyrWriteGif(dir.File("gray.gif"), 3, 1, grays, {{0, 0, 3, 1, {2, 0, 1}, -1, DISPOSAL_UNSPECIFIED}});
  const std::vector<CVyrImage> gray = VyrReadPages(dir.File("gray.gif"), VYR_FORMAT_GIF);
  ASSERT_EQ(gray.size(), 1u);
  ASSERT_EQ(gray[0].GetChannels(), 1);
  EXPECT_EQ(gray[0].GetValue(0, 0), 255);
  EXPECT_EQ(gray[0].GetValue(1, 0), 0);
  EXPECT_EQ(gray[0].GetValue(2, 0), 90);

  const SVyrGifFrame frame = {0, 0, 8, 8, std::vector<std::uint8_t>(64, 1), -1, DISPOSAL_UNSPECIFIED};
  VyrWriteGif(dir.File("three.gif"), 8, 8, kPalette, {frame, frame, frame});
  const std::string three = VyrReadBytes(dir.File("three.gif"));
  // The missing 12 bytes all belong to the last frame and the file's end. The first two frames are
  // whole, yet the read has to fail.
  VyrWriteBytes(dir.File("cut.gif"), three.substr(0, three.size() - 12));
  VyrExpectReadError(dir.File("cut.gif"), "truncated or corrupt GIF");
  // Thirteen bytes are the signature and the screen descriptor, with neither colour table nor
  // frames.
  VyrWriteBytes(dir.File("header.gif"), three.substr(0, 13));
  VyrExpectReadError(dir.File("header.gif"), "truncated or corrupt GIF");
  // Three RGB pages of 192 bytes and 256 for each page's object: more than
  // 1000 bytes.
  CVyrImageFile file;
  SVyrReadLimits limits;
  // Each page counts 192 + 256 = 448 bytes. Two make 896 and fit, the third brings 1344, and it is
  // called frame 2 because frames count from 0.
  limits.maxTotalBytes = 1000;
  file.SetLimits(limits);
  std::vector<CVyrImage> pages;
  EXPECT_FALSE(file.Read(dir.File("three.gif"), &pages));
  EXPECT_NE(file.GetError().find("the frames up to frame 2 declare 1344 bytes, more than the limit of 1000"),
            std::string::npos)
      << file.GetError();
}

} // namespace
