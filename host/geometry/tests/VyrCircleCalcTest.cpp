// VyrCircleCalcTest.cpp: unit tests of CVyrCircleCalc with literal cases:
// known curves, and a table of refusals (point counts, coincident and
// collinear points, the size limit, extreme coordinates). The properties over
// random point sets are in VyrCircleCalcPropertyTest.cpp.
#include "VyrCircleCalcTestSupport.h"

#include <vyr/VyrCircleCalc.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace circletest;

// ---------------------------------------------------------------------------
// Literal cases.

TEST(VyrCircleCalcTest, DefaultHasNoCurve) {
  const CVyrCircleCalc calc;
  EXPECT_FALSE(calc.IsValid());
  EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_NONE);
  EXPECT_EQ(calc.GetSampleCount(), 0u);
  EXPECT_EQ(calc.GetRadius(), 0.0);
  EXPECT_EQ(Sample(calc).GetSize(), 0u);
}

TEST(VyrCircleCalcTest, UnitCircleHasSevenSamples) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set2CirclePts(LogList{{0, 0}, {1, 0}}));
  EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_NONE);
  EXPECT_TRUE(calc.IsFullCircle());
  EXPECT_EQ(calc.GetCentreX(), 0.0);
  EXPECT_EQ(calc.GetCentreY(), 0.0);
  EXPECT_EQ(calc.GetRadius(), 1.0);
  EXPECT_EQ(calc.GetStartAngle(), 0.0);
  EXPECT_EQ(calc.GetSweep(), kTwoPi);
  ASSERT_EQ(calc.GetSampleCount(), 7u);
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 7u);
  EXPECT_EQ(s[0].x, 1.0);
  EXPECT_EQ(s[0].y, 0.0);
  for (unsigned int k = 0; k < 7; ++k) {
    EXPECT_NEAR(s[k].x, std::cos(kTwoPi * k / 7.0), 1e-15) << k;
    EXPECT_NEAR(s[k].y, std::sin(kTwoPi * k / 7.0), 1e-15) << k;
  }
  EXPECT_GT(s[1].y, 0.0); // increasing angle: from +x toward +y (down in the image)
}

TEST(VyrCircleCalcTest, DiagonalRimCircle) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set2CirclePts(LogList{{5, -3}, {6, -2}}));
  EXPECT_DOUBLE_EQ(calc.GetRadius(), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(calc.GetStartAngle(), kPi / 4.0);
  EXPECT_EQ(calc.GetSampleCount(), 9u); // ceil(2 pi sqrt 2) = ceil(8.886)
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 9u);
  EXPECT_EQ(s[0].x, 6.0);
  EXPECT_EQ(s[0].y, -2.0);
  CheckSamples(calc, s);
}

TEST(VyrCircleCalcTest, HalfUnitCircleArc) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{1, 0}, {0, 1}, {-1, 0}}));
  EXPECT_FALSE(calc.IsFullCircle());
  EXPECT_NEAR(calc.GetCentreX(), 0.0, 1e-15);
  EXPECT_NEAR(calc.GetCentreY(), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(calc.GetRadius(), 1.0);
  EXPECT_DOUBLE_EQ(calc.GetSweep(), kPi);
  EXPECT_NEAR(calc.GetStartAngle(), 0.0, 1e-15);
  ASSERT_EQ(calc.GetSampleCount(), 5u); // ceil(pi) = 4 steps
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 5u);
  const double h = std::sqrt(0.5);
  const double expected[5][2] = {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}};
  for (unsigned int k = 0; k < 5; ++k) {
    EXPECT_NEAR(s[k].x, expected[k][0], 1e-15) << k;
    EXPECT_NEAR(s[k].y, expected[k][1], 1e-15) << k;
  }
  EXPECT_EQ(s[0].x, 1.0);
  EXPECT_EQ(s[0].y, 0.0);
  EXPECT_EQ(s[4].x, -1.0);
  EXPECT_EQ(s[4].y, 0.0);
}

TEST(VyrCircleCalcTest, HalfCircleArcOfDecreasingAngle) {
  // From angle pi through pi/2 to 0 about (10, 0): decreasing angle.
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{0, 0}, {10, 10}, {20, 0}}));
  EXPECT_EQ(calc.GetCentreX(), 10.0);
  EXPECT_EQ(calc.GetCentreY(), 0.0);
  EXPECT_EQ(calc.GetRadius(), 10.0);
  EXPECT_EQ(calc.GetSweep(), -kPi);
  ASSERT_EQ(calc.GetSampleCount(), 33u); // ceil(10 pi) = 32 steps
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 33u);
  EXPECT_NEAR(s[16].x, 10.0, 1e-13);
  EXPECT_NEAR(s[16].y, 10.0, 1e-13);
  EXPECT_EQ(s[32].x, 20.0);
  EXPECT_EQ(s[32].y, 0.0);
  CheckSamples(calc, s);
  CheckStepCount(calc);
}

TEST(VyrCircleCalcTest, ThreeQuarterArcTakesTheLongWay) {
  // (1,0) -> (0,-1) -> (-1,0) about the origin: through angle -pi/2, i.e.
  // decreasing angle; (0,1) is not on the arc.
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{0, -1}, {-1, 0}, {1, 0}}));
  EXPECT_NEAR(calc.GetSweep(), -1.5 * kPi, 1e-15);
  EXPECT_EQ(calc.GetSampleCount(), 6u); // ceil(3 pi / 2) = 5 steps
  const PhsList s = Sample(calc);
  CheckSamples(calc, s);
  for (const PhsPoint& p : s) {
    EXPECT_FALSE(p.x > 0.5 && p.y < -0.5) << "sample on the wrong side";
  }
}

TEST(VyrCircleCalcTest, AppendsAndRepeatsIdentically) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{3, 4}, {40, -7}, {-12, -30}}));
  PhsList list{{-5.0, -6.0}};
  calc.Arc2Points(&list);
  ASSERT_EQ(list.GetSize(), calc.GetSampleCount() + 1u);
  EXPECT_EQ(list[0].x, -5.0);
  EXPECT_EQ(list[0].y, -6.0);
  EXPECT_EQ(list[1].x, 3.0);
  EXPECT_EQ(list[1].y, 4.0);
  const PhsList again = Sample(calc);
  ASSERT_EQ(again.GetSize(), calc.GetSampleCount());
  for (unsigned int k = 0; k < again.GetSize(); ++k) {
    EXPECT_EQ(again[k].x, list[k + 1].x);
    EXPECT_EQ(again[k].y, list[k + 1].y);
  }
  calc.Arc2Points(nullptr); // no effect, no crash
}

TEST(VyrCircleCalcTest, VeryFlatArcHasNoCancellation) {
  // Chord 10^6, sagitta 1: radius (0.25e12 + 1) / 2 = 125000000000.5.
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{0, 0}, {500000, 1}, {1000000, 0}}));
  const double r = 125000000000.5;
  EXPECT_NEAR(calc.GetRadius(), r, 1e-12 * r);
  EXPECT_EQ(calc.GetSampleCount(), 1000002u); // ceil(10^6 + 2.7e-6) = 10^6 + 1 steps
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 1000002u);
  CheckSamples(calc, s);
  CheckStepCount(calc);
  double worst = 0.0;
  double nearestToMiddle = 1e300;
  for (const PhsPoint& p : s) {
    // Centre (500000, 1 - r): y = 1 - (r - sqrt(r^2 - dx^2)) = 1 - dx^2 / (r + sqrt(r^2 - dx^2)).
    const double dx = p.x - 500000.0;
    const double y = 1.0 - dx * dx / (r + std::sqrt(r * r - dx * dx));
    worst = std::max(worst, std::fabs(p.y - y));
    nearestToMiddle = std::min(nearestToMiddle, Dist(p.x, p.y, 500000.0, 1.0));
  }
  EXPECT_LE(worst, 1e-8); // centre + r (cos, sin) in the plain form would be off by ~1e-5
  EXPECT_LE(nearestToMiddle, 0.5 + 1e-9);
}

TEST(VyrCircleCalcTest, SmallArcNearIntMax) {
  CVyrCircleCalc calc;
  const LogPoint p0(INT_MAX, INT_MAX), p1(INT_MAX - 1000, INT_MAX - 1), p2(INT_MAX - 2000, INT_MAX);
  ASSERT_TRUE(calc.Set3ArcPts(LogList{p0, p1, p2}));
  const PhsList s = Sample(calc);
  ASSERT_GE(s.GetSize(), 2001u);
  EXPECT_EQ(s[0].x, static_cast<double>(INT_MAX));
  EXPECT_EQ(s[0].y, static_cast<double>(INT_MAX));
  EXPECT_EQ(s[s.GetSize() - 1].x, static_cast<double>(INT_MAX - 2000));
  EXPECT_EQ(s[s.GetSize() - 1].y, static_cast<double>(INT_MAX));
  // The same arc at the origin, shifted: translation changes nothing but the
  // rounding of coordinates near 2^31 (units of 2^-22).
  CVyrCircleCalc atOrigin;
  ASSERT_TRUE(atOrigin.Set3ArcPts(LogList{{0, 0}, {-1000, -1}, {-2000, 0}}));
  const PhsList t = Sample(atOrigin);
  ASSERT_EQ(t.GetSize(), s.GetSize());
  double worst = 0.0;
  for (unsigned int k = 0; k < s.GetSize(); ++k) {
    worst = std::max(worst, Dist(s[k].x - INT_MAX, s[k].y - INT_MAX, t[k].x, t[k].y));
  }
  EXPECT_LE(worst, 1e-6);
}

TEST(VyrCircleCalcTest, TinyCircleAtIntMin) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set2CirclePts(LogList{{INT_MIN, INT_MIN}, {INT_MIN + 1, INT_MIN}}));
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), 7u);
  EXPECT_EQ(s[0].x, static_cast<double>(INT_MIN + 1));
  EXPECT_EQ(s[0].y, static_cast<double>(INT_MIN));
  // Coordinates near -2^31 are doubles in units of 2^-22: compare with the
  // same circle at the origin.
  CVyrCircleCalc atOrigin;
  ASSERT_TRUE(atOrigin.Set2CirclePts(LogList{{0, 0}, {1, 0}}));
  const PhsList t = Sample(atOrigin);
  ASSERT_EQ(t.GetSize(), 7u);
  for (unsigned int k = 0; k < 7; ++k) {
    EXPECT_NEAR(s[k].x - INT_MIN, t[k].x, 1e-6) << k;
    EXPECT_NEAR(s[k].y - INT_MIN, t[k].y, 1e-6) << k;
  }
}

// ---------------------------------------------------------------------------
// Refusals.

void ExpectNoCurve(const CVyrCircleCalc& calc, CVyrCircleCalc::ERefusal why) {
  EXPECT_EQ(calc.GetRefusal(), why);
  EXPECT_FALSE(calc.IsValid());
  EXPECT_EQ(calc.GetSampleCount(), 0u);
  EXPECT_EQ(calc.GetRadius(), 0.0);
  EXPECT_EQ(calc.GetSweep(), 0.0);
  PhsList list;
  calc.Arc2Points(&list);
  EXPECT_EQ(list.GetSize(), 0u);
}

// Every refusal: the curve asked for (a circle from two points, an arc from
// three), the points and the reason. A refused calculator holds no curve.
struct SRefusalCase {
  const char* name;
  bool circle; // Set2CirclePts, else Set3ArcPts
  LogList points;
  CVyrCircleCalc::ERefusal why;
};

TEST(VyrCircleCalcTest, Refusals) {
  const int hi = INT_MAX;
  const int lo = INT_MIN;
  const CVyrCircleCalc::ERefusal count = CVyrCircleCalc::REFUSAL_POINT_COUNT;
  const CVyrCircleCalc::ERefusal coincident = CVyrCircleCalc::REFUSAL_COINCIDENT;
  const CVyrCircleCalc::ERefusal collinear = CVyrCircleCalc::REFUSAL_COLLINEAR;
  const CVyrCircleCalc::ERefusal large = CVyrCircleCalc::REFUSAL_TOO_LARGE;
  const SRefusalCase cases[] = {
      // Point counts.
      {"circle of no points", true, {}, count},
      {"circle of one point", true, {{0, 0}}, count},
      {"circle of three points", true, {{0, 0}, {1, 0}, {0, 1}}, count},
      {"arc of no points", false, {}, count},
      {"arc of two points", false, {{0, 0}, {1, 0}}, count},
      {"arc of four points", false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, count},
      // Coincident points.
      {"circle of no radius", true, {{7, -2}, {7, -2}}, coincident},
      {"circle of no radius at the corner", true, {{lo, hi}, {lo, hi}}, coincident},
      {"arc, points 0 and 1 the same", false, {{1, 1}, {1, 1}, {5, 0}}, coincident},
      {"arc, points 1 and 2 the same", false, {{1, 1}, {5, 0}, {5, 0}}, coincident},
      {"arc, points 0 and 2 the same", false, {{1, 1}, {5, 0}, {1, 1}}, coincident},
      {"arc, all at the corner", false, {{hi, hi}, {hi, hi}, {hi, hi}}, coincident},
      // Collinear points.
      {"diagonal", false, {{0, 0}, {1, 1}, {2, 2}}, collinear},
      {"point 1 outside the segment", false, {{0, 0}, {2, 2}, {1, 1}}, collinear},
      {"vertical", false, {{-4, 9}, {-4, 3}, {-4, -100}}, collinear},
      {"corner to corner", false, {{lo, lo}, {0, 0}, {hi, hi}}, collinear},
      {"across the other diagonal", false, {{hi, lo}, {lo, hi}, {0, -1}}, collinear},
      {"near the top corner", false, {{hi, hi}, {hi - 3, hi - 6}, {hi - 1, hi - 2}}, collinear},
      {"slope 5/3 across the whole range", false, {{lo, lo}, {429496729, hi}, {lo + 3000, lo + 5000}}, collinear},
      {"horizontal across the whole range", false, {{lo, 0}, {hi, 0}, {5, 0}}, collinear},
      // Above the size limit.
      {"circle of radius 3e6", true, {{0, 0}, {3000000, 0}}, large},
      {"circle corner to corner", true, {{lo, lo}, {hi, hi}}, large},
      {"circle across the other diagonal", true, {{hi, lo}, {lo, hi}}, large},
      {"circle of radius 2670177, 2 pi r = 16777216.9", true, {{0, 0}, {0, -2670177}}, large},
      // Almost collinear, point 2 between the others: almost the full circle
      // of radius 4e6.
      {"almost a full circle of radius 4e6", false, {{0, 0}, {4000, 1}, {2000, 0}}, large},
      // Cross product 1, point 2 next to point 0: almost the full circle of
      // radius 5.6e6.
      {"almost a full circle of radius 5.6e6", false, {{0, 0}, {2001, 1000}, {2, 1}}, large},
      {"flat but long", false, {{0, 0}, {10000000, 1}, {20000000, 0}}, large},
      {"arc across the range", false, {{lo, lo}, {hi, 0}, {0, hi}}, large},
      {"arc back to the top corner", false, {{hi, hi}, {lo, hi}, {hi - 1, hi - 1}}, large},
  };
  for (const SRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CVyrCircleCalc calc;
    EXPECT_FALSE(c.circle ? calc.Set2CirclePts(c.points) : calc.Set3ArcPts(c.points));
    ExpectNoCurve(calc, c.why);
  }
}

TEST(VyrCircleCalcTest, AlmostCollinearIsNotCollinear) {
  // b = (2^32 - 1, 2^32 - 2), c = (2^32 - 2, 2^32 - 3): the cross product is
  // exactly -1, but in double both products round to the same value.
  const LogList points{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX - 1}, {INT_MAX - 1, INT_MAX - 2}};
  const double bx = 4294967295.0, by = 4294967294.0, cx = 4294967294.0, cy = 4294967293.0;
  volatile double naive = bx * cy - by * cx; // what a floating-point test would see
  EXPECT_EQ(naive, 0.0);
  CVyrCircleCalc calc;
  EXPECT_FALSE(calc.Set3ArcPts(points));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);

  // Cross product +-1 with small coordinates near INT_MAX: accepted.
  CVyrCircleCalc nearMax;
  EXPECT_TRUE(
      nearMax.Set3ArcPts(LogList{{INT_MAX - 4, INT_MAX - 2}, {INT_MAX - 2, INT_MAX - 1}, {INT_MAX, INT_MAX - 1}}));
  EXPECT_TRUE(nearMax.Set3ArcPts(LogList{{INT_MAX, INT_MAX}, {INT_MAX - 2, INT_MAX - 1}, {INT_MAX - 5, INT_MAX - 3}}));
}

TEST(VyrCircleCalcTest, AcceptsCurvesJustBelowTheSizeLimit) {
  // The circle: 2 pi 2670176 = 16777210.6 (2670177 is refused above).
  CVyrCircleCalc calc;
  EXPECT_TRUE(calc.Set2CirclePts(LogList{{0, 0}, {0, 2670176}}));
  EXPECT_EQ(calc.GetSampleCount(), 16777211u);
  // The arc: flat, radius 3.2e13, 1.6e7 steps (parameters only).
  EXPECT_TRUE(calc.Set3ArcPts(LogList{{0, 0}, {8000000, 1}, {16000000, 0}}));
  EXPECT_EQ(calc.GetSampleCount(), 16000002u);
  EXPECT_LE(calc.GetSampleCount(), CVyrCircleCalc::kMaxSamples);
  CheckStepCount(calc);
}

TEST(VyrCircleCalcTest, RefusalReplacesAnAcceptedCurve) {
  CVyrCircleCalc calc;
  ASSERT_TRUE(calc.Set3ArcPts(LogList{{1, 0}, {0, 1}, {-1, 0}}));
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {1, 1}, {2, 2}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COLLINEAR);
  EXPECT_EQ(calc.GetCentreX(), 0.0);
  EXPECT_EQ(calc.GetStartAngle(), 0.0);
  ASSERT_TRUE(calc.Set2CirclePts(LogList{{0, 0}, {1, 0}}));
  EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_NONE);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{0, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
}

} // namespace
