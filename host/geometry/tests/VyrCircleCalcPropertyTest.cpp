// VyrCircleCalcPropertyTest.cpp: geometric properties of CVyrCircleCalc,
// checked over seeded random point sets against an independent reference
// computed in plain double from the absolute coordinates.
#include "VyrCircleCalcTestSupport.h"

#include <vyr/VyrCircleCalc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace circletest;

/// Curves with more samples than this are checked by their parameters only,
/// so that the tests stay fast and small.
constexpr unsigned int kSampleLimit = 200000;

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
