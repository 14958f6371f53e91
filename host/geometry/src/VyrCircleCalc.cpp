// VyrCircleCalc.cpp: CVyrCircleCalc. The choices are documented in the header.
#include <vyr/VyrCircleCalc.h>

#include "VyrTrig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VYR_CIRCLE_SSE2 1
#endif

#ifdef _WIN32
// A client that takes the constant's address reads it from the DLL: this
// definition makes the DLL export it.
constexpr unsigned int CVyrCircleCalc::kMaxSamples;
#endif

namespace {

using LogPoint = TVyrPoint<int, 5>;

constexpr double kTwoPi = 6.283185307179586; // 2 pi rounded to double

/// Coordinate differences at or above this bound make a curve too large (see
/// Set3ArcPts); below it every product used here fits in 64 bits exactly.
constexpr std::int64_t kDiffBound = std::int64_t{1} << 24;

std::int64_t Diff(int a, int b) noexcept { return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b); }

std::int64_t Abs64(std::int64_t v) noexcept { return v < 0 ? -v : v; }

/// The exact integer value hi * 2^24 + lo rounded once to double, for
/// |hi| < 2^53 and |lo| < 2^53: both terms are exact doubles (scaling by a
/// power of two is exact), so only the sum rounds.
double SplitToDouble(std::int64_t hi, std::int64_t lo) noexcept {
  return std::ldexp(static_cast<double>(hi), 24) + static_cast<double>(lo);
}

/// (p * Q - q * P) rounded once to double, exactly computed for |p|, |q| < 2^24
/// and 0 <= P, Q < 2^49: Q and P are split at bit 24 so that every partial
/// product fits in 64 bits.
double CrossWeighted(std::int64_t p, std::int64_t bigQ, std::int64_t q, std::int64_t bigP) noexcept {
  constexpr std::int64_t kLowMask = (std::int64_t{1} << 24) - 1;
  const std::int64_t hi = p * (bigQ >> 24) - q * (bigP >> 24);           // |.| < 2^50
  const std::int64_t lo = p * (bigQ & kLowMask) - q * (bigP & kLowMask); // |.| < 2^49
  return SplitToDouble(hi, lo);
}

} // namespace

CVyrCircleCalc::CVyrCircleCalc() noexcept
    : m_eRefusal(REFUSAL_NONE), m_bValid(false), m_bFullCircle(false), m_dCentreX(0.0), m_dCentreY(0.0), m_dRadius(0.0),
      m_dStartAngle(0.0), m_dSweep(0.0), m_nSamples(0), m_nSteps(0), m_First(), m_Last() {}

CVyrCircleCalc::~CVyrCircleCalc() = default;

void CVyrCircleCalc::Clear(ERefusal refusal) noexcept {
  m_eRefusal = refusal;
  m_bValid = false;
  m_bFullCircle = false;
  m_dCentreX = 0.0;
  m_dCentreY = 0.0;
  m_dRadius = 0.0;
  m_dStartAngle = 0.0;
  m_dSweep = 0.0;
  m_nSamples = 0;
  m_nSteps = 0;
  m_First = LogPoint();
  m_Last = LogPoint();
}

bool CVyrCircleCalc::Set2CirclePts(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) {
  if (points.GetSize() != 2) {
    Clear(REFUSAL_POINT_COUNT);
    return false;
  }
  const LogPoint centre = points[0];
  const LogPoint rim = points[1];
  if (centre == rim) {
    Clear(REFUSAL_COINCIDENT);
    return false;
  }
  // Differences below 2^33 in magnitude: exact as doubles.
  const double dx = static_cast<double>(Diff(rim.x, centre.x));
  const double dy = static_cast<double>(Diff(rim.y, centre.y));
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double length = kTwoPi * radius;
  if (!(length <= static_cast<double>(kMaxSamples))) {
    Clear(REFUSAL_TOO_LARGE);
    return false;
  }
  const auto steps = static_cast<unsigned int>(std::ceil(length)); // >= 7 since radius >= 1

  Clear(REFUSAL_NONE);
  m_bValid = true;
  m_bFullCircle = true;
  m_dCentreX = static_cast<double>(centre.x);
  m_dCentreY = static_cast<double>(centre.y);
  m_dRadius = radius;
  m_dStartAngle = vyr::trig::Atan2(dy, dx);
  m_dSweep = kTwoPi;
  m_nSteps = steps;
  m_nSamples = steps;
  m_First = rim;
  m_Last = rim;
  return true;
}

bool CVyrCircleCalc::Set3ArcPts(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) {
  if (points.GetSize() != 3) {
    Clear(REFUSAL_POINT_COUNT);
    return false;
  }
  const LogPoint p0 = points[0];
  const LogPoint p1 = points[1];
  const LogPoint p2 = points[2];
  if (p0 == p1 || p1 == p2 || p0 == p2) {
    Clear(REFUSAL_COINCIDENT);
    return false;
  }

  // b = p1 - p0, c = p2 - p0; each component below 2^33 in magnitude.
  const std::int64_t bx = Diff(p1.x, p0.x);
  const std::int64_t by = Diff(p1.y, p0.y);
  const std::int64_t cx = Diff(p2.x, p0.x);
  const std::int64_t cy = Diff(p2.y, p0.y);

  // Collinear exactly when bx*cy - by*cx == 0. Its magnitude is below 2^64
  // (at most the area of the bounding box, (2^32 - 1)^2), so it is zero
  // exactly when it is zero modulo 2^64: wrapping unsigned arithmetic decides.
  {
    const auto ubx = static_cast<std::uint64_t>(bx);
    const auto uby = static_cast<std::uint64_t>(by);
    const auto ucx = static_cast<std::uint64_t>(cx);
    const auto ucy = static_cast<std::uint64_t>(cy);
    if (ubx * ucy - uby * ucx == 0) {
      Clear(REFUSAL_COLLINEAR);
      return false;
    }
  }

  // The arc is longer than |p1 - p0| and |p2 - p0|, each at least the largest
  // coordinate difference: a difference of 2^24 or more needs at least
  // 2^24 + 2 samples.
  if (Abs64(bx) >= kDiffBound || Abs64(by) >= kDiffBound || Abs64(cx) >= kDiffBound || Abs64(cy) >= kDiffBound) {
    Clear(REFUSAL_TOO_LARGE);
    return false;
  }

  // From here every product of two differences fits in 64 bits exactly.
  const std::int64_t cross = bx * cy - by * cx;               // nonzero, |.| < 2^49
  const std::int64_t bb = bx * bx + by * by;                  // |b|^2 < 2^49
  const std::int64_t cc = cx * cx + cy * cy;                  // |c|^2 < 2^49
  const std::int64_t dot12 = bx * (cx - bx) + by * (cy - by); // dot(d1, d2), |.| < 2^50

  // Circumcentre relative to p0: u = (cy*bb - by*cc, bx*cc - cx*bb) / (2 cross).
  // The numerators are exact integers below 2^74, rounded once; the
  // denominator is exact.
  const double denom = 2.0 * static_cast<double>(cross);
  const double ux = CrossWeighted(cy, bb, by, cc) / denom;
  const double uy = CrossWeighted(bx, cc, cx, bb) / denom;
  const double radius = std::sqrt(ux * ux + uy * uy);

  // Signed sweep: twice the turning angle at p1 from d1 = b to d2 = c - b.
  // cross(d1, d2) == cross(b, c); both arguments are exact doubles.
  const double sweep = 2.0 * vyr::trig::Atan2(static_cast<double>(cross), static_cast<double>(dot12));
  const double length = radius * std::fabs(sweep);
  // n steps need n + 1 <= kMaxSamples samples.
  if (!(length <= static_cast<double>(kMaxSamples - 1u))) {
    Clear(REFUSAL_TOO_LARGE);
    return false;
  }
  auto steps = static_cast<unsigned int>(std::ceil(length));
  if (steps < 1u) {
    steps = 1u; // cannot happen (length > |c| >= 1); kept so the division below is safe
  }

  Clear(REFUSAL_NONE);
  m_bValid = true;
  m_bFullCircle = false;
  m_dCentreX = static_cast<double>(p0.x) + ux;
  m_dCentreY = static_cast<double>(p0.y) + uy;
  m_dRadius = radius;
  m_dStartAngle = vyr::trig::Atan2(-uy, -ux);
  m_dSweep = sweep;
  m_nSteps = steps;
  m_nSamples = steps + 1u;
  m_First = p0;
  m_Last = p2;
  return true;
}

void CVyrCircleCalc::Arc2Points(TVyrVector<TVyrPoint<double, 6>, 4100>* samples) const {
  if (samples == nullptr || !m_bValid || m_nSamples == 0) {
    return;
  }
  const unsigned int oldSize = samples->GetSize();
  if (m_nSamples > std::numeric_limits<unsigned int>::max() - oldSize) {
    throw std::length_error("CVyrCircleCalc::Arc2Points: sample list too long");
  }
  samples->SetSize(oldSize + m_nSamples); // the one allocation
  TVyrPoint<double, 6>* out = samples->GetStorage() + oldSize;

  const double anchorX = static_cast<double>(m_First.x);
  const double anchorY = static_cast<double>(m_First.y);
  const double halfSweep = 0.5 * m_dSweep;
  const double steps = static_cast<double>(m_nSteps);
  const double twoR = 2.0 * m_dRadius;
  const double step = m_dSweep / steps; // the angle from one sample to the next

  // The curve is cut into runs of `run` samples. The first sample of each
  // run is computed directly from the anchor, its own angle theta_k and the
  // radius (three sines and cosines); the others by turning that sample
  // about the centre through j steps, j = 1 .. run - 1, with the sines of
  // j * step and j * step / 2 taken once for the whole curve. Errors thus do
  // not accumulate from run to run, and a sample's error stays a few units in
  // the last place of its distance from the anchor. The run length balances
  // the sines of the table against those of the runs' first samples.
  constexpr unsigned int kMaxRun = 256;
  unsigned int run = static_cast<unsigned int>(std::sqrt(1.5 * static_cast<double>(m_nSamples)));
  run = std::min(std::max(run, 8u), kMaxRun);
  // Turning q = (qx, qy) through j steps adds c * (qx, qy) + s * (-qy, qx)
  // with s = sin(j step) and c = cos(j step) - 1 = -2 sin^2(j step / 2), the
  // form that keeps c exact to its last bits for small angles. Each is kept
  // twice, for both coordinates at once.
  double sines[2 * kMaxRun];
  double cosines[2 * kMaxRun]; // cos - 1
  const unsigned int used = std::min(run, m_nSamples);
  for (unsigned int j = 1; j < used; ++j) {
    const double angle = static_cast<double>(j) * step;
    // For even j, 0.5 * angle is exactly the angle of j / 2 (j * step rounds
    // to twice what (j / 2) * step rounds to): its sine is in the table.
    const double half = (j % 2u == 0u) ? sines[j] : vyr::trig::Sin(0.5 * angle);
    sines[2 * j] = sines[2 * j + 1] = vyr::trig::Sin(angle);
    cosines[2 * j] = cosines[2 * j + 1] = -2.0 * half * half;
  }
  // The anchor relative to the centre: r (cos start, sin start).
  double sinStart = 0.0;
  double cosStart = 0.0;
  vyr::trig::SinCos(m_dStartAngle, &sinStart, &cosStart);
  const double fromCentreX = m_dRadius * cosStart;
  const double fromCentreY = m_dRadius * sinStart;

  for (unsigned int first = 0; first < m_nSamples; first += run) {
    double x = anchorX;
    double y = anchorY;
    double dx = 0.0; // the run's first sample less the anchor
    double dy = 0.0;
    if (first != 0) {
      // h = (theta_k - start) / 2; exactly halfSweep at k == steps.
      const double h = (static_cast<double>(first) / steps) * halfSweep;
      const double phi = m_dStartAngle + h; // direction of the chord minus pi/2
      double sinPhi = 0.0;
      double cosPhi = 0.0;
      vyr::trig::SinCos(phi, &sinPhi, &cosPhi);
      // phi == h when the curve starts at angle 0 (a rim point level with
      // the centre): then sin h is at hand.
      const double chord = twoR * (phi == h ? sinPhi : vyr::trig::Sin(h)); // signed chord length from the anchor
      dx = -chord * sinPhi;
      dy = chord * cosPhi;
      x = anchorX + dx;
      y = anchorY + dy;
    }
    out[first] = TVyrPoint<double, 6>(x, y);
    // The run's first sample relative to the centre, summed from parts that
    // are each accurate: no centre coordinates, which may be far off.
    const double qx = fromCentreX + dx;
    const double qy = fromCentreY + dy;
    const unsigned int last = std::min(first + run, m_nSamples);
#ifdef VYR_CIRCLE_SSE2
    // The same operations as below, both coordinates in one register.
    const __m128d base = _mm_set_pd(y, x);
    const __m128d q = _mm_set_pd(qy, qx);
    const __m128d turned = _mm_set_pd(qx, -qy);
    for (unsigned int k = first + 1; k < last; ++k) {
      const unsigned int j = k - first;
      const __m128d shift =
          _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(cosines + 2 * j), q), _mm_mul_pd(_mm_loadu_pd(sines + 2 * j), turned));
      _mm_storeu_pd(&out[k].x, _mm_add_pd(base, shift)); // x and y are adjacent members
    }
#else
    for (unsigned int k = first + 1; k < last; ++k) {
      const unsigned int j = k - first;
      const double c = cosines[2 * j];
      const double s = sines[2 * j];
      out[k] = TVyrPoint<double, 6>(x + (c * qx + s * -qy), y + (c * qy + s * qx));
    }
#endif
  }
  if (!m_bFullCircle) {
    out[m_nSamples - 1] = TVyrPoint<double, 6>(static_cast<double>(m_Last.x), static_cast<double>(m_Last.y));
  }
}
