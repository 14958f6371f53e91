#include <vyr/VyrProfilePath.h>

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include "VyrLinspace.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using vyr::profile::Linspace;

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

bool AllFinite(const TVyrPhsPointList& vertices) noexcept {
  for (const TVyrPhsPoint& v : vertices) {
    if (!IsFinite(v.x, v.y)) {
      return false;
    }
  }
  return true;
}

bool HasRepeatedPoint(const TVyrPhsPointList& vertices) noexcept {
  for (unsigned int i = 0; i + 1 < vertices.GetSize(); ++i) {
    if (vertices[i].x == vertices[i + 1].x && vertices[i].y == vertices[i + 1].y) {
      return true;
    }
  }
  return false;
}

// The unit normal (ty, -tx) / |t| of a direction t, (0, -1) for none.
TVyrPhsPoint NormalOfDirection(double tx, double ty) noexcept {
  const double length = std::sqrt(tx * tx + ty * ty);
  if (!(length > 0.0) || !std::isfinite(length)) {
    return {0.0, -1.0};
  }
  return {ty / length, -tx / length};
}

// ---- The round join: the angle through which the direction turns at each
// vertex, and the steps its fan of normals takes.

// The signed angle from segment a's direction to segment b's, in [-pi, pi];
// a reversal turns through +pi.
double TurnAngle(const SSegment& a, const SSegment& b) noexcept {
  const double ax = a.x1 - a.x0;
  const double ay = a.y1 - a.y0;
  const double bx = b.x1 - b.x0;
  const double by = b.y1 - b.y0;
  const double cross = ax * by - ay * bx;
  const double dot = ax * bx + ay * by;
  if (cross == 0.0 && dot < 0.0) {
    return 3.14159265358979323846;
  }
  return std::atan2(cross, dot);
}

// ---- The spline: a natural cubic of x and of y in each knot interval.

// Gauss-Legendre nodes and weights, 8 points on [-1, 1], the positive half.
constexpr double kGaussX[4] = {0.18343464249564978, 0.525532409916329, 0.7966664774136267, 0.9602898564975362};
constexpr double kGaussW[4] = {0.36268378337836177, 0.31370664587788705, 0.22238103445337434, 0.10122853629037669};

// One piece, p(u) = a + b u + c u^2 + d u^3 for u in [0, h].
struct SCubic {
  double ax, bx, cx, dx;
  double ay, by, cy, dy;
  double h;

  TVyrPhsPoint At(double u) const noexcept {
    return {((dx * u + cx) * u + bx) * u + ax, ((dy * u + cy) * u + by) * u + ay};
  }
  double Speed(double u) const noexcept {
    const double tx = (3.0 * dx * u + 2.0 * cx) * u + bx;
    const double ty = (3.0 * dy * u + 2.0 * cy) * u + by;
    return std::sqrt(tx * tx + ty * ty);
  }
  // The normal of the tangent; where the curve stops (a cusp) its direction
  // is that of the second derivative.
  TVyrPhsPoint Normal(double u) const noexcept {
    const double tx = (3.0 * dx * u + 2.0 * cx) * u + bx;
    const double ty = (3.0 * dy * u + 2.0 * cy) * u + by;
    if (tx != 0.0 || ty != 0.0) {
      return NormalOfDirection(tx, ty);
    }
    return NormalOfDirection(6.0 * dx * u + 2.0 * cx, 6.0 * dy * u + 2.0 * cy);
  }
  // The arc length from u0 to u1 by 8-point Gauss-Legendre.
  double Length(double u0, double u1) const noexcept {
    const double mid = 0.5 * (u0 + u1);
    const double half = 0.5 * (u1 - u0);
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
      sum += kGaussW[k] * (Speed(mid - half * kGaussX[k]) + Speed(mid + half * kGaussX[k]));
    }
    return sum * half;
  }
};

// The natural cubic spline through `vertices` (consecutive ones distinct)
// over the knots t(i+1) = t(i) + sqrt(|v(i+1) - v(i)|): the second
// derivatives by the tridiagonal system of the natural end conditions, then
// each piece in its own u = t - t(i).
std::vector<SCubic> FitSpline(const TVyrPhsPointList& vertices) {
  const unsigned int n = vertices.GetSize();
  std::vector<double> h(n - 1);
  for (unsigned int i = 0; i + 1 < n; ++i) {
    const double dx = vertices[i + 1].x - vertices[i].x;
    const double dy = vertices[i + 1].y - vertices[i].y;
    h[i] = std::sqrt(std::sqrt(dx * dx + dy * dy));
  }
  // Second derivatives m, zero at both ends; the inner ones by the Thomas
  // algorithm (the system is diagonally dominant).
  std::vector<double> mx(n, 0.0);
  std::vector<double> my(n, 0.0);
  if (n > 2) {
    const unsigned int inner = n - 2;
    std::vector<double> diag(inner);
    std::vector<double> rx(inner);
    std::vector<double> ry(inner);
    for (unsigned int k = 0; k < inner; ++k) {
      const unsigned int i = k + 1;
      diag[k] = 2.0 * (h[i - 1] + h[i]);
      rx[k] = 6.0 * ((vertices[i + 1].x - vertices[i].x) / h[i] - (vertices[i].x - vertices[i - 1].x) / h[i - 1]);
      ry[k] = 6.0 * ((vertices[i + 1].y - vertices[i].y) / h[i] - (vertices[i].y - vertices[i - 1].y) / h[i - 1]);
    }
    // Row k couples m(k) (sub-diagonal h[k]) and m(k + 2) (super-diagonal
    // h[k + 1]) in the inner numbering.
    for (unsigned int k = 1; k < inner; ++k) {
      const double f = h[k] / diag[k - 1];
      diag[k] -= f * h[k];
      rx[k] -= f * rx[k - 1];
      ry[k] -= f * ry[k - 1];
    }
    for (unsigned int k = inner; k-- > 0;) {
      const double upX = k + 1 < inner ? mx[k + 2] : 0.0;
      const double upY = k + 1 < inner ? my[k + 2] : 0.0;
      mx[k + 1] = (rx[k] - h[k + 1] * upX) / diag[k];
      my[k + 1] = (ry[k] - h[k + 1] * upY) / diag[k];
    }
  }
  std::vector<SCubic> pieces(n - 1);
  for (unsigned int i = 0; i + 1 < n; ++i) {
    const double hi = h[i];
    const TVyrPhsPoint& p0 = vertices[i];
    const TVyrPhsPoint& p1 = vertices[i + 1];
    SCubic& c = pieces[i];
    c.h = hi;
    c.ax = p0.x;
    c.bx = (p1.x - p0.x) / hi - hi * (2.0 * mx[i] + mx[i + 1]) / 6.0;
    c.cx = mx[i] / 2.0;
    c.dx = (mx[i + 1] - mx[i]) / (6.0 * hi);
    c.ay = p0.y;
    c.by = (p1.y - p0.y) / hi - hi * (2.0 * my[i] + my[i + 1]) / 6.0;
    c.cy = my[i] / 2.0;
    c.dy = (my[i + 1] - my[i]) / (6.0 * hi);
  }
  return pieces;
}

// Walks a piece's arc length in intervals over which the Gauss-Legendre rule
// has converged (halved until the halves agree with the whole), calling
// visit(u0, u1, length) in order. The same piece always gives the same
// intervals and lengths.
template <class F> void WalkArc(const SCubic& c, double u0, double u1, double whole, int depth, F&& visit) {
  const double mid = 0.5 * (u0 + u1);
  const double left = c.Length(u0, mid);
  const double right = c.Length(mid, u1);
  const double halves = left + right;
  if (depth >= 40 || std::fabs(halves - whole) <= 1e-13 * (1.0 + halves)) {
    visit(u0, mid, left);
    visit(mid, u1, right);
    return;
  }
  WalkArc(c, u0, mid, left, depth + 1, visit);
  WalkArc(c, mid, u1, right, depth + 1, visit);
}

// The u in [u0, u1] at which the arc from u0 is `target` long (0 <= target
// <= length of the interval): Newton's steps kept inside a shrinking
// bracket, halving where a step would leave it.
double InvertArc(const SCubic& c, double u0, double u1, double length, double target) noexcept {
  double lo = u0;
  double hi = u1;
  double u = length > 0.0 ? u0 + (u1 - u0) * (target / length) : u0;
  // Within rounding of the interval's length, however long it is.
  const double tolerance = 1e-12 * (1.0 + length);
  for (int iter = 0; iter < 100; ++iter) {
    const double f = c.Length(u0, u) - target;
    if (std::fabs(f) <= tolerance) {
      break;
    }
    if (f < 0.0) {
      lo = u;
    } else {
      hi = u;
    }
    const double speed = c.Speed(u);
    double next = speed > 0.0 ? u - f / speed : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) {
      next = 0.5 * (lo + hi);
    }
    if (next == u) {
      break;
    }
    u = next;
  }
  return u;
}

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
  return SetPolyline(vertices, JOIN_SEGMENT, 1);
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetPolyline(const TVyrPhsPointList& vertices, JOIN_TYPE join, int width) {
  Clear();
  if ((join != JOIN_SEGMENT && join != JOIN_ROUND) || width < 1) {
    return ERR_BAD_JOIN;
  }
  const unsigned int count = vertices.GetSize();
  if (count < 2) {
    return ERR_TOO_FEW_POINTS;
  }
  if (!AllFinite(vertices)) {
    return ERR_NOT_FINITE;
  }
  const bool round = join == JOIN_ROUND;
  if (round && HasRepeatedPoint(vertices)) {
    return ERR_REPEATED_POINT;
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
  // The fan at each inner vertex: steps of the angle that move the band's
  // outer path (at (width - 1) / 2) by at most one pixel.
  std::vector<unsigned int> fans(round ? count : 0, 0);
  std::vector<double> turns(round ? count : 0, 0.0);
  const double reach = static_cast<double>(width - 1) / 2.0;
  for (unsigned int v = 1; round && v + 1 < count; ++v) {
    turns[v] = TurnAngle(segments[v - 1], segments[v]);
    const double steps = std::ceil(reach * std::fabs(turns[v]));
    if (!(steps <= static_cast<double>(kMaxSamples - total))) {
      return ERR_TOO_LONG;
    }
    fans[v] = static_cast<unsigned int>(steps);
    total += fans[v];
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
    // The vertex again for each step of its fan, the last with the next
    // segment's own normal.
    const unsigned int fan = s + 1 < segments.size() && round ? fans[s + 1] : 0;
    for (unsigned int j = 1; j <= fan; ++j) {
      TVyrPhsPoint turned = NormalOf(segments[s + 1]);
      if (j < fan) {
        const double angle = turns[s + 1] * static_cast<double>(j) / static_cast<double>(fan);
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        turned = {cs * normal.x - sn * normal.y, sn * normal.x + cs * normal.y};
      }
      samples.Add({seg.x1, seg.y1});
      normals.Add(turned);
    }
  }
  m_Samples = std::move(samples);
  m_Normals = std::move(normals);
  return ERR_NONE;
}

CVyrProfilePath::ERR_TYPE CVyrProfilePath::SetSpline(const TVyrPhsPointList& vertices) {
  Clear();
  const unsigned int count = vertices.GetSize();
  if (count < 2) {
    return ERR_TOO_FEW_POINTS;
  }
  if (!AllFinite(vertices)) {
    return ERR_NOT_FINITE;
  }
  if (HasRepeatedPoint(vertices)) {
    return ERR_REPEATED_POINT;
  }
  // The curve is at least as long as the polyline through its vertices: a
  // polyline too long is refused before anything is fitted.
  double chord = 0.0;
  for (unsigned int i = 0; i + 1 < count; ++i) {
    const double dx = vertices[i + 1].x - vertices[i].x;
    const double dy = vertices[i + 1].y - vertices[i].y;
    chord += std::sqrt(dx * dx + dy * dy);
  }
  if (!(chord + 1.0 <= static_cast<double>(kMaxSamples))) {
    return ERR_TOO_LONG;
  }
  const std::vector<SCubic> pieces = FitSpline(vertices);
  // The arc length first, so that no samples are allocated for a curve too
  // long; the second walk repeats the same sums and places the samples.
  double length = 0.0;
  for (const SCubic& c : pieces) {
    WalkArc(c, 0.0, c.h, c.Length(0.0, c.h), 0, [&](double, double, double l) { length += l; });
  }
  if (!std::isfinite(length) || !(length + 1.0 <= static_cast<double>(kMaxSamples))) {
    return ERR_TOO_LONG;
  }
  // Samples at 0, 1, ..., total - 2 pixels of arc, then the last vertex.
  const auto total = static_cast<unsigned int>(std::ceil(length - 1e-6)) + 1;
  TVyrPhsPointList samples;
  TVyrPhsPointList normals;
  samples.Reserve(total);
  normals.Reserve(total);
  double walked = 0.0;
  unsigned int next = 0;
  for (const SCubic& c : pieces) {
    WalkArc(c, 0.0, c.h, c.Length(0.0, c.h), 0, [&](double u0, double u1, double l) {
      while (next + 1 < total && static_cast<double>(next) < walked + l) {
        const double u = next == 0 ? 0.0 : InvertArc(c, u0, u1, l, static_cast<double>(next) - walked);
        samples.Add(next == 0 ? vertices[0] : c.At(u));
        normals.Add(c.Normal(u));
        ++next;
      }
      walked += l;
    });
  }
  // Rounding may leave a target a hair beyond the walked length: it lies on
  // the last vertex then.
  const SCubic& last = pieces.back();
  while (samples.GetSize() < total) {
    samples.Add(vertices[count - 1]);
    normals.Add(last.Normal(last.h));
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
  case ERR_REPEATED_POINT: return "two consecutive points of the path are the same";
  case ERR_BAD_JOIN: return "unknown join, or a band width below 1";
  case ERR_NOT_FINITE: return "a coordinate is not a finite number";
  case ERR_TOO_LONG: {
    static const std::string text = "the path would have more than " + std::to_string(kMaxSamples) + " samples";
    return text.c_str();
  }
  }
  return "unknown error";
}
