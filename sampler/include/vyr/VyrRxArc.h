// VyrRxArc.h: CVyrRxArc, a full circle or a circular arc.
//
// Two logical points give a full circle: point 0 is the centre, point 1 lies
// on the circle and is the first sample. Three give the arc through them, from
// point 0 through point 1 to point 2. Any other number of points, or points
// that CVyrCircleCalc refuses (coincident, collinear, too large a curve), give
// no samples. The samples come from CVyrCircleCalc and may lie outside the
// image: extraction reads 0 there and injection skips them.
//
//   CVyrRxArc circle(&image, CVyrRoiCoords{{50, 50}, {60, 50}});
//   CVyrImage profile;
//   circle.ExtractImg(&profile, true);
#pragma once

#include <vyr/VyrRxUnidim.h>

class VYRSAMPLER_EXPORT CVyrRxArc : public CVyrRxUnidim {
public:
  explicit CVyrRxArc(CVyrImage* image);
  CVyrRxArc(CVyrImage* image, const CVyrRoiCoords& coords);
  CVyrRxArc(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points);
  CVyrRxArc(const CVyrRxArc& other);
  CVyrRxArc& operator=(const CVyrRxArc& other);
  ~CVyrRxArc() override;

  /// The smallest integer rectangle holding every sample, each coordinate
  /// truncated toward zero (NaN samples skipped, coordinates beyond the 32-bit
  /// range saturated). Computes the samples first when there are none. With no
  /// samples: left = top = 2147483647, right = bottom = -2147483648.
  void GetBoundingRect(RECT* rect) override;

protected:
  bool CalcPhsCoords() override;
};
