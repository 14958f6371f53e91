/*
 * Names region kinds and builds and queries simple regions, each held as a kind plus a list of
 * points. A circle is stored as two opposite corners of its bounding box, and the code that makes
 * it and the code that reads it back share a half-pixel offset that must change in both together.
 * Arcs become segmented lines, and parameters that cannot give one yield a region without points.
 */
#include <vyr/VyrRoi.h>

#include <cmath>
#include <utility>

const char* VyrRoiKindName(EVyrRoiKind kind) noexcept {
  switch (kind) {
  case VYR_ROI_LINE: return "line";
  case VYR_ROI_POLYLINE: return "segmented line";
  case VYR_ROI_FREELINE: return "freehand line";
  case VYR_ROI_OVAL: return "oval";
  case VYR_ROI_RECTANGLE: return "rectangle";
  case VYR_ROI_POLYGON: return "polygon";
  case VYR_ROI_FREEHAND: return "freehand area";
  case VYR_ROI_TRACED: return "traced area";
  case VYR_ROI_ANGLE: return "angle";
  case VYR_ROI_POINT: return "point";
  case VYR_ROI_COMPOSITE: return "composite";
  case VYR_ROI_ELLIPSE: return "ellipse";
  case VYR_ROI_ROTATED_RECT: return "rotated rectangle";
  case VYR_ROI_ROUNDED_RECT: return "rounded rectangle";
  case VYR_ROI_TEXT: return "text";
  case VYR_ROI_IMAGE: return "image";
  // Shares its text with VYR_ROI_POINT, so the text does not identify one kind.
  case VYR_ROI_MULTIPOINT: return "point";
  case VYR_ROI_MULTIPOLYGON: return "multipolygon";
  case VYR_ROI_UNKNOWN: break;
  }
  return "unknown";
}

SVyrRoi SVyrRoi::MakeLine(const std::string& name, double x0, double y0, double x1, double y1, double strokeWidth) {
  SVyrRoi roi;
  roi.name = name;
  roi.kind = VYR_ROI_LINE;
  roi.points = {{x0, y0}, {x1, y1}};
  roi.strokeWidth = strokeWidth;
  return roi;
}

SVyrRoi SVyrRoi::MakePolyline(const std::string& name, std::vector<SVyrRoiPoint> vertices, double strokeWidth) {
  SVyrRoi roi;
  roi.name = name;
  roi.kind = VYR_ROI_POLYLINE;
  roi.points = std::move(vertices);
  roi.strokeWidth = strokeWidth;
  return roi;
}

SVyrRoi SVyrRoi::MakeCircle(const std::string& name, double cx, double cy, double r, double strokeWidth) {
  SVyrRoi roi;
  roi.name = name;
  roi.kind = VYR_ROI_OVAL;
  // Centre 10 with radius 2 gives corners at 8.5 and 12.5; GetCircle takes the 0.5 off again.
  roi.points = {{cx + 0.5 - r, cy + 0.5 - r}, {cx + 0.5 + r, cy + 0.5 + r}};
  roi.strokeWidth = strokeWidth;
  return roi;
}

SVyrRoi SVyrRoi::MakeArc(const std::string& name, double cx, double cy, double r, double a0, double a1,
                         double strokeWidth, double step) {
  constexpr double kTwoPi = 6.283185307179586;
  SVyrRoi roi;
  roi.name = name;
  roi.kind = VYR_ROI_POLYLINE;
  roi.strokeWidth = strokeWidth;
  const double sweep = a1 - a0;
  // An unusable arc keeps its name, kind and width but has no points, so callers must check for an
  // empty list. A sweep of exactly one full turn still passes.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(a0) || !std::isfinite(a1) ||
      !std::isfinite(step) || !(r > 0.0) || !(step > 0.0) || std::fabs(sweep) > kTwoPi) {
    return roi;
  }
  // Segments of at most `step` pixels of arc, at least one.
  const double segments = std::fmax(1.0, std::ceil(std::fabs(sweep) * r / step));
  // Tested before the cast, since converting a double too large for size_t is undefined; a product
  // that overflowed to infinity ends here too.
  if (segments > 1e6) {
    return roi;
  }
  const auto count = static_cast<std::size_t>(segments);
  roi.points.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    // The last point takes a1 itself, so rounding cannot shift the end. A quarter turn with r 10
    // and step 1 is 15.7 pixels long: 16 segments, 17 points.
    const double a = i == count ? a1 : a0 + sweep * (static_cast<double>(i) / segments);
    roi.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return roi;
}

bool SVyrRoi::GetCircle(double* cx, double* cy, double* r) const noexcept {
  if (kind != VYR_ROI_OVAL || points.size() != 2) {
    return false;
  }
  const double w = points[1].x - points[0].x;
  const double h = points[1].y - points[0].y;
  // NaN fails the first comparison, and a zero-sized box passes as radius 0. On false the outputs
  // are left untouched.
  if (w != h || !(w >= 0.0)) {
    return false;
  }
  *cx = points[0].x + w / 2 - 0.5;
  *cy = points[0].y + h / 2 - 0.5;
  *r = w / 2;
  return true;
}
