/*
 * Builds a line or arc region from a shape's points, optionally after testing them so that a
 * refusal can be explained in words. The checks throw before any region exists: a line is held
 * against the image's bounds, a curve is tried on a temporary calculator. Both steps derive the
 * points from the shape anew, so nothing is passed between them but the shape itself.
 */
#include "VyrRegionFactory.h"

#include "VyrLineBounds.h"
#include "VyrNumberText.h"
#include "VyrToolError.h"

#include <vyr/VyrCircleCalc.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <cmath>
#include <cstdint>

namespace {

// CVyrRxLine's bounds, which end point breaks them and the image's size.
void CheckLine(const SVyrRegionShape& shape, const CVyrImage& image, const std::string& imageName) {
  // Two points are indexed without a size test, so the shape must carry at least four coordinates.
  const TVyrLogPointList points = VyrRegionPoints(shape);
  const vyr::line::SBounds bounds = vyr::line::Bounds(points[0], points[1], image.GetWidth(), image.GetHeight());
  const std::vector<std::string> names = VyrRegionArgumentNames(shape.kind);
  // The first end point out of bounds is the one reported. Names come in x, y pairs, so point i
  // has names 2i and 2i + 1: the second end point is (X1, Y1).
  for (unsigned int i = 0; i < 2; ++i) {
    const TVyrLogPoint& p = points[i];
    if (bounds.Contains(p)) {
      continue;
    }
    const std::string size = std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight());
    throw CVyrToolError("line end point (" + names[2 * i] + ", " + names[2 * i + 1] + ") = " + VyrPointText(p) +
                        " lies outside the " + size + " image " + imageName + ": " + bounds.Describe());
  }
}

// Finds the first coinciding pair, comparing each point with those after it. The names list must
// hold two entries per point. The closing text serves a refusal for which no two points compare
// equal.
std::string SameAs(const TVyrLogPointList& points, const std::vector<std::string>& names) {
  for (unsigned int i = 0; i < points.GetSize(); ++i) {
    for (unsigned int j = i + 1; j < points.GetSize(); ++j) {
      if (points[i] == points[j]) {
        return "(" + names[2 * i] + ", " + names[2 * i + 1] + ") and (" + names[2 * j] + ", " + names[2 * j + 1] +
               ") are both " + VyrPointText(points[i]);
      }
    }
  }
  return "two points coincide";
}

// Asks a calculator of its own the question the region will ask, to say why
// the points are refused.
void CheckCurve(const SVyrRegionShape& shape) {
  const TVyrLogPointList points = VyrRegionPoints(shape);
  CVyrCircleCalc calc;
  const bool circle = shape.kind == VYR_REGION_CIRCLE;
  // Any kind other than a circle is tried as a three-point arc. The calculator keeps its reason
  // after a failed call, which is why the same object is asked for it below.
  if (circle ? calc.Set2CirclePts(points) : calc.Set3ArcPts(points)) {
    return;
  }
  const std::string kind = VyrRegionKindName(shape.kind);
  const std::vector<std::string> names = VyrRegionArgumentNames(shape.kind);
  const std::string samples = std::to_string(CVyrCircleCalc::kMaxSamples);
  switch (calc.GetRefusal()) {
  case CVyrCircleCalc::REFUSAL_COINCIDENT: throw CVyrToolError(kind + ": the points " + SameAs(points, names));
  case CVyrCircleCalc::REFUSAL_COLLINEAR:
    throw CVyrToolError(kind + ": the points " + VyrPointText(points[0]) + ", " + VyrPointText(points[1]) + " and " +
                        VyrPointText(points[2]) + " lie on one straight line");
  case CVyrCircleCalc::REFUSAL_TOO_LARGE: {
    // The distance from centre to rim point, shown for circles only: (0, 0) and (3, 4) give 5.
    // Converting to double before subtracting keeps far-apart integer coordinates from
    // overflowing.
    const double radius =
        std::hypot(static_cast<double>(points[1].x) - points[0].x, static_cast<double>(points[1].y) - points[0].y);
    throw CVyrToolError(kind + (circle ? ": radius " + VyrFormatDouble(radius) : std::string(": the arc")) +
                        " is too large: it would need more than " + samples + " samples");
  }
  default: throw CVyrToolError(kind + ": the points do not define a curve");
  }
}

} // namespace

std::unique_ptr<CVyrRxUnidim> VyrNewRegion(const SVyrRegionShape& shape, CVyrImage* image) {
  const TVyrLogPointList points = VyrRegionPoints(shape);
  // The kind is not handed on: circles and arcs share a class and differ here only in the points
  // they bring.
  if (shape.kind == VYR_REGION_LINE) {
    return std::make_unique<CVyrRxLine>(image, points);
  }
  return std::make_unique<CVyrRxArc>(image, points);
}

std::unique_ptr<CVyrRxUnidim> VyrMakeRegion(const SVyrRegionShape& shape, CVyrImage* image,
                                            const std::string& imageName) {
  // The line check reads the image's size, so `image` must not be null for a line.
  if (shape.kind == VYR_REGION_LINE) {
    CheckLine(shape, *image, imageName);
  } else {
    CheckCurve(shape);
  }
  return VyrNewRegion(shape, image);
}
