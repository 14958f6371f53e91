// VyrBindShape.h: what the bindings of Line, Arc and Circle share: their
// points from Python and their pickling.
//
//   py::class_<CVyrPyArc, CVyrPyRegion>(m, "Arc", doc).def(vyrpy::bind::ShapePickle<CVyrPyArc>("Arc"));
#pragma once

#include "../VyrPyRegion.h"
#include "VyrBind.h"

#include <vyr/VyrRoiCoords.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace vyrpy::bind {

/// A RoiCoords as it is, or one of a list of points.
CVyrRoiCoords CoordsOf(const py::object& points);
inline CVyrRoiCoords CoordsOf(std::initializer_list<TVyrLogPoint> points) { return CVyrRoiCoords(points); }

/// An Image of `image` (itself, or one of an array).
inline py::object ImageOf(const py::object& image) { return ToImageObject(image, "image"); }

/// Pickling of a shape: (image, RoiCoords, samples or None), see
/// CVyrPyRegion::GetState.
template <class TShape> auto ShapePickle(const char* name) {
  return py::pickle([](TShape& shape) { return shape.GetState(); },
                    [name](const py::tuple& state) {
                      CheckState(state, 3, name);
                      if (!py::isinstance<CVyrRoiCoords>(state[1])) {
                        throw py::type_error(std::string("a pickled ") + name + " holds a RoiCoords, got " +
                                             TypeName(state[1]));
                      }
                      auto shape = std::make_unique<TShape>(ImageOf(state[0]), state[1].cast<CVyrRoiCoords>());
                      shape->SetState(state[2]);
                      return shape;
                    });
}

} // namespace vyrpy::bind
