// The Python InclusiveLine (CVyrPyInclusiveLine), a Path.
#include "../VyrPyDocParameters.h"
#include "../VyrPyInclusiveLine.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBind.h"

#include <memory>
#include <string>
#include <utility>

namespace {

namespace docs = vyrpy::docs;

// End points go through ToPhsPoint, not the ToPoint that Line and Arc use, because this line's
// ends are floats rather than integer pixels.
void BindInclusiveLine(py::module_& m) {
  py::class_<CVyrPyInclusiveLine, CVyrPyPath>(m, "InclusiveLine", docs::Filled(docs::kInclusiveLineDoc))
      .def(py::init([](const py::object& image, const py::object& start, const py::object& end) {
             return std::make_unique<CVyrPyInclusiveLine>(vyrpy::ToImageObject(image, "image"),
                                                          vyrpy::ToPhsPoint(start, "start"),
                                                          vyrpy::ToPhsPoint(end, "end"));
           }),
           py::arg("image"), py::arg("start"), py::arg("end"))
      .def_property_readonly("start", &CVyrPyInclusiveLine::GetStart, "The first end point (x, y).")
      .def_property_readonly("end", &CVyrPyInclusiveLine::GetEnd, "The last end point (x, y).")
      // Pickling: (image, (2, 2) end points), see CVyrPyPath::GetState.
      .def(py::pickle([](const CVyrPyInclusiveLine& line) { return line.GetState(); },
                      [](const py::tuple& state) {
                        // Checked before state[0] and state[1] are read; the returned tuple is not
                        // needed here.
                        vyrpy::bind::CheckState(state, 2, "InclusiveLine");
                        py::object image = vyrpy::ToImageObject(state[0], "image");
                        const TVyrPhsPointList ends = vyrpy::ToPhsPoints(state[1], "points");
                        // The state's outer size says nothing about how many points the array
                        // holds, and both ends are indexed below, so a state with one or three
                        // points is refused here.
                        if (ends.GetSize() != 2) {
                          throw py::value_error("a pickled InclusiveLine holds 2 points, got " +
                                                std::to_string(ends.GetSize()));
                        }
                        return std::make_unique<CVyrPyInclusiveLine>(std::move(image), ends[0], ends[1]);
                      }));
}

// Runs after Path, its base, at rank 30. Its order relative to Line does not matter, since Line
// looks InclusiveLine up on the module only when called.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankShape, "InclusiveLine", BindInclusiveLine);

} // namespace
