/*
 * Builds a new circle region from an image and coordinates.
 */
#include "VyrPyCircle.h"

std::unique_ptr<CVyrPyRegion> CVyrPyCircle::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyCircle>(std::move(image), coords);
}
