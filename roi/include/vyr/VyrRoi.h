// VyrRoi.h: SVyrRoi, one region of interest as ImageJ and GeoJSON files hold
// it: a name, a kind, its points, a stroke width and a position in a stack.
//
// Coordinates are those of the file, exactly (ImageJ's float coordinates,
// as getSelectionCoordinates and Roi.getFloatBounds report them):
//   - a line: its two end points;
//   - a segmented or freehand line: its vertices in order (a GeoJSON
//     polygon's outline is a segmented line whose last vertex repeats the
//     first);
//   - an oval or a rectangle: two corners of its bounding box, (x, y) and
//     (x + width, y + height), on pixel edges: the box (0, 0)-(1, 1) holds
//     exactly the first pixel.
// Lines and vertices name positions in the image as the profile layer does
// (pixel centres at whole coordinates). A box's edges lie half a pixel
// before the centres, so the circle of an oval, in the profile layer's
// coordinates, has its centre half a pixel before the box's centre
// (GetCircle, MakeCircle).
//
//   SVyrRoi line = SVyrRoi::MakeLine("ridge", 10.5, 20, 110, 70.25, 3);
//   double cx, cy, r;
//   if (roi.GetCircle(&cx, &cy, &r)) { ... }
#pragma once

#include <string>
#include <vector>

/// What a region of interest is. The first five are read and written; the
/// others are named only to refuse them.
enum EVyrRoiKind : int {
  VYR_ROI_LINE = 0,     ///< a straight line
  VYR_ROI_POLYLINE,     ///< a segmented line (a path of straight segments)
  VYR_ROI_FREELINE,     ///< a freehand line (a path drawn by hand)
  VYR_ROI_OVAL,         ///< an oval; read only when round (a circle)
  VYR_ROI_RECTANGLE,    ///< an upright rectangle with square corners
  VYR_ROI_POLYGON,      ///< refused: an area outlined by straight segments
  VYR_ROI_FREEHAND,     ///< refused: an area outlined by hand
  VYR_ROI_TRACED,       ///< refused: an area traced by the wand
  VYR_ROI_ANGLE,        ///< refused: three points measuring an angle
  VYR_ROI_POINT,        ///< refused: one or more points
  VYR_ROI_COMPOSITE,    ///< refused: a combination of shapes
  VYR_ROI_ELLIPSE,      ///< refused: an ellipse (drawn as one, or an oval that is not round)
  VYR_ROI_ROTATED_RECT, ///< refused: a rotated rectangle
  VYR_ROI_ROUNDED_RECT, ///< refused: a rectangle with rounded corners
  VYR_ROI_TEXT,         ///< refused: a text overlay
  VYR_ROI_IMAGE,        ///< refused: an image overlay
  VYR_ROI_MULTIPOINT,   ///< refused: a GeoJSON point or multipoint
  VYR_ROI_MULTIPOLYGON, ///< refused: a GeoJSON multipolygon
  VYR_ROI_UNKNOWN,      ///< refused: a type code or geometry that is not known
};

/// The kind's name in messages ("line", "segmented line", "point", ...).
const char* VyrRoiKindName(EVyrRoiKind kind) noexcept;

/// One coordinate pair of a region of interest.
struct SVyrRoiPoint {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const SVyrRoiPoint&) const = default;
};

/// Where in a stack a region belongs; 0 everywhere means every plane.
struct SVyrRoiPosition {
  int stack = 0;   ///< the 1-based stack position of a plain stack
  int channel = 0; ///< 1-based hyperstack channel, 0 when not set
  int slice = 0;   ///< 1-based hyperstack slice
  int frame = 0;   ///< 1-based hyperstack frame
  bool operator==(const SVyrRoiPosition&) const = default;
};

struct SVyrRoi {
  std::string name;                 ///< UTF-8; may be empty
  EVyrRoiKind kind = VYR_ROI_LINE;  ///< one of the first five for a region that was read
  std::vector<SVyrRoiPoint> points; ///< as described at the top of this header
  double strokeWidth = 0.0;         ///< the line width; 0 when the file sets none (a width of 1)
  SVyrRoiPosition position;
  bool subPixel = false;  ///< the file holds float coordinates (ImageJ's sub-pixel resolution)
  bool splineFit = false; ///< ImageJ shows the segmented line as a spline through its vertices

  bool operator==(const SVyrRoi&) const = default;

  /// A line from (x0, y0) to (x1, y1).
  static SVyrRoi MakeLine(const std::string& name, double x0, double y0, double x1, double y1,
                          double strokeWidth = 0.0);
  /// A segmented line through `vertices`.
  static SVyrRoi MakePolyline(const std::string& name, std::vector<SVyrRoiPoint> vertices, double strokeWidth = 0.0);
  /// The oval of the circle of centre (cx, cy) and radius r in the profile
  /// layer's coordinates: the box from (cx + 0.5 - r, cy + 0.5 - r), 2 r a side.
  static SVyrRoi MakeCircle(const std::string& name, double cx, double cy, double r, double strokeWidth = 0.0);
  /// The arc of the circle of centre (cx, cy) and radius r from angle a0 to
  /// angle a1 (radians from +x towards +y, a1 > a0 runs clockwise on the
  /// screen, |a1 - a0| at most 2 pi) as a segmented line: vertices evenly
  /// spaced in angle, at most `step` pixels of arc apart, both ends
  /// included; empty points when an argument is not finite, r or step is
  /// not positive, or more than a million vertices would be needed.
  static SVyrRoi MakeArc(const std::string& name, double cx, double cy, double r, double a0, double a1,
                         double strokeWidth = 0.0, double step = 1.0);

  /// For a round oval: its circle's centre in the profile layer's coordinates
  /// and its radius. False for any other region.
  bool GetCircle(double* cx, double* cy, double* r) const noexcept;
};
