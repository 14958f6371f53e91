#include <vyr/VyrProfilePath.h>

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sample i of n evenly spaced from start to stop, both included, computed as
// numpy.linspace computes it (so that the same end points give the same
// points): start + i * step with step = (stop - start) / (n - 1), the last
// sample stop itself.
double Linspace(double start, double stop, unsigned int n, unsigned int i) noexcept {
  if (n == 1) {
    return start;
  }
  if (i == n - 1) {
    return stop;
  }
  const double div = static_cast<double>(n - 1);
  const double delta = stop - start;
  const double step = delta / div;
  if (step == 0.0) {
    return static_cast<double>(i) / div * delta + start;
  }
  return static_cast<double>(i) * step + start;
}

struct SSegment {
  double x0, y0, x1, y1;
  double length;
  unsigned int count; ///< ceil(length + 1)
};

// Measures a segment; false when its length is not finite or it would need
// more than `limit` samples.
bool Measure(double x0, double y0, double x1, double y1, unsigned int limit, SSegment& seg) noexcept {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length + 1.0 <= static_cast<double>(limit))) {
    return false;
  }
  seg = {x0, y0, x1, y1, length, static_cast<unsigned int>(std::ceil(length + 1.0))};
  return true;
}

TVyrPhsPoint NormalOf(const SSegment& seg) noexcept {
  if (seg.length == 0.0) {
    // No direction: taken as +x (as atan2(0, 0) = 0 takes it), so that a
    // band across a single point runs along the column, as scikit-image
    // lays it.
    return {0.0, -1.0};
  }
  return {(seg.y1 - seg.y0) / seg.length, -(seg.x1 - seg.x0) / seg.length};
}

bool IsFinite(double x, double y) noexcept { return std::isfinite(x) && std::isfinite(y); }

} // namespace

void CVyrProfilePath::Clear() noexcept {
  m_Samples.RemoveAll();
  m_Normals.RemoveAll();
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetLine(double x0, double y0, double x1, double y1) {
  TVyrPhsPointList vertices{{x0, y0}, {x1, y1}};
  return SetPolyline(vertices);
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetLine(double x0, double y0, double x1, double y1, unsigned int count,
                                                   const TVyrPhsPoint& normal) {
  Clear();
  if (!IsFinite(x0, y0) || !IsFinite(x1, y1) || !IsFinite(normal.x, normal.y)) {
    return ERR_NOT_FINITE;
  }
  if (count == 0 || count > kMaxSamples) {
    return ERR_TOO_LONG;
  }
  TVyrPhsPointList samples;
  TVyrPhsPointList normals;
  samples.Reserve(count);
  normals.Reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    samples.Add({Linspace(x0, x1, count, i), Linspace(y0, y1, count, i)});
    normals.Add(normal);
  }
  m_Samples = std::move(samples);
  m_Normals = std::move(normals);
  return ERR_NONE;
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetPolyline(const TVyrPhsPointList& vertices) {
  Clear();
  const unsigned int count = vertices.GetSize();
  if (count < 2) {
    return ERR_TOO_FEW_POINTS;
  }
  for (const TVyrPhsPoint& v : vertices) {
    if (!IsFinite(v.x, v.y)) {
      return ERR_NOT_FINITE;
    }
  }
  // Sizes first, so that no samples are allocated for a path that is too
  // long.
  std::vector<SSegment> segments(count - 1);
  unsigned int total = 1;
  for (unsigned int s = 0; s + 1 < count; ++s) {
    SSegment& seg = segments[s];
    if (!Measure(vertices[s].x, vertices[s].y, vertices[s + 1].x, vertices[s + 1].y, kMaxSamples, seg) ||
        seg.count - 1 > kMaxSamples - total) {
      return ERR_TOO_LONG;
    }
    total += seg.count - 1;
  }
  TVyrPhsPointList samples;
  TVyrPhsPointList normals;
  samples.Reserve(total);
  normals.Reserve(total);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const SSegment& seg = segments[s];
    const TVyrPhsPoint normal = NormalOf(seg);
    // A shared vertex is the last sample of the segment it ends.
    for (unsigned int i = s == 0 ? 0 : 1; i < seg.count; ++i) {
      samples.Add({Linspace(seg.x0, seg.x1, seg.count, i), Linspace(seg.y0, seg.y1, seg.count, i)});
      normals.Add(normal);
    }
  }
  m_Samples = std::move(samples);
  m_Normals = std::move(normals);
  return ERR_NONE;
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetRegion(CVyrRxUnidim& region) {
  Clear();
  TVyrPhsPointList samples;
  if (!region.GetPhysicalCoords(&samples) || samples.GetSize() == 0) {
    return ERR_NO_SAMPLES;
  }
  if (samples.GetSize() > kMaxSamples) {
    return ERR_TOO_LONG;
  }
  CVyrRoiCoords coords;
  region.GetLogicalCoords(&coords);
  TVyrPhsPointList normals;
  if (dynamic_cast<CVyrRxLine*>(&region) != nullptr && coords.GetSize() >= 2) {
    SSegment seg{};
    const TVyrLogPoint& a = coords[0];
    const TVyrLogPoint& b = coords[1];
    Measure(a.x, a.y, b.x, b.y, 0xFFFFFFFFu, seg);
    normals.SetSize(samples.GetSize());
    for (TVyrPhsPoint& n : normals) {
      n = NormalOf(seg);
    }
  } else if (dynamic_cast<CVyrRxArc*>(&region) != nullptr) {
    // CVyrRxArc keeps its centre to itself: the same calculator, given the
    // same points, finds it again (and refuses the points the region
    // refuses).
    CVyrCircleCalc calc;
    const bool accepted =
        coords.GetSize() == 3 ? calc.Set3ArcPts(coords) : coords.GetSize() == 2 && calc.Set2CirclePts(coords);
    if (accepted) {
      const double cx = calc.GetCentreX();
      const double cy = calc.GetCentreY();
      normals.SetSize(samples.GetSize());
      TVyrPhsPoint* n = normals.GetStorage();
      for (const TVyrPhsPoint& s : samples) {
        const double rx = s.x - cx;
        const double ry = s.y - cy;
        const double r = std::sqrt(rx * rx + ry * ry);
        *n++ = r > 0.0 ? TVyrPhsPoint{rx / r, ry / r} : TVyrPhsPoint{0.0, 0.0};
      }
    }
  }
  m_Samples = std::move(samples);
  m_Normals = std::move(normals);
  return ERR_NONE;
}

const char* CVyrProfilePath::Describe(ERR_TYPE err) noexcept {
  switch (err) {
  case ERR_NONE: return "no error";
  case ERR_NO_SAMPLES: return "the region has no samples";
  case ERR_TOO_FEW_POINTS: return "a path needs at least two points";
  case ERR_NOT_FINITE: return "a coordinate is not a finite number";
  case ERR_TOO_LONG: {
    static const std::string text = "the path would have more than " + std::to_string(kMaxSamples) + " samples";
    return text.c_str();
  }
  }
  return "unknown error";
}
