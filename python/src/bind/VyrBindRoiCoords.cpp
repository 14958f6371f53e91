// The Python RoiCoords (CVyrRoiCoords as it is).
#include "../VyrPyModuleDocs.h"
#include "VyrBind.h"

#include <vyr/VyrRoiCoords.h>

#include <string>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CheckState;

// Builds the text in the form of a constructor call, with the thickness passed through a Python
// float and the label as a plain integer.
std::string Repr(const CVyrRoiCoords& coords) {
  std::string points;
  for (const TVyrLogPoint& p : coords) {
    // The text is empty only before the first point, so the comma goes between points and not in
    // front. No points at all gives "RoiCoords([], ...".
    points += (points.empty() ? "" : ", ") + vyrpy::Format(p);
  }
  return "RoiCoords([" + points + "], thickness=" + vyrpy::Str(py::float_(coords.GetThickness())) +
         ", label=" + std::to_string(coords.GetLabel()) + ")";
}

// RoiCoords is bound as a mutable value: both copy methods return a full C++ copy, so the deep
// copy has no use for its memo. As __eq__ is defined without __hash__, pybind11 sets __hash__ to
// None and instances cannot be dictionary keys or set members.
void BindRoiCoords(py::module_& m) {
  py::class_<CVyrRoiCoords>(m, "RoiCoords", docs::kRoiCoordsDoc)
      .def(py::init([](const py::object& points, double thickness, const py::object& label) {
             CVyrRoiCoords coords;
             coords = vyrpy::ToPoints(points);
             coords.SetThickness(thickness);
             // The label arrives as a plain object so that ToInt32 does the conversion, with
             // "label" as the name for its messages. The property setter and unpickling go the
             // same way.
             coords.SetLabel(vyrpy::ToInt32(label, "label"));
             return coords;
           }),
           py::arg("points") = py::tuple(), py::arg("thickness") = 1.0, py::arg("label") = 0)
      .def_property(
          "points", [](const CVyrRoiCoords& coords) { return vyrpy::FromPoints(coords); },
          [](CVyrRoiCoords& coords, const py::object& points) { coords = vyrpy::ToPoints(points); },
          "The points as a list of (x, y) tuples; assigning replaces them.")
      .def_property("thickness", &CVyrRoiCoords::GetThickness, &CVyrRoiCoords::SetThickness,
                    "The path's width in pixels, a float.")
      .def_property(
          "label", &CVyrRoiCoords::GetLabel,
          [](CVyrRoiCoords& coords, const py::object& label) { coords.SetLabel(vyrpy::ToInt32(label, "label")); },
          "The region's identifier, a 32-bit integer.")
      .def("__len__", [](const CVyrRoiCoords& coords) { return coords.GetSize(); })
      .def(
          "__eq__", [](const CVyrRoiCoords& a, const CVyrRoiCoords& b) { return a == b; }, py::is_operator())
      .def("__copy__", [](const CVyrRoiCoords& coords) { return coords; })
      .def(
          "__deepcopy__", [](const CVyrRoiCoords& coords, const py::dict&) { return coords; }, py::arg("memo"))
      .def(py::pickle(
          [](const CVyrRoiCoords& coords) {
            // Points, thickness, label: the order in which the function below reads them back by
            // index.
            return py::make_tuple(vyrpy::FromPoints(coords), coords.GetThickness(), coords.GetLabel());
          },
          [](const py::tuple& state) {
            // The length is checked before any item is read, so a state of the wrong size is
            // refused before it is indexed.
            CheckState(state, 3, "RoiCoords");
            CVyrRoiCoords coords;
            coords = vyrpy::ToPoints(state[0]);
            coords.SetThickness(state[1].cast<double>());
            coords.SetLabel(vyrpy::ToInt32(state[2], "label"));
            return coords;
          }))
      .def("__repr__", &Repr);
}

// CoordsOf and ShapePickle in VyrBindShape recognise this type with isinstance, which works only
// once the class is registered.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankValues, "RoiCoords", BindRoiCoords);

} // namespace
