// The exact length and the rounded count behind the line's samples.
#include "VyrLineSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

TEST(VyrLineLength, ExactBelowTwoToThe53) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const auto dx = static_cast<double>(std::uniform_int_distribution<int>(0, 40000000)(random));
    const auto dy = static_cast<double>(std::uniform_int_distribution<int>(0, 40000000)(random));
    // dx² + dy² < 2^53 is exact, and sqrt is correctly rounded.
    EXPECT_EQ(vyr::line::Length(dx, dy), std::sqrt(dx * dx + dy * dy)) << dx << " " << dy;
  }
}

TEST(VyrLineLength, CorrectlyRoundedForTheLargestExtents) {
  struct Case {
    double dx, dy, length;
  };
  const Case cases[] = {
      {3.0 * 600000000, 4.0 * 600000000, 5.0 * 600000000}, // squares beyond 2^53, whole result
      {2147483648.0, 0.0, 2147483648.0},
      {4294967296.0, 1.0, 4294967296.0},
      {2147483647.0, 1.0, 2147483647.0}, // sqrt(k² + 1) lies far below the half ulp above k
      {2147483646.0, 2147483646.0, 3037000497.1476226},
      {4294967295.0, 4294967296.0, 6074000999.244992},
      {4294967296.0, 4294967296.0, 6074000999.9521},
      {3037000499.0, 1234567.0, 3037000749.9310775},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vyr::line::Length(c.dx, c.dy), c.length) << c.dx << " " << c.dy;
  }
  // Agrees with the platform to the last bit or within one ulp of it.
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    const auto dx = static_cast<double>(random() >> 32);
    const auto dy = static_cast<double>(random() >> 32);
    const double length = vyr::line::Length(dx, dy);
    const double platform = std::hypot(dx, dy);
    EXPECT_LE(std::abs(length - platform), std::nextafter(platform, INFINITY) - platform);
  }
}

TEST(VyrLineLength, RoundCountTiesToEven) {
  EXPECT_EQ(vyr::line::RoundCount(6.4031242374328485), 6);
  EXPECT_EQ(vyr::line::RoundCount(14.866068747318506), 15);
  EXPECT_EQ(vyr::line::RoundCount(2.5), 2);
  EXPECT_EQ(vyr::line::RoundCount(3.5), 4);
  EXPECT_EQ(vyr::line::RoundCount(1.0), 1);
  EXPECT_EQ(vyr::line::RoundCount(0.49999999999999994), 0);
  // Beyond 2^31 the count wraps as the low 32 bits of the pattern.
  EXPECT_EQ(static_cast<std::uint32_t>(vyr::line::RoundCount(3037000497.1476226)), 3037000497u);
}

} // namespace
