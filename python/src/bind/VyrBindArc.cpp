// The Python Arc (CVyrPyArc).
#include "../VyrPyArc.h"
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBindShape.h"

#include <memory>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CoordsOf;
using vyrpy::bind::ImageOf;

// The two constructors take four and two arguments, so pybind11 can tell them apart although every
// parameter is a plain object.
void BindArc(py::module_& m) {
  py::class_<CVyrPyArc, CVyrPyRegion>(m, "Arc", docs::Filled(docs::kArcDoc))
      .def(py::init(
               [](const py::object& image, const py::object& start, const py::object& through, const py::object& end) {
                 // The list order is the arc's point order: start, through, end. The points form
                 // passes its sequence on as given, so it must follow the same order.
                 return std::make_unique<CVyrPyArc>(
                     ImageOf(image), CoordsOf({vyrpy::ToPoint(start, "start"), vyrpy::ToPoint(through, "through"),
                                               vyrpy::ToPoint(end, "end")}));
               }),
           py::arg("image"), py::arg("start"), py::arg("through"), py::arg("end"))
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyArc>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"))
      .def(vyrpy::bind::ShapePickle<CVyrPyArc>("Arc"));
}

// Runs after Region, which pybind11 must already know as the base, and before Circle, which names
// Arc as its own base.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankShape, "Arc", BindArc);

} // namespace
