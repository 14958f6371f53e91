// VyrRegionFuzzModel.h: what the region fuzz target expects a line or an arc
// to hold, and the rules of the regions written out plainly (from their
// headers, not from their code) so that the target can predict every result.
//
//   SVyrFuzzRegionModel m;                 // image size, points, attributes
//   m.width = 8; m.height = 8; m.points = {{0, 0}, {7, 3}};
//   const std::optional<TVyrFuzzSamples> want = VyrFuzzLineSamples(m);
#pragma once

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrPoint.h>
#include <vyr/VyrRect.h>
#include <vyr/VyrVector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

using TVyrFuzzSamples = std::vector<TVyrPhsPoint>;

/// What a region is expected to hold.
struct SVyrFuzzRegionModel {
  unsigned int image = 0;
  int width = 0; ///< the bound image's size when the region was constructed
  int height = 0;
  std::vector<TVyrLogPoint> points;
  double thickness = 1.0;
  int label = 0;
  TVyrFuzzSamples installed; ///< non-empty: installed with SetPhysicalCoords
};

inline TVyrLogPointList VyrFuzzToList(const std::vector<TVyrLogPoint>& points) {
  TVyrLogPointList list;
  for (const TVyrLogPoint& p : points) {
    list.Add(p);
  }
  return list;
}

/// The line rule of VyrRxLine.h: axis-parallel lines step one pixel with both
/// ends included and may touch x = width / y = height; diagonal lines stay
/// within width - 1 / height - 1 and take ceil(L) serial steps of
/// ((x1 - x0) / L, (y1 - y0) / L), each added to the stored sample before it,
/// with L = hypot(|dx| + 1, |dy| + 1) correctly rounded. No samples (nullopt)
/// when the region refuses the points.
inline std::optional<TVyrFuzzSamples> VyrFuzzLineSamples(const SVyrFuzzRegionModel& m) {
  if (m.points.size() < 2) {
    return std::nullopt;
  }
  const std::int64_t x0 = m.points[0].x;
  const std::int64_t y0 = m.points[0].y;
  const std::int64_t x1 = m.points[1].x;
  const std::int64_t y1 = m.points[1].y;
  const bool axis = x0 == x1 || y0 == y1;
  const std::int64_t maxX = std::int64_t{m.width} - (axis ? 0 : 1);
  const std::int64_t maxY = std::int64_t{m.height} - (axis ? 0 : 1);
  for (const std::int64_t x : {x0, x1}) {
    if (x < 0 || x > maxX) {
      return std::nullopt;
    }
  }
  for (const std::int64_t y : {y0, y1}) {
    if (y < 0 || y > maxY) {
      return std::nullopt;
    }
  }
  TVyrFuzzSamples out;
  if (x0 == x1) {
    const std::int64_t step = y0 < y1 ? 1 : -1;
    for (std::int64_t y = y0;; y += step) {
      out.emplace_back(static_cast<double>(x0), static_cast<double>(y));
      if (y == y1) {
        break;
      }
    }
    return out;
  }
  if (y0 == y1) {
    const std::int64_t step = x0 < x1 ? 1 : -1;
    for (std::int64_t x = x0;; x += step) {
      out.emplace_back(static_cast<double>(x), static_cast<double>(y0));
      if (x == x1) {
        break;
      }
    }
    return out;
  }
  // Both points lie on an image of at most 2^16 pixels a side here, so the
  // sum of squares is exact and its square root is the correctly rounded L.
  const std::int64_t dx = (x1 > x0 ? x1 - x0 : x0 - x1) + 1;
  const std::int64_t dy = (y1 > y0 ? y1 - y0 : y0 - y1) + 1;
  const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
#ifdef VYR_EARLIER_EDITION
  const double reciprocal = 1.0 / length;
  const double sx = static_cast<double>(x1 - x0) * reciprocal;
  const double sy = static_cast<double>(y1 - y0) * reciprocal;
#else
  const double sx = static_cast<double>(x1 - x0) / length;
  const double sy = static_cast<double>(y1 - y0) / length;
#endif
  out.emplace_back(static_cast<double>(x0), static_cast<double>(y0));
  for (double i = 1.0; i < length; i += 1.0) {
    const TVyrPhsPoint before = out.back();
    out.emplace_back(before.x + sx, before.y + sy);
  }
  return out;
}

/// An arc's or a circle's samples: those of CVyrCircleCalc for the same points.
inline std::optional<TVyrFuzzSamples> VyrFuzzArcSamples(const SVyrFuzzRegionModel& m) {
  const TVyrLogPointList list = VyrFuzzToList(m.points);
  CVyrCircleCalc calc;
  bool accepted = false;
  if (list.GetSize() == 3) {
    accepted = calc.Set3ArcPts(list);
  } else if (list.GetSize() == 2) {
    accepted = calc.Set2CirclePts(list);
  }
  if (!accepted) {
    return std::nullopt;
  }
  TVyrPhsPointList samples;
  calc.Arc2Points(&samples);
  return TVyrFuzzSamples(samples.begin(), samples.end());
}

/// A line's rectangle: that of its first two logical points; of its one
/// point; zero without points.
inline RECT VyrFuzzLineRect(const SVyrFuzzRegionModel& m) {
  if (m.points.empty()) {
    return RECT{0, 0, 0, 0};
  }
  const TVyrLogPoint a = m.points[0];
  const TVyrLogPoint b = m.points.size() > 1 ? m.points[1] : a;
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// An arc's rectangle (VyrRxArc.h): the extent of its samples, NaN skipped,
/// each bound truncated toward zero and saturated to 32 bits; inverted
/// (INT_MAX, INT_MAX, INT_MIN, INT_MIN) when no sample counts. Truncation and
/// saturation keep the order of values, so the model takes the extent in
/// doubles first and converts its four bounds once.
inline RECT VyrFuzzArcRect(const std::optional<TVyrFuzzSamples>& samples) {
  static constexpr double kLow = -2147483648.0;
  static constexpr double kHigh = 2147483647.0;
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  bool any = false;
  if (samples) {
    for (const TVyrPhsPoint& p : *samples) {
      if (std::isnan(p.x) || std::isnan(p.y)) {
        continue;
      }
      any = true;
      left = std::fmin(left, p.x);
      top = std::fmin(top, p.y);
      right = std::fmax(right, p.x);
      bottom = std::fmax(bottom, p.y);
    }
  }
  if (!any) {
    return RECT{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  }
  const auto bound = [](double v) { return static_cast<std::int32_t>(std::trunc(std::clamp(v, kLow, kHigh))); };
  return RECT{bound(left), bound(top), bound(right), bound(bottom)};
}
