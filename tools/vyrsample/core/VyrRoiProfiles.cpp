/*
 * Translates between ROI file regions and profile paths, in both directions. Going in, a region
 * becomes a path with its options and length, prepared once and then measured on as many pages as
 * needed; the measuring step picks its reader from what the preparation stored. Going out, a
 * request's region is rebuilt as a ROI, with an arc's centre and angles worked out from its three
 * points. Unusable regions are refused with an exception during preparation.
 */
#include "VyrRoiProfiles.h"

#include "VyrImageJProfile.h"
#include "VyrPathProfile.h"
#include "VyrRegionShape.h"
#include "VyrToolError.h"

#include <cmath>
#include <numbers>

namespace {

// Turns a path setter's error code into an exception that names the region's kind.
void Check(CVyrProfilePath::ERR_TYPE err, const SVyrRoi& roi) {
  if (err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string(VyrRoiKindName(roi.kind)) + ": " + CVyrProfilePath::Describe(err));
  }
}

// Fewer than two points give 0; (0, 0), (3, 4), (3, 10) give 5 + 6 = 11.
double PolylineLength(const std::vector<SVyrRoiPoint>& p) {
  double length = 0.0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    length += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  }
  return length;
}

} // namespace

SVyrRoiPath VyrRoiPath(const SVyrRoi& roi, const SVyrBandRequest& band, bool nearest, bool imagej) {
  SVyrRoiPath out;
  const std::vector<SVyrRoiPoint>& p = roi.points;
  double stroke = roi.strokeWidth;
  // Zero, negative, NaN and infinite strokes all count as one pixel. The upper limit that follows
  // keeps the rounded value within an int.
  if (!std::isfinite(stroke) || stroke < 1.0) {
    stroke = 1.0;
  }
  if (stroke > 1e6) {
    throw CVyrToolError("stroke width " + std::to_string(stroke) + " is beyond any band");
  }
  // A width given in the band request overrides the stroke, though a stroke over the limit is
  // refused even then. A half rounds away from zero: 2.5 becomes 3.
  const int width = band.width.has_value() ? *band.width : static_cast<int>(std::lround(stroke));
  out.imagej = imagej;
  if (imagej) {
    out.options = VyrImageJOptions(width);
  } else {
    // The width is set on a copy, so the caller's band stays unchanged for the next region.
    SVyrBandRequest withWidth = band;
    withWidth.width = width;
    out.options = withWidth.Resolve(nearest);
  }
  std::vector<double> flat;
  for (const SVyrRoiPoint& q : p) {
    flat.push_back(q.x);
    flat.push_back(q.y);
  }
  switch (roi.kind) {
  case VYR_ROI_LINE:
    if (p.size() != 2) {
      throw CVyrToolError("line: " + std::to_string(p.size()) + " points, not 2");
    }
    out.length = PolylineLength(p);
    if (imagej) {
      out.path = VyrImageJLinePath(p[0].x, p[0].y, p[1].x, p[1].y);
    } else {
      Check(out.path.SetLine(p[0].x, p[0].y, p[1].x, p[1].y), roi);
    }
    return out;
  case VYR_ROI_POLYLINE:
  case VYR_ROI_FREELINE: {
    out.length = PolylineLength(p);
    // A region with splineFit skips this branch even with `imagej` and takes the spline path
    // below, but keeps the options and the imagej flag set above.
    if (imagej && !roi.splineFit) {
      if (out.options.width > 1) {
        // Here out.path stays unset: a non-empty imagejSpline tells VyrMeasureRoiPath to work from
        // the vertices instead.
        out.imagejSpline = flat;
        TVyrPhsPointList centres, normals;
        VyrImageJSplineSamples(flat, &centres, &normals); // its errors now, not once per image
      } else {
        out.path = VyrImageJPolylinePath(flat);
      }
      return out;
    }
    TVyrPhsPointList vertices;
    for (const SVyrRoiPoint& q : p) {
      vertices.Add({q.x, q.y});
    }
    Check(roi.splineFit ? out.path.SetSpline(vertices) : out.path.SetPolyline(vertices), roi);
    return out;
  }
  case VYR_ROI_OVAL: {
    if (imagej) {
      throw CVyrToolError("oval: ImageJ's Plot Profile takes lines and rectangles only (--compat imagej)");
    }
    double cx = 0.0, cy = 0.0, r = 0.0;
    if (!roi.GetCircle(&cx, &cy, &r)) {
      throw CVyrToolError("oval: not a circle");
    }
    const SVyrRoi ring = SVyrRoi::MakeArc(roi.name, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
    if (ring.points.empty()) {
      throw CVyrToolError("oval: its circle cannot be sampled");
    }
    TVyrPhsPointList vertices;
    for (const SVyrRoiPoint& q : ring.points) {
      vertices.Add({q.x, q.y});
    }
    Check(out.path.SetPolyline(vertices), roi);
    // The circumference itself, not the slightly shorter sum of the ring's chords.
    out.length = 2.0 * std::numbers::pi * r;
    return out;
  }
  case VYR_ROI_RECTANGLE: {
    // Pixels x0 .. x1 - 1 by y0 .. y1 - 1 for corners on whole edges: a
    // sample at each column's centre, the band's rows at the rows' centres.
    if (p.size() != 2) {
      throw CVyrToolError("rectangle: " + std::to_string(p.size()) + " points, not 2");
    }
    const double w = p[1].x - p[0].x;
    const double h = p[1].y - p[0].y;
    // The negated comparisons also catch NaN, which would pass a plain w < 1.0. The upper limits
    // keep the conversions below in range.
    if (!(w >= 1.0) || !(h >= 1.0) || !std::isfinite(w) || !std::isfinite(h) || h > 1e6 || w > 1e7) {
      throw CVyrToolError("rectangle: narrower or lower than a pixel, or not finite");
    }
    const auto columns = static_cast<unsigned int>(std::lround(w));
    // Corners (10, 20) and (14, 23) give w = 4 and h = 3, so yc = 21: four samples at x = 10 to
    // 13, and a band of 3 that covers rows 20, 21 and 22.
    const double yc = p[0].y + (h - 1.0) / 2.0;
    // The rectangle's height replaces the width chosen from the stroke or the band request.
    out.options.width = static_cast<int>(std::lround(h));
    out.options.reduce = imagej && out.options.width > 1 ? VYR_REDUCE_NONE : VYR_REDUCE_MEAN;
    Check(out.path.SetLine(p[0].x, yc, p[0].x + columns - 1.0, yc, columns, TVyrPhsPoint{0.0, 1.0}), roi);
    out.length = w;
    return out;
  }
  default: throw CVyrToolError(std::string(VyrRoiKindName(roi.kind)) + ": not profiled");
  }
}

SVyrProfile VyrMeasureRoiPath(const CVyrProfiler& profiler, const CVyrImage& page, const SVyrRoiPath& roi) {
  // This test must come first: such a region also has imagej set, but its path was left unset.
  if (!roi.imagejSpline.empty()) {
    return VyrImageJWideSplineProfile(profiler, roi.imagejSpline, roi.options.width, page.GetWidth(), page.GetHeight());
  }
  if (roi.imagej) {
    return VyrImageJMeasure(profiler, roi.path, roi.options.width, page.GetWidth(), page.GetHeight());
  }
  return VyrMeasurePathProfile(profiler, roi.path, roi.options);
}

SVyrRoi VyrRoiOfRequest(const SVyrProfileRequest& request, const std::string& name) {
  // Absent widths and widths up to 1 are stored as 0, which VyrRoiPath reads back as one pixel.
  const double width = request.band.width.has_value() && *request.band.width > 1 ? *request.band.width : 0.0;
  const std::vector<double>& v = request.vertices;
  if (request.region.kind == VYR_REGION_PATH) {
    std::vector<SVyrRoiPoint> vertices;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
      vertices.push_back({v[i], v[i + 1]});
    }
    return SVyrRoi::MakePolyline(name, std::move(vertices), width);
  }
  if (request.region.kind == VYR_REGION_LINE) {
    // Four vertex values mean a line given in doubles; they are preferred because the integer
    // coordinates could not hold fractions.
    if (v.size() == 4) {
      return SVyrRoi::MakeLine(name, v[0], v[1], v[2], v[3], width);
    }
    const std::vector<int>& c = request.region.coords;
    return SVyrRoi::MakeLine(name, c[0], c[1], c[2], c[3], width);
  }
  const std::vector<int>& c = request.region.coords;
  if (request.region.kind == VYR_REGION_CIRCLE) {
    const double r = std::hypot(double(c[2] - c[0]), double(c[3] - c[1]));
    return SVyrRoi::MakeCircle(name, c[0], c[1], r, width);
  }
  // An arc through three points: its centre, radius and angles.
  const double x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3], x2 = c[4], y2 = c[5];
  // The determinant of the circumcentre formula, zero when the points are collinear, so it must be
  // tested before the divisions. Points (1, 0), (0, 1), (-1, 0) give d = 4, centre (0, 0) and
  // radius 1.
  const double d = 2.0 * (x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1));
  if (d == 0.0) {
    throw CVyrToolError("--save-roi: the arc's points lie on one line");
  }
  const double s0 = x0 * x0 + y0 * y0, s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2;
  const double cx = (s0 * (y1 - y2) + s1 * (y2 - y0) + s2 * (y0 - y1)) / d;
  const double cy = (s0 * (x2 - x1) + s1 * (x0 - x2) + s2 * (x1 - x0)) / d;
  const double r = std::hypot(x0 - cx, y0 - cy);
  const double a0 = std::atan2(y0 - cy, x0 - cx);
  double a1 = std::atan2(y1 - cy, x1 - cx);
  double a2 = std::atan2(y2 - cy, x2 - cx);
  // Through the middle point: the sweep from a0 to a2 that passes a1.
  const double tau = 2.0 * std::numbers::pi;
  // The angle travelled from one direction to another with increasing angle, in [0, tau). The
  // inner fmod may be negative, hence the added turn: from pi/2 to 0 gives 3 pi/2.
  auto forward = [tau](double from, double to) { return std::fmod(std::fmod(to - from, tau) + tau, tau); };
  const double sweep2 = forward(a0, a2);
  a1 = forward(a0, a1);
  // If the middle point lies beyond the forward sweep, the arc runs the other way. From (1, 0) to
  // (-1, 0) the sweep is pi: through (0, 1), a1 is pi/2 and the end is pi; through (0, -1), a1 is
  // 3 pi/2 and the end is -pi.
  const double end = a1 <= sweep2 ? a0 + sweep2 : a0 - (tau - sweep2);
  (void)a2;
  return SVyrRoi::MakeArc(name, cx, cy, r, a0, end, width);
}
