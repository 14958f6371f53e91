// The segmented stepping of the diagonal samples against the serial rule:
// identical bits for lines of every size and for any start and step.
#include "VyrLineSampling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

namespace {

using vyr::line::EEdition;
using vyr::line::EStepping;

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The index of the first point whose x or y differs in any bit, or -1.
long FirstDifference(const std::vector<TVyrPhsPoint>& a, const std::vector<TVyrPhsPoint>& b, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    if (Bits(a[i].x) != Bits(b[i].x) || Bits(a[i].y) != Bits(b[i].y)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

TEST(VyrLineSegmented, SameBitsAsTheSerialRuleOnRandomLines) {
  std::mt19937_64 random(20261222);
  std::vector<TVyrPhsPoint> serial;
  std::vector<TVyrPhsPoint> segmented;
  // Extents from a few pixels to the largest int coordinates; few long lines.
  struct Band {
    int extent;
    int lines;
  };
  const Band bands[] = {{8, 3000}, {300, 3000}, {5000, 400}, {200000, 20}, {2000000, 3}, {2147483647, 200}};
  for (const Band& band : bands) {
    for (int n = 0; n < band.lines; ++n) {
      auto coord = [&] { return static_cast<int>(random() % static_cast<std::uint64_t>(band.extent)); };
      TVyrPhsPoint p0(coord(), coord());
      TVyrPhsPoint p1(coord(), coord());
      if (band.extent == 2147483647) {
        // Lines of at most a few thousand samples anywhere in the int range.
        p1 = TVyrPhsPoint(std::fmin(p0.x + static_cast<double>(random() % 3000), 2147483646.0),
                          std::fmax(p0.y - static_cast<double>(random() % 3000), 0.0));
      }
      if (p0.x == p1.x || p0.y == p1.y) {
        continue;
      }
      const double length = vyr::line::Length(std::fabs(p1.x - p0.x) + 1.0, std::fabs(p1.y - p0.y) + 1.0);
      const auto room = static_cast<std::uint32_t>(vyr::line::RoundCount(length)) + 2u;
      serial.assign(room, TVyrPhsPoint(-1.0, -1.0));
      segmented.assign(room, TVyrPhsPoint(-1.0, -1.0));
      for (const EEdition edition : {EEdition::Later, EEdition::Earlier}) {
        const unsigned int a = vyr::line::WriteSamples(p0, p1, length, serial.data(), edition, EStepping::Serial);
        const unsigned int b = vyr::line::WriteSamples(p0, p1, length, segmented.data(), edition, EStepping::Segmented);
        ASSERT_EQ(a, b);
        ASSERT_EQ(a, static_cast<unsigned int>(std::ceil(length)));
        ASSERT_EQ(FirstDifference(serial, segmented, room), -1)
            << "(" << p0.x << "," << p0.y << ") to (" << p1.x << "," << p1.y << ")";
      }
    }
  }
}

TEST(VyrLineSegmented, SameBitsForAnyStartAndStep) {
  struct Case {
    const char* name;
    double x, y, sx, sy;
    unsigned int count;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double tie = std::ldexp(1.0, -44); // half the spacing of [512, 1024)
  const Case cases[] = {
      // Steps halfway between two multiples of the spacing: ties to even.
      {"tie, odd multiple", 1000.0, 600.0, 7 * tie, 9 * tie, 20000},
      {"tie, even multiple", 1000.0, 600.0, 4097 * tie, -4099 * tie, 20000},
      {"tie from off the grid", 512.0 - tie, 512.0 - 3 * tie, 5 * tie, 3 * tie, 20000},
      // Binade edges, both ways, across zero, into subnormals and to infinity.
      {"up through powers of two", 0.0, 1.0, 0.7071067811865475, 0.3, 100000},
      {"down through powers of two", 4095.0, 3.0, -0.7071067811865475, -1e-4, 100000},
      // Onto a power of two from above with a step beyond the increment:
      // the exact sum lies below it, where the spacing halves.
      {"onto a power of two", 1024.0 + 10 * 4 * tie, 3000.0, -1.3 * 4 * tie, 1e-3, 30},
      {"onto a power of two, y", 3000.0, 2048.0 + 7 * 8 * tie, 1e-3, -1.4 * 8 * tie, 30},
      {"across zero", -2.5, 3.0, 1e-3, -1e-3, 10000},
      {"subnormals", 0.0, -DBL_MIN, 5 * std::numeric_limits<double>::denorm_min(), DBL_MIN / 1024, 5000},
      {"to infinity", DBL_MAX / 2, -DBL_MAX / 2, DBL_MAX / 16, -DBL_MAX / 7, 100},
      // Steps that change nothing, signed zeros, non-finite values.
      {"tiny steps", 3000.0, 1.0, 1e-14, 1e-17, 1000},
      {"zero steps", -0.0, 0.0, -0.0, 0.0, 100},
      {"zero step, negative zero start", -0.0, -0.0, 0.0, -0.0, 100},
      {"infinite start", kInf, -kInf, 1.0, 1.0, 100},
      {"infinite step", 1.0, 2.0, kInf, -kInf, 100},
      {"NaN step", 1.0, 2.0, kNaN, 0.5, 100},
      {"single point", 5.0, 5.0, 1.0, 1.0, 1},
      {"two points", 5.0, 5.0, 1.0, 1.0, 2},
  };
  std::vector<TVyrPhsPoint> serial;
  std::vector<TVyrPhsPoint> segmented;
  auto check = [&](const char* name, double x, double y, double sx, double sy, unsigned int count) {
    serial.assign(count, TVyrPhsPoint());
    segmented.assign(count, TVyrPhsPoint());
    vyr::line::StepSerial(TVyrPhsPoint(x, y), sx, sy, count, serial.data());
    vyr::line::StepSegmented(TVyrPhsPoint(x, y), sx, sy, count, segmented.data());
    EXPECT_EQ(FirstDifference(serial, segmented, count), -1)
        << name << ": start (" << x << ", " << y << ") step (" << sx << ", " << sy << ")";
  };
  for (const Case& c : cases) {
    check(c.name, c.x, c.y, c.sx, c.sy, c.count);
  }
  // Random starts and steps of every relative size and sign; steps with few
  // significant bits make ties common.
  std::mt19937_64 random(5);
  auto value = [&](int lowExponent, int highExponent) {
    const int e = lowExponent + static_cast<int>(random() % static_cast<std::uint64_t>(highExponent - lowExponent + 1));
    const double m = 1.0 + static_cast<double>(random() >> 11) * 0x1p-53;
    return (random() & 1) ? std::ldexp(m, e) : -std::ldexp(m, e);
  };
  for (int n = 0; n < 3000; ++n) {
    const double x = value(-20, 30);
    const double y = value(-20, 30);
    const int shift = 1 + static_cast<int>(random() % 60);
    double sx = std::ldexp(value(0, 0), std::ilogb(x) - shift);
    double sy = std::ldexp(value(0, 0), std::ilogb(y) - shift);
    if (n % 3 == 0) {
      sx = std::ldexp(static_cast<double>(random() % 64) + 0.5, std::ilogb(x) - 52 - shift % 8);
      sy = std::ldexp(static_cast<double>(random() % 64) + 0.5, std::ilogb(y) - 52 - shift % 8);
    }
    check("random", x, y, sx, sy, 1 + static_cast<unsigned int>(random() % 3000));
  }
}

} // namespace
