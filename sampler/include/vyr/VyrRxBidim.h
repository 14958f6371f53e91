// VyrRxBidim.h: CVyrRxBidim, the abstract root of two-dimensional regions.
// It adds nothing to CVyrRx but its own constructors; derive an area region
// from it.
#pragma once

#include <vyr/VyrRx.h>

class VYRSAMPLER_EXPORT CVyrRxBidim : public CVyrRx {
public:
  explicit CVyrRxBidim(CVyrImage* image);
  CVyrRxBidim(CVyrImage* image, const CVyrRoiCoords& coords);
  CVyrRxBidim(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points);
  CVyrRxBidim(const CVyrRxBidim& other);
  CVyrRxBidim& operator=(const CVyrRxBidim& other);
  ~CVyrRxBidim() override;
};
