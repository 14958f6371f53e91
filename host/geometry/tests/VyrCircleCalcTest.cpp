// VyrCircleCalcTest.cpp: unit tests of CVyrCircleCalc.
//
// Literal cases with known values, refusals (point counts, coincident and
// collinear points, the size limit, extreme coordinates), and geometric
// properties checked over seeded random point sets against an independent
// reference computed in plain double from the absolute coordinates.
#include <vyr/VyrCircleCalc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using LogPoint = TVyrPoint<int, 5>;
using PhsPoint = TVyrPoint<double, 6>;
using LogList = TVyrVector<TVyrPoint<int, 5>, 4101>;
using PhsList = TVyrVector<TVyrPoint<double, 6>, 4100>;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

/// Curves with more samples than this are checked by their parameters only,
/// so that the tests stay fast and small.
constexpr unsigned int kSampleLimit = 200000;

double Dist(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return std::sqrt(dx * dx + dy * dy);
}

double Dist(const PhsPoint& a, const PhsPoint& b) { return Dist(a.x, a.y, b.x, b.y); }

/// Angle normalised into [0, 2 pi).
double Wrap2Pi(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) {
    a += kTwoPi;
  }
  return a;
}

PhsList Sample(const CVyrCircleCalc& calc) {
  PhsList samples;
  calc.Arc2Points(&samples);
  return samples;
}

/// Independent reference for three points with small coordinates (|.| below
/// about 10^4, so that every intermediate integer is exact in double).
struct ArcRef {
  bool collinear = false;
  bool coincident = false;
  int orientation = 0; // sign of cross(p1 - p0, p2 - p0)
  double cx = 0.0;
  double cy = 0.0;
  double r = 0.0;
  double sweep = 0.0; // signed
  double length = 0.0;
};

ArcRef ReferenceArc(const LogPoint& p0, const LogPoint& p1, const LogPoint& p2) {
  ArcRef ref;
  ref.coincident = p0 == p1 || p1 == p2 || p0 == p2;
  const std::int64_t cross = (std::int64_t{p1.x} - p0.x) * (std::int64_t{p2.y} - p0.y) -
                             (std::int64_t{p1.y} - p0.y) * (std::int64_t{p2.x} - p0.x);
  ref.collinear = cross == 0;
  ref.orientation = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
  if (ref.coincident || ref.collinear) {
    return ref;
  }
  // Circumcentre from the absolute coordinates (textbook formula).
  const double ax = p0.x, ay = p0.y, bx = p1.x, by = p1.y, qx = p2.x, qy = p2.y;
  const double d = 2.0 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
  ref.cx = (a2 * (by - qy) + b2 * (qy - ay) + q2 * (ay - by)) / d;
  ref.cy = (a2 * (qx - bx) + b2 * (ax - qx) + q2 * (bx - ax)) / d;
  ref.r = Dist(ref.cx, ref.cy, ax, ay);
  const double a0 = std::atan2(ay - ref.cy, ax - ref.cx);
  const double aEnd = std::atan2(qy - ref.cy, qx - ref.cx);
  const double magnitude = Wrap2Pi(ref.orientation * (aEnd - a0));
  ref.sweep = ref.orientation * magnitude;
  ref.length = ref.r * magnitude;
  return ref;
}

/// True when x lies within rel * x of an integer, where the reference and the
/// library may legitimately round to different counts.
bool NearInteger(double x, double rel) { return std::fabs(x - std::round(x)) <= rel * x; }

/// Checks every sample of an accepted curve: at the radius from the centre,
/// equally spaced at most 1 apart, in the direction of the sweep.
void CheckSamples(const CVyrCircleCalc& calc, const PhsList& s) {
  const double cx = calc.GetCentreX();
  const double cy = calc.GetCentreY();
  const double r = calc.GetRadius();
  const unsigned int count = s.GetSize();
  ASSERT_EQ(count, calc.GetSampleCount());
  const unsigned int steps = calc.IsFullCircle() ? count : count - 1;
  const double chord = 2.0 * r * std::sin(std::fabs(calc.GetSweep()) / (2.0 * steps));
  const double sign = calc.GetSweep() > 0.0 ? 1.0 : -1.0;
  double worstRadius = 0.0;
  double worstSpacing = 0.0;
  double maxSpacing = 0.0;
  unsigned int wrongTurns = 0;
  for (unsigned int k = 0; k < count; ++k) {
    worstRadius = std::max(worstRadius, std::fabs(Dist(cx, cy, s[k].x, s[k].y) - r));
    if (k + 1 < count) {
      const double d = Dist(s[k], s[k + 1]);
      maxSpacing = std::max(maxSpacing, d);
      worstSpacing = std::max(worstSpacing, std::fabs(d - chord));
      const double turn = (s[k].x - cx) * (s[k + 1].y - cy) - (s[k].y - cy) * (s[k + 1].x - cx);
      if (!(sign * turn > 0.0)) {
        ++wrongTurns;
      }
    }
  }
  EXPECT_LE(worstRadius, 1e-9 * r);
  EXPECT_LE(maxSpacing, 1.0 + 1e-9);
  EXPECT_LE(worstSpacing, 1e-9) << "samples not equally spaced";
  EXPECT_EQ(wrongTurns, 0u) << "samples not in the direction of the sweep";
}

/// The step count is the smallest that keeps the arc spacing at most 1.
void CheckStepCount(const CVyrCircleCalc& calc) {
  const unsigned int steps = calc.IsFullCircle() ? calc.GetSampleCount() : calc.GetSampleCount() - 1;
  const double length = calc.GetRadius() * std::fabs(calc.GetSweep());
  ASSERT_GE(steps, 1u);
  EXPECT_LE(length / steps, 1.0);
  if (steps > 1) {
    EXPECT_GT(length / (steps - 1), 1.0);
  }
}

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

TEST(VyrCircleCalcTest, RefusesWrongPointCounts) {
  CVyrCircleCalc calc;
  EXPECT_FALSE(calc.Set2CirclePts(LogList{}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{0, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{0, 0}, {1, 0}, {0, 1}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {1, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_POINT_COUNT);
}

TEST(VyrCircleCalcTest, RefusesCoincidentPoints) {
  CVyrCircleCalc calc;
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{7, -2}, {7, -2}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{1, 1}, {1, 1}, {5, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{1, 1}, {5, 0}, {5, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{1, 1}, {5, 0}, {1, 1}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COINCIDENT);
}

TEST(VyrCircleCalcTest, RefusesCollinearPoints) {
  const int hi = INT_MAX;
  const int lo = INT_MIN;
  const LogList cases[] = {
      {{0, 0}, {1, 1}, {2, 2}},
      {{0, 0}, {2, 2}, {1, 1}}, // point 1 outside the segment
      {{-4, 9}, {-4, 3}, {-4, -100}},
      {{lo, lo}, {0, 0}, {hi, hi}},
      {{hi, lo}, {lo, hi}, {0, -1}},
      {{hi, hi}, {hi - 3, hi - 6}, {hi - 1, hi - 2}},
      {{lo, lo}, {429496729, hi}, {lo + 3000, lo + 5000}}, // slope 5/3 across the whole range
      {{lo, 0}, {hi, 0}, {5, 0}},
  };
  for (const LogList& points : cases) {
    CVyrCircleCalc calc;
    EXPECT_FALSE(calc.Set3ArcPts(points)) << points[0].x << "," << points[0].y;
    ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_COLLINEAR);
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

TEST(VyrCircleCalcTest, RefusesCirclesAboveTheSizeLimit) {
  CVyrCircleCalc calc;
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{0, 0}, {3000000, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  // The boundary: 2 pi 2670176 = 16777210.6, 2 pi 2670177 = 16777216.9.
  EXPECT_TRUE(calc.Set2CirclePts(LogList{{0, 0}, {0, 2670176}}));
  EXPECT_EQ(calc.GetSampleCount(), 16777211u);
  EXPECT_FALSE(calc.Set2CirclePts(LogList{{0, 0}, {0, -2670177}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
}

TEST(VyrCircleCalcTest, RefusesArcsAboveTheSizeLimit) {
  CVyrCircleCalc calc;
  // Almost collinear, point 2 between the others: almost the full circle of
  // radius 4e6.
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {4000, 1}, {2000, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  // Cross product 1, point 2 next to point 0: almost the full circle of
  // radius 5.6e6.
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {2001, 1000}, {2, 1}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  // Flat but long.
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{0, 0}, {10000000, 1}, {20000000, 0}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  EXPECT_FALSE(calc.Set3ArcPts(LogList{{INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX - 1, INT_MAX - 1}}));
  ExpectNoCurve(calc, CVyrCircleCalc::REFUSAL_TOO_LARGE);
  // Just inside: flat, radius 3.2e13, 1.6e7 steps (parameters only).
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

// ---------------------------------------------------------------------------
// Properties over seeded random point sets.

void CheckRandomArc(const LogPoint& p0, const LogPoint& p1, const LogPoint& p2, unsigned int* sampled,
                    unsigned int sampleLimit = kSampleLimit) {
  SCOPED_TRACE(testing::Message() << "(" << p0.x << "," << p0.y << ") (" << p1.x << "," << p1.y << ") (" << p2.x << ","
                                  << p2.y << ")");
  const ArcRef ref = ReferenceArc(p0, p1, p2);
  CVyrCircleCalc calc;
  const bool accepted = calc.Set3ArcPts(LogList{p0, p1, p2});
  if (ref.coincident) {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_COINCIDENT);
    return;
  }
  if (ref.collinear) {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_COLLINEAR);
    return;
  }
  const double maxLength = CVyrCircleCalc::kMaxSamples - 1.0;
  if (std::fabs(ref.length - maxLength) < 1e-6 * maxLength) {
    return; // too close to the limit for the reference to decide
  }
  if (ref.length > maxLength) {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_TOO_LARGE);
    return;
  }
  ASSERT_TRUE(accepted);
  EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_NONE);
  const double r = ref.r;
  EXPECT_NEAR(calc.GetCentreX(), ref.cx, 1e-9 * r);
  EXPECT_NEAR(calc.GetCentreY(), ref.cy, 1e-9 * r);
  EXPECT_NEAR(calc.GetRadius(), r, 1e-9 * r);
  EXPECT_NEAR(calc.GetSweep(), ref.sweep, 1e-7 * std::fabs(ref.sweep));
  EXPECT_EQ(calc.GetSweep() > 0.0 ? 1 : -1, ref.orientation);
  EXPECT_LT(std::fabs(calc.GetSweep()), kTwoPi);
  const double startError = calc.GetStartAngle() - std::atan2(p0.y - ref.cy, p0.x - ref.cx);
  EXPECT_LE(std::fabs(Wrap2Pi(startError + kPi) - kPi), 1e-9);
  CheckStepCount(calc);
  if (!NearInteger(ref.length, 1e-6)) {
    EXPECT_EQ(calc.GetSampleCount(), static_cast<unsigned int>(std::ceil(ref.length)) + 1u);
  }
  // Point 1 lies strictly between the ends, in the direction of travel.
  const double a0 = std::atan2(p0.y - ref.cy, p0.x - ref.cx);
  const double a1 = std::atan2(p1.y - ref.cy, p1.x - ref.cx);
  const double along = Wrap2Pi(ref.orientation * (a1 - a0));
  EXPECT_GT(along, 0.0);
  EXPECT_LT(along, std::fabs(calc.GetSweep()));

  if (calc.GetSampleCount() > sampleLimit) {
    return;
  }
  ++*sampled;
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), calc.GetSampleCount());
  EXPECT_EQ(s[0].x, static_cast<double>(p0.x));
  EXPECT_EQ(s[0].y, static_cast<double>(p0.y));
  EXPECT_EQ(s[s.GetSize() - 1].x, static_cast<double>(p2.x));
  EXPECT_EQ(s[s.GetSize() - 1].y, static_cast<double>(p2.y));
  CheckSamples(calc, s);
  // The samples pass point 1: spacing <= 1 puts one within half a pixel.
  double nearest = 1e300;
  for (const PhsPoint& p : s) {
    nearest = std::min(nearest, Dist(p.x, p.y, p1.x, p1.y));
  }
  EXPECT_LE(nearest, 0.5 + 1e-9);
}

void CheckRandomCircle(const LogPoint& c, const LogPoint& rim) {
  SCOPED_TRACE(testing::Message() << "centre (" << c.x << "," << c.y << ") rim (" << rim.x << "," << rim.y << ")");
  CVyrCircleCalc calc;
  const bool accepted = calc.Set2CirclePts(LogList{c, rim});
  if (c == rim) {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(calc.GetRefusal(), CVyrCircleCalc::REFUSAL_COINCIDENT);
    return;
  }
  ASSERT_TRUE(accepted);
  const double r = Dist(c.x, c.y, rim.x, rim.y);
  EXPECT_EQ(calc.GetCentreX(), static_cast<double>(c.x));
  EXPECT_EQ(calc.GetCentreY(), static_cast<double>(c.y));
  EXPECT_NEAR(calc.GetRadius(), r, 1e-12 * r);
  EXPECT_EQ(calc.GetSweep(), kTwoPi);
  CheckStepCount(calc);
  if (!NearInteger(kTwoPi * r, 1e-9)) {
    EXPECT_EQ(calc.GetSampleCount(), static_cast<unsigned int>(std::ceil(kTwoPi * r)));
  }
  const PhsList s = Sample(calc);
  ASSERT_EQ(s.GetSize(), calc.GetSampleCount());
  EXPECT_EQ(s[0].x, static_cast<double>(rim.x));
  EXPECT_EQ(s[0].y, static_cast<double>(rim.y));
  CheckSamples(calc, s); // includes: each step turns toward increasing angle
  // Once around, not repeating the first sample: the angles, unwrapped,
  // increase by 2 pi / N per step and the last is one step short of 2 pi.
  const unsigned int n = s.GetSize();
  const double start = std::atan2(rim.y - c.y, rim.x - c.x);
  const double last = Wrap2Pi(std::atan2(s[n - 1].y - c.y, s[n - 1].x - c.x) - start);
  EXPECT_NEAR(last, kTwoPi * (n - 1) / n, 1e-9);
  const double closing = Dist(s[n - 1], s[0]);
  EXPECT_NEAR(closing, Dist(s[0], s[1]), 1e-9);
  EXPECT_LE(closing, 1.0 + 1e-9);
}

TEST(VyrCircleCalcTest, RandomArcsOfThousandsOfPixels) {
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<int> coord(-3000, 3000);
  unsigned int sampled = 0;
  for (int i = 0; i < 300; ++i) {
    const LogPoint p0(coord(rng), coord(rng)), p1(coord(rng), coord(rng)), p2(coord(rng), coord(rng));
    CheckRandomArc(p0, p1, p2, &sampled);
    if (HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GT(sampled, 280u);
}

TEST(VyrCircleCalcTest, RandomSmallArcs) {
  // Small coordinates: tiny circles, many coincident and collinear cases.
  std::mt19937 rng(7u);
  std::uniform_int_distribution<int> coord(-6, 6);
  unsigned int sampled = 0;
  for (int i = 0; i < 400; ++i) {
    const LogPoint p0(coord(rng), coord(rng)), p1(coord(rng), coord(rng)), p2(coord(rng), coord(rng));
    CheckRandomArc(p0, p1, p2, &sampled);
    if (HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GT(sampled, 350u);
}

TEST(VyrCircleCalcTest, RandomAlmostCollinearArcs) {
  // Point 1 one pixel off the line through points 0 and 2: huge radii, both
  // very flat arcs (point 1 between) and almost full circles (refused).
  std::mt19937 rng(99u);
  std::uniform_int_distribution<int> coord(-2000, 2000);
  std::uniform_int_distribution<int> t(-500, 1500);
  unsigned int sampled = 0;
  for (int i = 0; i < 200; ++i) {
    const LogPoint p0(coord(rng), coord(rng));
    const int dx = coord(rng) / 20, dy = coord(rng) / 20;
    const int k = t(rng);
    const LogPoint p2(p0.x + dx * 10, p0.y + dy * 10);
    const LogPoint p1(p0.x + dx * k / 100 + (i % 2 == 0 ? 1 : -1), p0.y + dy * k / 100);
    CheckRandomArc(p0, p1, p2, &sampled);
    if (HasFatalFailure()) {
      return;
    }
  }
  EXPECT_GT(sampled, 100u);
}

TEST(VyrCircleCalcTest, RandomCircles) {
  std::mt19937 rng(12345u);
  std::uniform_int_distribution<int> coord(-3000, 3000);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int i = 0; i < 300; ++i) {
    const LogPoint c(coord(rng), coord(rng));
    const bool tiny = i % 3 == 0;
    const LogPoint rim = tiny ? LogPoint(c.x + small(rng), c.y + small(rng)) : LogPoint(coord(rng), coord(rng));
    CheckRandomCircle(c, rim);
    if (HasFatalFailure()) {
      return;
    }
  }
}

} // namespace
