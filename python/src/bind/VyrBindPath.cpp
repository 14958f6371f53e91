// The Python Path (CVyrPyPath): what a path has beyond Sampled.
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "../VyrPyPath.h"
#include "VyrBind.h"

#include <memory>
#include <utility>

namespace {

namespace docs = vyrpy::docs;

void BindPath(py::module_& m) {
  py::class_<CVyrPyPath, CVyrPySampled>(m, "Path", docs::Filled(docs::kPathDoc))
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyPath>(vyrpy::ToImageObject(image, "image"),
                                                 vyrpy::ToPhsPoints(points, "points"));
           }),
           py::arg("image"), py::arg("points"))
      .def_property_readonly("points", &CVyrPyPath::Vertices, "The vertices: a new (K, 2) float64 array of x, y.")
      // Pickling: (image, (K, 2) vertices), see CVyrPyPath::GetState.
      .def(py::pickle([](const CVyrPyPath& path) { return path.GetState(); },
                      [](const py::tuple& state) {
                        vyrpy::bind::CheckState(state, 2, "Path");
                        return std::make_unique<CVyrPyPath>(vyrpy::ToImageObject(state[0], "image"),
                                                            vyrpy::ToPhsPoints(state[1], "points"));
                      }));
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankKind, "Path", BindPath);

} // namespace
