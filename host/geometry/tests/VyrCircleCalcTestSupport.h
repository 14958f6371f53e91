// VyrCircleCalcTestSupport.h: what the tests of CVyrCircleCalc share: the
// point types, the sampling of a calculator, and the checks every accepted
// curve must pass (samples on the circle, equally spaced at most 1 apart, the
// smallest step count that keeps that spacing).
#pragma once

#include <vyr/VyrCircleCalc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace circletest {

using LogPoint = TVyrPoint<int, 5>;
using PhsPoint = TVyrPoint<double, 6>;
using LogList = TVyrVector<TVyrPoint<int, 5>, 4101>;
using PhsList = TVyrVector<TVyrPoint<double, 6>, 4100>;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

inline double Dist(double ax, double ay, double bx, double by) {
  const double dx = bx - ax;
  const double dy = by - ay;
  return std::sqrt(dx * dx + dy * dy);
}

inline double Dist(const PhsPoint& a, const PhsPoint& b) { return Dist(a.x, a.y, b.x, b.y); }

/// Angle normalised into [0, 2 pi).
inline double Wrap2Pi(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0.0) {
    a += kTwoPi;
  }
  return a;
}

inline PhsList Sample(const CVyrCircleCalc& calc) {
  PhsList samples;
  calc.Arc2Points(&samples);
  return samples;
}

/// Checks every sample of an accepted curve: at the radius from the centre,
/// equally spaced at most 1 apart, in the direction of the sweep.
inline void CheckSamples(const CVyrCircleCalc& calc, const PhsList& s) {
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
inline void CheckStepCount(const CVyrCircleCalc& calc) {
  const unsigned int steps = calc.IsFullCircle() ? calc.GetSampleCount() : calc.GetSampleCount() - 1;
  const double length = calc.GetRadius() * std::fabs(calc.GetSweep());
  ASSERT_GE(steps, 1u);
  EXPECT_LE(length / steps, 1.0);
  if (steps > 1) {
    EXPECT_GT(length / (steps - 1), 1.0);
  }
}

} // namespace circletest
