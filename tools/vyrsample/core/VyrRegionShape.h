// VyrRegionShape.h: SVyrRegionShape, a region as the command line gives it: its
// kind and the integer coordinates of its defining points.
//
//   line    X0 Y0 X1 Y1        the two end points
//   circle  CX CY PX PY        the centre and a point on the circle
//   arc     X0 Y0 X1 Y1 X2 Y2  from point 0 through point 1 to point 2
//   path    X0 Y0 X1 Y1 ...    a polyline in double coordinates: these are
//                              not integers and stay outside the shape (the
//                              request's vertices)
#pragma once

#include <vyr/VyrVector.h>

#include <string>
#include <vector>

enum EVyrRegionKind : int {
  VYR_REGION_LINE = 0,
  VYR_REGION_CIRCLE = 1,
  VYR_REGION_ARC = 2,
  VYR_REGION_PATH = 3,
};

struct SVyrRegionShape {
  EVyrRegionKind kind = VYR_REGION_LINE;
  /// x and y of each defining point, in order.
  std::vector<int> coords;
};

/// "line", "circle", "arc" or "path".
const char* VyrRegionKindName(EVyrRegionKind kind) noexcept;
/// The names of the coordinates on the command line ("X0", "Y0", ...); for
/// a path those of its first two points.
std::vector<std::string> VyrRegionArgumentNames(EVyrRegionKind kind);
/// The defining points as logical coordinates.
TVyrLogPointList VyrRegionPoints(const SVyrRegionShape& shape);
/// The region in words, for titles: "line (10, 20) → (200, 120)".
std::string VyrDescribeRegion(const SVyrRegionShape& shape);
/// "(x, y)".
std::string VyrPointText(const TVyrLogPoint& point);
