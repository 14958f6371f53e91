// The viewer's picture of a page: the same pixels as the overlay of no path
// that Cairo writes, whatever the page's type, channels and scale.
#include "VyrCairoOutput.h"
#include "VyrMemorySink.h"
#include "VyrOverlay.h"
#include "VyrTempDir.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the viewer's page writer against the Cairo overlay writer. Synthetic pages go through
// both into memory sinks, are decoded from temporary files and compared sample by sample, so the
// Cairo output serves as the reference. A second test gives the page writer a sink that runs out
// of room and checks the error it throws. The environment declared first releases the drawing
// caches once the tests have run.
class CDrawingCaches : public ::testing::Environment {
public:
  void TearDown() override { VyrReleaseDrawingCaches(); }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. The variable
// exists so that registration happens during static initialization, before the tests start.
[[maybe_unused]] ::testing::Environment* const g_pDrawingCaches =
    ::testing::AddGlobalTestEnvironment(new CDrawingCaches);

struct SPageCase {
  const char* name;
  EVyrPixelType type;
  int channels;
  // Size of the written picture, not of the page: pages are 37 x 23, so {74, 69} doubles the width
  // and triples the height.
  SVyrOverlaySize size;
  std::function<double(int x, int y, int c)> value;
};

CVyrImage MakePage(const SPageCase& c, int width, int height) {
  CVyrImage page;
  EXPECT_EQ(page.Create(width, height, c.type, c.channels), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < c.channels; ++k) {
        page.SetValue(x, y, c.value(x, y, k), k);
      }
    }
  }
  return page;
}

CVyrImage Decode(CVyrMemorySink& sink, const std::string& path) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before Read opens the path.
  std::ofstream(path, std::ios::binary) << sink.TakeBytes();
  std::vector<CVyrImage> pages;
  CVyrImageFile file;
  EXPECT_TRUE(file.Read(path, &pages)) << file.GetError();
  return pages.empty() ? CVyrImage() : pages[0];
}

TEST(VyrPagePicture, SamePixelsAsTheOverlayOfNoPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // In the RGBA case colours reach at most 36 * 311 + 22 * 17 + 2 * 5000 = 21570, so an alpha of
  // 65535 let into the stretch would visibly darken them. In the f32 case column 3 wins over row
  // 4: pixel (3, 4) is NaN.
  const std::vector<SPageCase> cases = {
      {"u8 gray", VYR_PIXEL_U8, 1, {37, 23}, [](int x, int y, int) { return (x * 7 + y * 13) % 256; }},
      // 16-bit: stretched from the smallest to the largest sample, levels
      // rounded (the table of levels must round as the formula does).
      {"u16 gray", VYR_PIXEL_U16, 1, {37, 23}, [](int x, int y, int) { return 1000 + (x * 977 + y * 31) % 3001; }},
      {"u16 constant", VYR_PIXEL_U16, 1, {37, 23}, [](int, int, int) { return 700; }},
      // Alpha stretches nothing and is not shown.
      {"u16 rgba",
       VYR_PIXEL_U16,
       4,
       {37, 23},
       [](int x, int y, int c) { return c == 3 ? 65535 : (x * 311 + y * 17 + c * 5000) % 60000; }},
      {"u8 rgb enlarged",
       VYR_PIXEL_U8,
       3,
       {74, 69},
       [](int x, int y, int c) { return (x * 5 + y * 3 + c * 80) % 256; }},
      {"f32 with nan and inf",
       VYR_PIXEL_F32,
       1,
       {37, 23},
       [=](int x, int y, int) { return x == 3   ? nan
                                       : y == 4 ? -inf
                                                : std::sin(x * 0.3) * y; }},
      {"f64 reduced", VYR_PIXEL_F64, 2, {19, 12}, [](int x, int y, int c) { return x * 0.25 - y * 1e-3 + c; }},
  };
  CVyrTempDir dir;
  for (const SPageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CVyrImage page = MakePage(c, 37, 23);
    CVyrMemorySink cairo("cairo.png");
    // The empty profile and point list leave only the page itself to draw.
    VyrWriteOverlay(page, c.size, SVyrProfile{}, TVyrPhsPointList{}, false, cairo);
    CVyrMemorySink fast("fast.png");
    VyrWritePagePicture(page, c.size, fast);
    const CVyrImage expected = Decode(cairo, dir.File("cairo.png"));
    const CVyrImage got = Decode(fast, dir.File("fast.png"));
    // Fatal checks, because the loops below index both images by these sizes and channels.
    ASSERT_EQ(got.GetWidth(), c.size.width);
    ASSERT_EQ(got.GetHeight(), c.size.height);
    ASSERT_EQ(expected.GetChannels(), 3);
    EXPECT_EQ(got.GetChannels(), c.channels >= 3 ? 3 : 1);
    int differ = 0;
    for (int y = 0; y < c.size.height; ++y) {
      for (int x = 0; x < c.size.width; ++x) {
        for (int k = 0; k < 3; ++k) {
          // A gray picture's single channel is held against red, green and blue alike, so one
          // wrong pixel can count three times.
          differ += got.GetValue(x, y, got.GetChannels() == 1 ? 0 : k) != expected.GetValue(x, y, k);
        }
      }
    }
    EXPECT_EQ(differ, 0);
  }
}

// A sink that takes `room` bytes, then fails.
class CShortSink : public CVyrByteSink {
public:
  explicit CShortSink(std::size_t room) : CVyrByteSink("short.png"), m_Room(room) {}
  bool Write(const void*, std::size_t size) override {
    // A write is taken whole or refused whole, and a refusal leaves the room unchanged: with 10
    // bytes, a write of 8 leaves 2, then 4 is refused. The check also keeps the subtraction from
    // wrapping.
    if (size > m_Room) {
      return false;
    }
    m_Room -= size;
    return true;
  }

private:
  std::size_t m_Room;
};

TEST(VyrPagePicture, AFailedWriteNamesTheSink) {
  CVyrImage page;
  ASSERT_EQ(page.Create(300, 200, VYR_PIXEL_U16, 3), CVyrImage::ERR_NONE);
  // Noise, which deflate cannot shrink much.
  std::uint32_t state = 1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Unsigned arithmetic wraps, and the fixed seed repeats the same noise each run. The upper
        // 16 bits fit a U16 sample; the first is 15496.
        state = state * 1664525u + 1013904223u;
        page.SetValue(x, y, static_cast<double>(state >> 16), c);
      }
    }
  }
  // In the header, then among the rows.
  for (const std::size_t room : {std::size_t{0}, std::size_t{5000}}) {
    CShortSink out(room);
    try {
      VyrWritePagePicture(page, {300, 200}, out);
      ADD_FAILURE() << "no error with room for " << room << " bytes";
    } catch (const CVyrToolError& e) {
      EXPECT_STREQ(e.what(), "short.png: cannot write PNG: write error");
    }
  }
}

} // namespace
