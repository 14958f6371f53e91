/*
 * Converts a region's kind and flat coordinate list into points, argument names and text for
 * messages and titles. The functions keep no state; the description is built from the point
 * conversion and the point text, so the pairing of coordinates is decided in one place.
 */
#include "VyrRegionShape.h"

const char* VyrRegionKindName(EVyrRegionKind kind) noexcept {
  switch (kind) {
  case VYR_REGION_CIRCLE: return "circle";
  case VYR_REGION_ARC: return "arc";
  case VYR_REGION_PATH: return "path";
  default: return "line";
  }
}

std::vector<std::string> VyrRegionArgumentNames(EVyrRegionKind kind) {
  switch (kind) {
  case VYR_REGION_CIRCLE: return {"CX", "CY", "PX", "PY"};
  case VYR_REGION_ARC: return {"X0", "Y0", "X1", "Y1", "X2", "Y2"};
  default: return {"X0", "Y0", "X1", "Y1"};
  }
}

TVyrLogPointList VyrRegionPoints(const SVyrRegionShape& shape) {
  TVyrLogPointList points;
  // Comparing i + 1 with the size keeps an empty list from underflowing and drops an unpaired last
  // coordinate: five values make two points.
  for (std::size_t i = 0; i + 1 < shape.coords.size(); i += 2) {
    points.Add(TVyrLogPoint(shape.coords[i], shape.coords[i + 1]));
  }
  return points;
}

std::string VyrPointText(const TVyrLogPoint& point) {
  // Appended piece by piece: "(" + std::string&& trips GCC 12's -Wrestrict.
  std::string text = "(";
  text += std::to_string(point.x);
  text += ", ";
  text += std::to_string(point.y);
  return text + ")";
}

std::string VyrDescribeRegion(const SVyrRegionShape& shape) {
  const TVyrLogPointList points = VyrRegionPoints(shape);
  std::string text = VyrRegionKindName(shape.kind);
  // A circle without exactly two points falls through to the plain arrow list, so missing points
  // are not indexed.
  if (shape.kind == VYR_REGION_CIRCLE && points.GetSize() == 2) {
    return text + " about " + VyrPointText(points[0]) + " through " + VyrPointText(points[1]);
  }
  for (unsigned int i = 0; i < points.GetSize(); ++i) {
    text += (i == 0 ? " " : " \u2192 ") + VyrPointText(points[i]);
  }
  return text;
}
