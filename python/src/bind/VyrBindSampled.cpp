// The Python Sampled (CVyrPySampled), the base of Region and Path: the
// methods they share, bound once.
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "../VyrPySampled.h"
#include "VyrBind.h"

namespace {

namespace docs = vyrpy::docs;

// Binds the shared methods on the base, and Region and Path inherit them by naming CVyrPySampled
// in their class_. No constructor is bound, so Python cannot create a plain Sampled.
void BindSampled(py::module_& m) {
  py::class_<CVyrPySampled>(m, "Sampled", docs::Filled(docs::kSampledDoc))
      .def_property_readonly("image", &CVyrPySampled::GetImageObject, "The `Image` it is bound to.")
      .def("samples", &CVyrPySampled::Samples, docs::Filled(docs::kSamplesDoc))
      .def(
          "extract",
          [](CVyrPySampled& sampled, bool interpolate, const py::object& dtype, const py::object& width,
             const py::object& reduce, const py::object& order, const py::object& mode, const py::object& cval,
             bool returnInside) {
            // The profile keywords stay Python objects up to this call, with None as their
            // default, so an omitted keyword is not confused with a real value. interpolate goes
            // both into the request and to Extract itself, while dtype bypasses the request.
            return sampled.Extract(
                interpolate, dtype,
                vyrpy::ParseProfileRequest(interpolate, width, reduce, order, mode, cval, returnInside));
          },
          py::arg("interpolate") = true, py::arg("dtype") = py::none(), py::kw_only(), py::arg("width") = py::none(),
          py::arg("reduce") = py::none(), py::arg("order") = py::none(), py::arg("mode") = py::none(),
          py::arg("cval") = py::none(), py::arg("return_inside") = false, docs::Filled(docs::kExtractDoc))
      .def("inject", &CVyrPySampled::Inject, py::arg("values"), docs::Filled(docs::kInjectDoc))
      .def("bounding_rect", &CVyrPySampled::BoundingRect, docs::Filled(docs::kBoundingRectDoc))
      .def("copy", &CVyrPySampled::Copy, docs::Filled(docs::kCopyDoc))
      .def("__copy__", &CVyrPySampled::Copy)
      .def("__deepcopy__", &CVyrPySampled::DeepCopy, py::arg("memo"))
      .def("__repr__", &CVyrPySampled::Repr);
}

// Has its own rank because this binding must run before those of Region and Path: pybind11 refuses
// a class whose base is unknown.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankSampled, "Sampled", BindSampled);

} // namespace
