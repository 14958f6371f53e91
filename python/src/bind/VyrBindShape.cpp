/*
 * Copies a given RoiCoords whole, or builds a new one from a list of points.
 */
#include "VyrBindShape.h"

namespace vyrpy::bind {

CVyrRoiCoords CoordsOf(const py::object& points) {
  if (py::isinstance<CVyrRoiCoords>(points)) {
    return points.cast<CVyrRoiCoords>();
  }
  CVyrRoiCoords coords;
  coords = ToPoints(points);
  return coords;
}

} // namespace vyrpy::bind
