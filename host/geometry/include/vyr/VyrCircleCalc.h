// VyrCircleCalc.h: CVyrCircleCalc, circles from two points and arcs from
// three, sampled along the curve.
//
//   CVyrCircleCalc calc;
//   if (calc.Set3ArcPts(points)) {      // points 0, 1, 2
//     TVyrPhsPointList samples;
//     calc.Arc2Points(&samples);
//   }
//
// Conventions shared by every operation:
//   - Image coordinates: x to the right, y down. An angle theta is measured
//     from +x toward +y, and the point of the curve at theta is
//     centre + r * (cos theta, sin theta). "Increasing angle" therefore turns
//     from +x toward +y (clockwise as seen on the screen).
//   - Results are IEEE doubles computed without fused multiply-add or
//     fast-math; the only library functions used are std::sqrt (correctly
//     rounded everywhere), std::ldexp, std::ceil and std::fabs (exact). The
//     sine, cosine and arc tangent are the library's own, built from IEEE
//     double operations alone and correctly rounded except, possibly, where
//     the exact value lies within 2^-98 of its size of a midpoint between two
//     doubles (error then below 0.5 + 2^-44 units in the last place). Results
//     are therefore identical on every platform with IEEE double arithmetic,
//     whatever its libm.
//   - Decisions about the integer input (coincident, collinear, direction of
//     travel) are exact integer arithmetic on the 32-bit coordinates, never a
//     floating-point tolerance. 128-bit integers are not used, so the code
//     builds unchanged for 32-bit targets (i686 mingw).
//   - Bounded work: a curve that would need more than kMaxSamples samples is
//     refused by its setter (REFUSAL_TOO_LARGE) before anything is allocated.
//
// Sampling (Arc2Points): consecutive samples are equal angular steps apart.
// The number of steps is n = ceil(L), L the arc length r * |sweep| in pixels,
// so the spacing along the curve, L / n, is at most 1 pixel and as close to 1
// as a whole number of steps allows (n - 1 steps would space them more than 1
// pixel apart). The straight-line distance between consecutive samples is the
// chord 2 r sin(|sweep| / (2 n)), never more than the arc spacing. L and n
// are computed in double: where L lies within a few units in the last place of
// an integer, n may differ by one from the mathematically exact count.
//   - An arc has n + 1 samples: point 0 exactly, n - 1 inner samples, point 2
//     exactly, in the order of travel from point 0 through point 1.
//   - A full circle has N = ceil(2 pi r) samples: point 1 exactly first, then
//     once around in the direction of increasing angle; the first sample is
//     not repeated at the end. A circle of radius 1 has ceil(2 pi) = 7.
// Sample k lies at centre + r (cos theta_k, sin theta_k), theta_k = start +
// k * sweep / n. The curve is cut into runs of about sqrt(1.5 N) samples: the
// first sample of each run is computed directly from the anchor (point 0 of
// an arc, point 1 of a circle) in the cancellation-free form
// anchor + 2 r sin(t / 2) (-sin(start + t / 2), cos(start + t / 2)),
// t = theta_k - start, and the others of the run by turning it through a
// table of sines taken once per curve. No error is carried from run to run,
// and nothing cancels when the radius is much larger than the arc (three
// almost collinear points): a sample's error stays a few units in the last
// place of its distance from the anchor.
#pragma once

#include <vyr/VyrGeometryExport.h>
#include <vyr/VyrPoint.h>
#include <vyr/VyrVector.h>

class VYRGEOMETRY_EXPORT CVyrCircleCalc {
public:
  /// Why the last setter refused its points.
  enum ERefusal : int {
    REFUSAL_NONE = 0,        ///< accepted, or no setter called yet
    REFUSAL_POINT_COUNT = 1, ///< not the number of points the setter takes
    REFUSAL_COINCIDENT = 2,  ///< two of the points are the same pixel
    REFUSAL_COLLINEAR = 3,   ///< the three points lie on one straight line
    REFUSAL_TOO_LARGE = 4,   ///< the curve would need more than kMaxSamples samples
  };

  /// Largest number of samples a curve may have (2^24).
  static constexpr unsigned int kMaxSamples = 1u << 24;

  /// No curve: IsValid() is false, GetRefusal() is REFUSAL_NONE, every getter
  /// returns 0.
  CVyrCircleCalc() noexcept;
  ~CVyrCircleCalc();

  /// The full circle about point 0 through point 1.
  ///
  /// Refused (false) when `points` does not hold exactly two points
  /// (REFUSAL_POINT_COUNT), when they coincide (REFUSAL_COINCIDENT), or when
  /// ceil(2 pi r) > kMaxSamples (REFUSAL_TOO_LARGE; radius about 2,670,177 or
  /// more). The checks are made in that order and the first that fails is
  /// recorded. The centre is point 0 exactly, r the distance to point 1, the
  /// start angle that of point 1 and the sweep 2 pi.
  ///
  /// Every call replaces the previous curve: after a refusal IsValid() is
  /// false, every getter but GetRefusal() returns 0, and Arc2Points writes
  /// nothing.
  bool Set2CirclePts(const TVyrVector<TVyrPoint<int, 5>, 4101>& points);

  /// The arc of the circle through the three points that runs from point 0
  /// through point 1 to point 2.
  ///
  /// Refused (false), checked in this order, when `points` does not hold
  /// exactly three points (REFUSAL_POINT_COUNT), when any two of them
  /// coincide (REFUSAL_COINCIDENT; also point 0 == point 2), when the three
  /// are collinear (REFUSAL_COLLINEAR), or when the arc would need more than
  /// kMaxSamples samples, that is ceil(L) + 1 > kMaxSamples
  /// (REFUSAL_TOO_LARGE).
  ///
  /// Collinearity is decided exactly for any 32-bit coordinates: the cross
  /// product of the differences is nonzero in magnitude below 2^64 (twice the
  /// triangle's area, at most its bounding box's area), so it is zero exactly
  /// when it is zero modulo 2^64, which unsigned 64-bit arithmetic computes.
  /// An arc is longer than the distance from point 0 to either other point,
  /// so one whose points differ by 2^24 or more in a coordinate is refused as
  /// too large at once; below that bound all further integer arithmetic fits
  /// in 64 bits exactly.
  ///
  /// The direction of travel is the sign of the exact cross product (positive:
  /// increasing angle). The centre is computed relative to point 0, from
  /// numerators that are exact integers rounded once to double, and the signed
  /// sweep from the exact turning angle at point 1:
  /// sweep = 2 atan2(cross(d1, d2), dot(d1, d2)), d1 = p1 - p0, d2 = p2 - p1
  /// (inscribed angle theorem), so it is accurate for very flat and for
  /// almost-full arcs alike. |sweep| < 2 pi.
  ///
  /// A refusal leaves no curve, as for Set2CirclePts.
  bool Set3ArcPts(const TVyrVector<TVyrPoint<int, 5>, 4101>& points);

  /// Appends the GetSampleCount() samples of the curve accepted by the last
  /// setter to `*samples` (normally passed empty), in the order of travel,
  /// growing the list once; writes nothing when no setter accepted or
  /// `samples` is null. Throws std::bad_alloc when the list cannot grow (the
  /// list then keeps its points) and std::length_error when its size would
  /// exceed the largest unsigned int.
  void Arc2Points(TVyrVector<TVyrPoint<double, 6>, 4100>* samples) const;

  /// Why the last setter refused, or REFUSAL_NONE after an acceptance.
  ERefusal GetRefusal() const noexcept { return m_eRefusal; }
  /// True after a setter accepted its points.
  bool IsValid() const noexcept { return m_bValid; }
  /// True when the accepted curve is a full circle (Set2CirclePts).
  bool IsFullCircle() const noexcept { return m_bFullCircle; }
  /// Centre of the circle. For an arc it is point 0 plus the offset computed
  /// relative to point 0, rounded to double; for a very large radius that
  /// rounding can exceed the samples' own error.
  double GetCentreX() const noexcept { return m_dCentreX; }
  double GetCentreY() const noexcept { return m_dCentreY; }
  double GetRadius() const noexcept { return m_dRadius; }
  /// Angle of the first sample, radians in [-pi, pi], measured from +x toward
  /// +y.
  double GetStartAngle() const noexcept { return m_dStartAngle; }
  /// Signed angle swept from the first sample to the last (2*pi for a circle):
  /// positive when the samples run in the direction of increasing angle.
  double GetSweep() const noexcept { return m_dSweep; }
  /// Number of samples Arc2Points writes: n + 1 for an arc, N for a circle,
  /// at most kMaxSamples; 0 without a curve.
  unsigned int GetSampleCount() const noexcept { return m_nSamples; }

private:
  void Clear(ERefusal refusal) noexcept;

  ERefusal m_eRefusal;
  bool m_bValid;
  bool m_bFullCircle;
  double m_dCentreX;
  double m_dCentreY;
  double m_dRadius;
  double m_dStartAngle;
  double m_dSweep;
  unsigned int m_nSamples;
  /// Equal angular steps between consecutive samples: n for an arc, N for a
  /// circle.
  unsigned int m_nSteps;
  /// The first sample, exactly: point 0 of an arc, point 1 of a circle.
  TVyrPoint<int, 5> m_First;
  /// The last sample of an arc, exactly: point 2. Unused for a circle.
  TVyrPoint<int, 5> m_Last;
};
