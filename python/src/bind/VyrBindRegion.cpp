// The Python Region (CVyrPyRegion), the base of Line, Arc and Circle: what
// regions of integer points have beyond Sampled.
#include "../VyrPyDocParameters.h"
#include "../VyrPyModuleDocs.h"
#include "../VyrPyRegion.h"
#include "VyrBind.h"

namespace {

namespace docs = vyrpy::docs;

void BindRegion(py::module_& m) {
  py::class_<CVyrPyRegion, CVyrPySampled>(m, "Region", docs::Filled(docs::kRegionDoc))
      .def_property("logical_coords", &CVyrPyRegion::GetLogicalCoords, &CVyrPyRegion::SetLogicalCoords,
                    docs::Filled(docs::kLogicalCoordsDoc))
      .def("reset", &CVyrPyRegion::Reset, docs::Filled(docs::kResetDoc))
      .def("set_samples", &CVyrPyRegion::SetSamples, py::arg("samples"), docs::Filled(docs::kSetSamplesDoc));
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankKind, "Region", BindRegion);

} // namespace
