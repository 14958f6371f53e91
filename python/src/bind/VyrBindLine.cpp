// The Python Line (CVyrPyLine).
#include "../VyrPyDocParameters.h"
#include "../VyrPyLine.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBindShape.h"

#include <memory>
#include <string>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CoordsOf;
using vyrpy::bind::ImageOf;

void CheckRegionSpacing(const py::object& spacing) {
  if (!py::isinstance<py::str>(spacing) || spacing.cast<std::string>() != "region") {
    throw py::value_error("spacing must be 'region' or 'inclusive', got " + vyrpy::Str(py::repr(spacing)));
  }
}

// spacing='inclusive' never gets here: the package's Line.__new__ makes an
// InclusiveLine of those arguments instead.
void BindLine(py::module_& m) {
  py::class_<CVyrPyLine, CVyrPyRegion>(m, "Line", docs::Filled(docs::kLineDoc))
      .def(py::init(
               [](const py::object& image, const py::object& start, const py::object& end, const py::object& spacing) {
                 CheckRegionSpacing(spacing);
                 return std::make_unique<CVyrPyLine>(
                     ImageOf(image), CoordsOf({vyrpy::ToPoint(start, "start"), vyrpy::ToPoint(end, "end")}));
               }),
           py::arg("image"), py::arg("start"), py::arg("end"), py::kw_only(), py::arg("spacing") = "region")
      .def(py::init([](const py::object& image, const py::object& points, const py::object& spacing) {
             CheckRegionSpacing(spacing);
             return std::make_unique<CVyrPyLine>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"), py::kw_only(), py::arg("spacing") = "region")
      .def(vyrpy::bind::ShapePickle<CVyrPyLine>("Line"));
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankShape, "Line", BindLine);

} // namespace
