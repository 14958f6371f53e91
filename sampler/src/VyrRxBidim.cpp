/*
 * Forwards construction and assignment to CVyrRx; operator= copies only what the base copies, so a
 * field added here needs its own line there.
 */
#include <vyr/VyrRxBidim.h>

CVyrRxBidim::CVyrRxBidim(CVyrImage* image) : CVyrRx(image) {}

CVyrRxBidim::CVyrRxBidim(CVyrImage* image, const CVyrRoiCoords& coords) : CVyrRx(image, coords) {}

CVyrRxBidim::CVyrRxBidim(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points) : CVyrRx(image, points) {}

CVyrRxBidim::CVyrRxBidim(const CVyrRxBidim& other) = default;

CVyrRxBidim& CVyrRxBidim::operator=(const CVyrRxBidim& other) {
  CVyrRx::operator=(other);
  return *this;
}

CVyrRxBidim::~CVyrRxBidim() = default;
