// VyrRxLine.h: CVyrRxLine, a straight segment between two pixels.
//
// Logical points 0 and 1 are the end points; further points are kept but
// never read. The samples start at point 0 and walk toward point 1:
//   - horizontal or vertical: one pixel apart, both end points included;
//   - one point: that point;
//   - diagonal: ceil(L) samples, L = hypot(|dx| + 1, |dy| + 1), each the one
//     before plus ((x1 - x0) / L, (y1 - y0) / L), so they lie less than a
//     pixel apart and stop short of point 1.
// Bounds, from the image size recorded at construction: a horizontal or
// vertical line (or one point) may touch x = width and y = height; a diagonal
// line must stay within 0..width-1 and 0..height-1. A line outside has no
// samples: GetPhysicalCoords, ExtractImg and InjectImg return false. So does a
// line with fewer than two logical points.
//
//   CVyrRxLine line(&image, CVyrRoiCoords{{0, 0}, {2, 3}});
//   TVyrPhsPointList samples;
//   line.GetPhysicalCoords(&samples);   // (0,0) (0.4,0.6) (0.8,1.2) ...
#pragma once

#include <vyr/VyrRxUnidim.h>

class VYRSAMPLER_EXPORT CVyrRxLine : public CVyrRxUnidim {
public:
  explicit CVyrRxLine(CVyrImage* image);
  CVyrRxLine(CVyrImage* image, const CVyrRoiCoords& coords);
  CVyrRxLine(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points);
  CVyrRxLine(const CVyrRxLine& other);
  CVyrRxLine& operator=(const CVyrRxLine& other);
  ~CVyrRxLine() override;

  /// The inclusive rectangle of the two end points, whether or not the line
  /// can be sampled; with one logical point that point, with none all zero.
  /// Computes no samples.
  void GetBoundingRect(RECT* rect) override;

protected:
  bool CalcPhsCoords() override;
};
