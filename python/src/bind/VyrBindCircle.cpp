// The Python Circle (CVyrPyCircle), an Arc.
#include "../VyrPyCircle.h"
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBindShape.h"

#include <memory>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CoordsOf;
using vyrpy::bind::ImageOf;

// Both constructors end in the same coordinate list, centre first and then the point; swapping
// them would describe another circle. They differ in argument count, three against two, which is
// how pybind11 chooses.
void BindCircle(py::module_& m) {
  py::class_<CVyrPyCircle, CVyrPyArc>(m, "Circle", docs::Filled(docs::kCircleDoc))
      .def(py::init([](const py::object& image, const py::object& centre, const py::object& point) {
             return std::make_unique<CVyrPyCircle>(
                 ImageOf(image), CoordsOf({vyrpy::ToPoint(centre, "centre"), vyrpy::ToPoint(point, "point")}));
           }),
           py::arg("image"), py::arg("centre"), py::arg("point"))
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyCircle>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"))
      .def(vyrpy::bind::ShapePickle<CVyrPyCircle>("Circle"));
}

// Rank 50 runs after Arc's 40: pybind11 refuses to bind a class whose base is not registered yet,
// and the import would fail.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankDerivedShape, "Circle", BindCircle);

} // namespace
