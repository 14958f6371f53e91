// How pages become display levels: the automatic stretch that one hot pixel
// does not spoil, the full range, limits given, gamma, log and lookup
// tables; and the viewer's reading of them from a request.
#include "VyrDisplay.h"
#include "VyrViewContrast.h"
#include "VyrViewRefusal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

// 100 x 100, sample x + 100 y: the values 0 to 9999 once each.
CVyrImage Ramp(EVyrPixelType type) {
  // The type must hold values up to 9999. Since no value repeats, the number of samples cut from
  // an end can be read straight off the resulting limit.
  CVyrImage page;
  page.Create(100, 100, type, 1);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      page.SetValue(x, y, x + 100.0 * y);
    }
  }
  return page;
}

// Averages the lowest byte of the packed 0xRRGGBB pixel, which is blue. That equals the shown gray
// level only while the three channels are equal, so a coloured lookup table would give a
// misleading mean here.
double MeanLevel(const CVyrImage& page, const SVyrDisplay& display) {
  const CVyrDisplayMap map(page, display);
  double sum = 0.0;
  for (int y = 0; y < page.GetHeight(); ++y) {
    for (int x = 0; x < page.GetWidth(); ++x) {
      sum += map.Pixel(page, x, y) & 255u;
    }
  }
  return sum / (page.GetWidth() * page.GetHeight());
}

TEST(VyrDisplay, AutoStretchSaturatesAFewSamplesAtEachEnd) {
  // 10000 samples: each end gives up at most 17.5 of them.
  CVyrImage page = Ramp(VYR_PIXEL_U16);
  // 17 whole samples fit into 17.5, so 0 to 16 go at the low end and 9983 to 9999 at the high end,
  // leaving 17 and 9982 as the limits.
  SVyrDisplayRange range = VyrAutoRange(page);
  EXPECT_EQ(range.low, 17.0);
  EXPECT_EQ(range.high, 9982.0);
  // One hot pixel in place of the 0: the range barely moves, where the
  // full range would darken everything else to below 40 of 255.
  page.SetValue(0, 0, 65535.0);
  // The values are now 1 to 9999 and 65535. The low end drops 1 to 17; the high end drops the hot
  // pixel and 9984 to 9999, again 17 samples, so both limits move up by just one.
  range = VyrAutoRange(page);
  EXPECT_EQ(range.low, 18.0);
  EXPECT_EQ(range.high, 9983.0);
  EXPECT_EQ(VyrMinMaxRange(page).high, 65535.0);
  SVyrDisplay minmax;
  minmax.stretch = VYR_STRETCH_MINMAX;
  EXPECT_LT(MeanLevel(page, minmax), 64.0);
  // An evenly filled ramp should average near the middle of 0 to 255; the bounds are about a
  // quarter and three quarters of that scale.
  const double shown = MeanLevel(page, SVyrDisplay{});
  EXPECT_GT(shown, 64.0);
  EXPECT_LT(shown, 192.0);

  // Float pages in steps of their range, NaN and infinities left out.
  CVyrImage floats = Ramp(VYR_PIXEL_F32);
  floats.SetValue(0, 0, 1e9);
  floats.SetValue(1, 0, std::numeric_limits<double>::quiet_NaN());
  floats.SetValue(2, 0, std::numeric_limits<double>::infinity());
  // The finite values run from 3 to 1e9. Even 65536 equal steps over that span would each be about
  // 15259 wide, more than the whole ramp, so a limit between 9000 and 10000 needs finer steps than
  // that.
  range = VyrAutoRange(floats);
  EXPECT_LT(range.high, 10000.0);
  EXPECT_GT(range.high, 9000.0);
  // The mean still includes the NaN, infinite and 1e9 pixels, but three of 10000 can shift it by
  // less than 0.1 of a level.
  const double floatShown = MeanLevel(floats, SVyrDisplay{});
  EXPECT_GT(floatShown, 64.0);
  EXPECT_LT(floatShown, 192.0);
}

TEST(VyrDisplay, FlatAndTinyPagesKeepTheirFullRange) {
  CVyrImage flat;
  flat.Create(3, 3, VYR_PIXEL_U16, 1);
  for (int i = 0; i < 9; ++i) {
    flat.SetValue(i % 3, i / 3, 7.0);
  }
  EXPECT_EQ(VyrAutoRange(flat).low, 7.0);
  EXPECT_EQ(VyrAutoRange(flat).high, 7.0);
  // Low equals high here, so the range has no width to divide by; the expected result is level 0
  // for each pixel.
  EXPECT_EQ(MeanLevel(flat, SVyrDisplay{}), 0.0);
  // Two values: saturating would leave nothing between them.
  flat.SetValue(0, 0, 9.0);
  EXPECT_EQ(VyrAutoRange(flat).low, 7.0);
  EXPECT_EQ(VyrAutoRange(flat).high, 9.0);
}

TEST(VyrDisplay, EightBitPagesShowAsTheyAreUnlessLimitsAreGiven) {
  CVyrImage page;
  page.Create(256, 1, VYR_PIXEL_U8, 1);
  for (int x = 0; x < 256; ++x) {
    page.SetValue(x, 0, x);
  }
  const CVyrDisplayMap plain(page, SVyrDisplay{});
  SVyrDisplay limits;
  limits.low = 100.0;
  limits.high = 200.0;
  const CVyrDisplayMap window(page, limits);
  for (int x = 0; x < 256; ++x) {
    // Multiplying by 0x010101 copies the level into red, green and blue.
    ASSERT_EQ(plain.Pixel(page, x, 0), static_cast<std::uint32_t>(x) * 0x010101u) << x;
  }
  // Limits of 100 and 200 map linearly onto 0 to 255: 160 gives 60 / 100 * 255 = 153.
  EXPECT_EQ(window.Pixel(page, 100, 0), 0u);
  EXPECT_EQ(window.Pixel(page, 160, 0), 153u * 0x010101u);
  EXPECT_EQ(window.Pixel(page, 200, 0), 0xffffffu);

  struct SCase {
    const char* what;
    SVyrDisplay display;
    int x;
    std::uint32_t rgb;
  };
  SVyrDisplay gamma;
  gamma.gamma = 2.0;
  SVyrDisplay log;
  log.log = true;
  SVyrDisplay heat;
  heat.lut = VYR_LUT_HEAT;
  SVyrDisplay inverted;
  inverted.lut = VYR_LUT_INVERTED;
  SVyrDisplay green;
  green.lut = VYR_LUT_GREEN;
  // Gamma: (128 / 255)^2 * 255 is 64.25, shown as 64. Log: ln(2) / ln(256) * 255 is 31.9, shown as
  // 32. Heat is checked at one and two thirds of 255, where red and then green have just reached
  // full.
  const SCase cases[] = {
      {"gamma 2 darkens the middle", gamma, 128, 64u * 0x010101u},
      {"gamma keeps the ends", gamma, 255, 0xffffffu},
      {"log brightens the dark", log, 1, 32u * 0x010101u},
      {"heat: red first", heat, 85, 0xff0000u},
      {"heat: then yellow", heat, 170, 0xffff00u},
      {"inverted", inverted, 0, 0xffffffu},
      {"green", green, 200, 200u << 8},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(CVyrDisplayMap(page, c.display).Pixel(page, c.x, 0), c.rgb) << c.what;
  }
}

TEST(VyrViewContrast, ReadsTheDisplayAndRefusesWhatItCannotShow) {
  const SVyrDisplay display =
      VyrReadViewDisplay({{"lo", "10"}, {"hi", "2e3"}, {"gamma", "0.5"}, {"lut", "heat"}, {"token", "x"}});
  EXPECT_EQ(display.low, 10.0);
  EXPECT_EQ(display.high, 2000.0);
  EXPECT_EQ(display.gamma, 0.5);
  EXPECT_EQ(display.lut, VYR_LUT_HEAT);
  // An unrelated parameter does not count as a display setting, and the read above accepts it
  // without a refusal.
  EXPECT_FALSE(VyrHasViewDisplay({{"token", "x"}}));

  // Each message is matched in full, so rewording one means changing it here too. The repeated
  // "hi" can only be refused if the parameter type keeps duplicates.
  const std::pair<TVyrViewParams, std::string> refused[] = {
      {{{"lo", "1"}}, "lo and hi: give both or neither"},
      {{{"lo", "5"}, {"hi", "5"}}, "lo and hi: 5 is not below 5"},
      {{{"lo", "nan"}, {"hi", "5"}}, "lo: 'nan' is not a finite number"},
      {{{"lo", "1"}, {"hi", "5"}, {"hi", "6"}}, "hi: given more than once"},
      {{{"gamma", "0"}}, "gamma: '0' is not from 0.05 to 20"},
      {{{"log", "yes"}}, "log: 'yes' is not 0 or 1"},
      {{{"lut", "rainbow"}}, "lut: 'rainbow' is not one of gray, inverted, heat, red, green, blue"},
  };
  for (const auto& [params, reason] : refused) {
    try {
      VyrReadViewDisplay(params);
      // Reached only when the call returns without throwing, so an accepted request fails the
      // test.
      ADD_FAILURE() << reason << ": read";
    } catch (const CVyrViewRefusal& e) {
      EXPECT_EQ(e.GetStatus(), 400);
      EXPECT_EQ(e.what(), reason);
    }
  }
}

} // namespace
