// The circle calculator's trigonometry against mpmath: correctly rounded on
// every reference case, the error bounds of both evaluations, and C's special
// values of atan2.
#include "VyrTrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using vyr::trig::detail::DD;

enum EFunction { kSin, kCos, kAtan2 };

struct SReference {
  EFunction function;
  std::uint64_t y; // atan2 only
  std::uint64_t x;
  std::uint64_t hi; // the exact result is hi + lo; hi is its correct rounding
  std::uint64_t lo;
};

constexpr SReference kReference[] = {
#include "data/VyrTrigReference.inc"
};

double D(std::uint64_t b) { return std::bit_cast<double>(b); }
std::uint64_t B(double d) { return std::bit_cast<std::uint64_t>(d); }

const char* Name(EFunction f) { return f == kSin ? "sin" : f == kCos ? "cos" : "atan2"; }

std::string Describe(const SReference& c) {
  char text[160];
  std::snprintf(text, sizeof text, "%s(%a%s%a): exact %a + %a", Name(c.function), c.function == kAtan2 ? D(c.y) : 0.0,
                c.function == kAtan2 ? ", " : " ", D(c.x), D(c.hi), D(c.lo));
  return text;
}

/// |approx - exact| / |exact| for a double-double approximation; the exact
/// value is the reference's hi + lo, itself within 2^-107 of the truth.
double RelativeError(DD approx, const SReference& c) {
  const double diff = (approx.hi - D(c.hi)) + (approx.lo - D(c.lo));
  return std::fabs(diff) / std::fabs(D(c.hi));
}

TEST(VyrTrig, EveryReferenceCaseIsCorrectlyRounded) {
  for (const SReference& c : kReference) {
    double got = 0.0;
    switch (c.function) {
    case kSin: got = vyr::trig::Sin(D(c.x)); break;
    case kCos: got = vyr::trig::Cos(D(c.x)); break;
    case kAtan2: got = vyr::trig::Atan2(D(c.y), D(c.x)); break;
    }
    ASSERT_EQ(B(got), c.hi) << Describe(c) << ", got " << std::hexfloat << got;
  }
}

TEST(VyrTrig, SinCosGivesTheBitsOfSinAndCos) {
  for (const SReference& c : kReference) {
    if (c.function == kAtan2) {
      continue;
    }
    double s = 0.0;
    double k = 0.0;
    vyr::trig::SinCos(D(c.x), &s, &k);
    ASSERT_EQ(B(s), B(vyr::trig::Sin(D(c.x)))) << Describe(c);
    ASSERT_EQ(B(k), B(vyr::trig::Cos(D(c.x)))) << Describe(c);
  }
}

// The stated error bounds of the two evaluations, on every reference case
// they serve: the double-double one below 2^-98 relative, the fast one within
// the bound it reports (which decides whether its rounding is used).
TEST(VyrTrig, EvaluationsKeepTheirErrorBounds) {
  double worstAccurate = 0.0;
  double worstFastShare = 0.0; // largest error / bound of the fast evaluation
  for (const SReference& c : kReference) {
    const double x = D(c.x);
    const double y = D(c.y);
    if (std::fabs(D(c.hi)) < 0x1p-900) {
      continue; // subnormal results: the relative measure means nothing there
    }
    if (c.function == kAtan2) {
      const double ratio = std::fabs(y) < std::fabs(x) ? std::fabs(y / x) : std::fabs(x / y);
      if (!(ratio >= 0x1p-60)) {
        continue; // answered from the quotient itself
      }
      const double e = RelativeError(vyr::trig::detail::Atan2Accurate(y, x), c);
      worstAccurate = std::max(worstAccurate, e);
      EXPECT_LE(e, 0x1p-98) << Describe(c);
      double bound = 0.0;
      const DD fast = vyr::trig::detail::Atan2Fast(y, x, &bound);
      const double fastError = std::fabs((fast.hi - D(c.hi)) + (fast.lo - D(c.lo)));
      worstFastShare = std::max(worstFastShare, fastError / bound);
      EXPECT_LE(fastError, bound) << Describe(c);
      continue;
    }
    const bool cosine = c.function == kCos;
    if (std::fabs(x) < (cosine ? 0x1p-27 : 0x1p-26)) {
      continue; // answered without evaluation
    }
    const double e = RelativeError(vyr::trig::detail::SinCosAccurate(x, cosine), c);
    worstAccurate = std::max(worstAccurate, e);
    EXPECT_LE(e, 0x1p-98) << Describe(c);
    // Both cheap evaluations: below 8 the reduction by pi/256 is the second
    // one tried, so its bound must hold there too.
    for (const bool reduced : {false, true}) {
      double bound = 0.0;
      const DD fast = reduced ? vyr::trig::detail::SinCosReduced(x, cosine, &bound)
                              : vyr::trig::detail::SinCosFast(x, cosine, &bound);
      const double fastError = std::fabs((fast.hi - D(c.hi)) + (fast.lo - D(c.lo)));
      worstFastShare = std::max(worstFastShare, fastError / bound);
      EXPECT_LE(fastError, bound) << Describe(c) << (reduced ? " (reduced)" : "");
    }
  }
  std::printf("worst relative error of the double-double evaluations: 2^%.1f\n", std::log2(worstAccurate));
  std::printf("worst error of the fast evaluation: %.3f of its bound\n", worstFastShare);
}

TEST(VyrTrig, SinAndCosBeyondTheDomainAreNaN) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const double x : {std::nextafter(1024.0, 2000.0), -std::nextafter(1024.0, 2000.0), 1e300, kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(vyr::trig::Sin(x))) << x;
    EXPECT_TRUE(std::isnan(vyr::trig::Cos(x))) << x;
    double s = 0.0;
    double c = 0.0;
    vyr::trig::SinCos(x, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
  }
  // Zeros keep their sign; cos 0 is 1.
  EXPECT_EQ(B(vyr::trig::Sin(-0.0)), B(-0.0));
  EXPECT_EQ(B(vyr::trig::Sin(0.0)), B(0.0));
  EXPECT_EQ(vyr::trig::Cos(-0.0), 1.0);
}

TEST(VyrTrig, Atan2SpecialValues) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kPi = 0x1.921fb54442d18p+1; // the doubles nearest pi, pi/2, ...
  constexpr double kHalfPi = 0x1.921fb54442d18p+0;
  constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
  constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
  struct SCase {
    double y, x, expected;
  };
  const SCase cases[] = {
      // Signed zeros.
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {0.0, -0.0, kPi},
      {-0.0, -0.0, -kPi},
      {0.0, 3.0, 0.0},
      {-0.0, 3.0, -0.0},
      {0.0, -3.0, kPi},
      {-0.0, -3.0, -kPi},
      {2.0, 0.0, kHalfPi},
      {2.0, -0.0, kHalfPi},
      {-2.0, 0.0, -kHalfPi},
      {-2.0, -0.0, -kHalfPi},
      // Infinities.
      {kInf, kInf, kQuarterPi},
      {-kInf, kInf, -kQuarterPi},
      {kInf, -kInf, kThreeQuarterPi},
      {-kInf, -kInf, -kThreeQuarterPi},
      {kInf, 5.0, kHalfPi},
      {-kInf, -5.0, -kHalfPi},
      {kInf, 0.0, kHalfPi},
      {5.0, kInf, 0.0},
      {-5.0, kInf, -0.0},
      {5.0, -kInf, kPi},
      {-5.0, -kInf, -kPi},
      {0.0, kInf, 0.0},
      {-0.0, -kInf, -kPi},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(B(vyr::trig::Atan2(c.y, c.x)), B(c.expected)) << "atan2(" << c.y << ", " << c.x << ")";
  }
  for (const double v : {0.0, -1.0, kInf}) {
    EXPECT_TRUE(std::isnan(vyr::trig::Atan2(kNaN, v)));
    EXPECT_TRUE(std::isnan(vyr::trig::Atan2(v, kNaN)));
  }
}

} // namespace
