// The Python Line (CVyrPyLine).
#include "../VyrPyDocParameters.h"
#include "../VyrPyLine.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBindShape.h"

#include <memory>
#include <string>
#include <utility>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CoordsOf;
using vyrpy::bind::ImageOf;

// Line's own spacing: 'inclusive' never gets here (__new__ made an
// InclusiveLine of those arguments instead).
void CheckRegionSpacing(const py::object& spacing) {
  if (!py::isinstance<py::str>(spacing) || spacing.cast<std::string>() != "region") {
    throw py::value_error("spacing must be 'region' or 'inclusive', got " + vyrpy::Str(py::repr(spacing)));
  }
}

// Line(image, start, end, spacing="inclusive"), Line(image, points,
// spacing="inclusive") and their keyword forms: the InclusiveLine of those
// float end points (points: two of them, or a RoiCoords of two).
py::object InclusiveLine(const py::module_& m, const py::args& args, py::kwargs kwargs) {
  py::list given(args);
  const auto take = [&](const char* name) -> py::object {
    if (kwargs.contains(name)) {
      py::object value = kwargs[name];
      PyDict_DelItemString(kwargs.ptr(), name);
      return value;
    }
    if (given.size() > 0) {
      py::object value = given[0];
      PyList_SetSlice(given.ptr(), 0, 1, nullptr);
      return value;
    }
    return py::object();
  };
  const py::object image = take("image");
  py::object points = kwargs.contains("points") ? take("points") : py::object();
  py::object start = take("start");
  py::object end = take("end");
  if (!points && start && !end) {
    points = start; // Line(image, points, spacing="inclusive")
    start = py::object();
  }
  if (!image || given.size() > 0 || kwargs.size() > 0 || (points && start) || (!points && !(start && end))) {
    throw py::type_error("an inclusive Line takes (image, start, end) or (image, points)");
  }
  if (points) {
    const py::list ends(py::isinstance<CVyrRoiCoords>(points) ? points.attr("points") : points);
    if (ends.size() != 2) {
      throw py::value_error("an inclusive Line needs two end points, got " + std::to_string(ends.size()));
    }
    start = ends[0];
    end = ends[1];
  }
  return m.attr("InclusiveLine")(image, start, end);
}

// A Line's __new__: spacing="inclusive" makes an InclusiveLine, of float end
// points, before any __init__ runs (its __init__ is not Line's, so Python
// does not call Line's on it); anything else a Line, which __init__ then
// makes of the arguments (and refuses another spacing).
void BindInclusiveSpacing(py::module_& m, py::object line) {
  const py::object make = line.attr("__new__"); // pybind11's: an empty instance
  line.attr("__new__") = py::staticmethod(
      py::cpp_function([m, make, line](const py::object& cls, const py::args& args, py::kwargs kwargs) -> py::object {
        if (cls.is(line) && kwargs.contains("spacing")) {
          const py::object spacing = kwargs["spacing"];
          if (py::isinstance<py::str>(spacing) && spacing.cast<std::string>() == "inclusive") {
            PyDict_DelItemString(kwargs.ptr(), "spacing");
            return InclusiveLine(m, args, std::move(kwargs));
          }
        }
        return make(cls);
      }));
}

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
  BindInclusiveSpacing(m, m.attr("Line"));
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankShape, "Line", BindLine);

} // namespace
