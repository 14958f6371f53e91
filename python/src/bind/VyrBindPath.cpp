// The Python Path (CVyrPyPath): what a path has beyond Sampled.
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "../VyrPyPath.h"
#include "VyrBind.h"

#include <memory>
#include <string>
#include <utility>

namespace {

namespace docs = vyrpy::docs;

// The shape of keywords spline, join and join_width; ValueError for a
// contradiction.
CVyrPyPath::SShape ShapeOf(bool spline, const std::string& join, const py::object& joinWidth) {
  // Starts from SShape's defaults. With join "segment" just the spline flag is set, so a segment
  // path keeps SShape's own join and joinWidth.
  CVyrPyPath::SShape shape;
  shape.spline = spline;
  if (join != "segment" && join != "round") {
    throw py::value_error("join must be 'segment' or 'round', got '" + join + "'");
  }
  // Round join is checked for the spline conflict first, then for a missing width, then for its
  // range. So spline=True with join="round" reports the spline even when join_width is missing
  // too.
  if (join == "round") {
    if (spline) {
      throw py::value_error("join='round' is for polylines: a spline's band follows the spline's own normals");
    }
    if (joinWidth.is_none()) {
      throw py::value_error("join='round' needs join_width, the widest band the path is read with");
    }
    shape.join = CVyrProfilePath::JOIN_ROUND;
    shape.joinWidth = joinWidth.cast<int>();
    // The smallest accepted width is 1: join_width=1 passes, while 0 and -3 raise with the number
    // in the message.
    if (shape.joinWidth < 1) {
      throw py::value_error("join_width must be 1 or more, got " + std::to_string(shape.joinWidth));
    }
  } else if (!joinWidth.is_none()) {
    // A width given with join="segment" raises instead of being dropped silently. The unpickling
    // code below has to allow for this.
    throw py::value_error("join_width is for join='round'");
  }
  return shape;
}

// CVyrPySampled is named as the base, and pybind11 throws when a base is not registered yet, so
// Sampled must be bound before this runs.
void BindPath(py::module_& m) {
  py::class_<CVyrPyPath, CVyrPySampled>(m, "Path", docs::Filled(docs::kPathDoc))
      .def(py::init([](const py::object& image, const py::object& points, bool spline, const std::string& join,
                       const py::object& joinWidth) {
             // The keywords are checked before the image and points are converted, so a
             // contradiction among them is reported ahead of a bad array.
             const CVyrPyPath::SShape shape = ShapeOf(spline, join, joinWidth);
             return std::make_unique<CVyrPyPath>(vyrpy::ToImageObject(image, "image"),
                                                 vyrpy::ToPhsPoints(points, "points"), shape);
           }),
           py::arg("image"), py::arg("points"), py::kw_only(), py::arg("spline") = false, py::arg("join") = "segment",
           py::arg("join_width") = py::none())
      .def_property_readonly(
          "spline", [](const CVyrPyPath& path) { return path.GetShape().spline; },
          "True for the spline through the points.")
      .def_property_readonly(
          "join",
          [](const CVyrPyPath& path) {
            // Gives back the same two words ShapeOf accepts, so a path's join can be passed to the
            // constructor again.
            return path.GetShape().join == CVyrProfilePath::JOIN_ROUND ? "round" : "segment";
          },
          "How a polyline's band passes its vertices: 'segment' or 'round'.")
      .def_property_readonly("points", &CVyrPyPath::Vertices, "The vertices: a new (K, 2) float64 array of x, y.")
      // Pickling: (image, (K, 2) vertices[, spline, join, join width]), see
      // CVyrPyPath::GetState.
      .def(py::pickle([](const CVyrPyPath& path) { return path.GetState(); },
                      [](const py::tuple& state) {
                        CVyrPyPath::SShape shape;
                        // Five items carry the shape and go through ShapeOf, so a pickled state
                        // meets the same checks as constructor arguments. Any other length must
                        // pass CheckState as the two-item form, which leaves shape at its
                        // defaults: no keywords are read from it.
                        if (state.size() == 5) {
                          // The width is handed on for "round" alone. For "segment" the fifth item
                          // is replaced by None, since ShapeOf would refuse any other value there.
                          shape = ShapeOf(state[2].cast<bool>(), state[3].cast<std::string>(),
                                          state[3].cast<std::string>() == "round" ? py::object(state[4]) : py::none());
                        } else {
                          vyrpy::bind::CheckState(state, 2, "Path");
                        }
                        return std::make_unique<CVyrPyPath>(vyrpy::ToImageObject(state[0], "image"),
                                                            vyrpy::ToPhsPoints(state[1], "points"), shape);
                      }));
}

// Nothing in this file calls BindPath directly; this object hands it over together with its rank
// and name.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankKind, "Path", BindPath);

} // namespace
