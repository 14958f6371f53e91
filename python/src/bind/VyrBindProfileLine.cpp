// The private core of vyrsampler.profile_line (vyrsampler/_profile_line.py).
#include "../VyrPyProfile.h"
#include "VyrBind.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

void BindProfileLine(py::module_& m) {
  m.def(
      "_profile_line",
      [](const py::object& image, double x0, double y0, double x1, double y1, unsigned int length,
         const py::object& normal, int width, EVyrReduce reduce, int order, EVyrBorderMode mode, double cval,
         EVyrPixelType tap, const py::dtype& dtype) {
        // Stays empty when Python passes None, which keeps "no normal given" distinct from every
        // real vector. ProfileLine can then answer None instead of laying the samples itself.
        std::optional<TVyrPhsPoint> given;
        if (!normal.is_none()) {
          given = vyrpy::ToPhsPoint(normal, "normal");
        }
        return vyrpy::ProfileLine(image, x0, y0, x1, y1, length, given, width, reduce, order, mode, cval, tap, dtype);
      },
      py::arg("image"), py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"), py::arg("length"),
      py::arg("normal"), py::arg("width"), py::arg("reduce"), py::arg("order"), py::arg("mode"), py::arg("cval"),
      py::arg("tap"), py::arg("dtype"),
      "The core of profile_line: the inclusive line read, its taps stored as `tap`, reduced, written as `dtype`; "
      "None when it has not `length` samples and no (x, y) `normal` is given, which lays `length` samples with "
      "that normal.");
  m.def("_profile_line_quick", &vyrpy::QuickProfileLine, py::arg("image"), py::arg("src"), py::arg("dst"),
        py::arg("linewidth"), py::arg("order"), py::arg("mode"), py::arg("cval"), py::arg("reduce_func"),
        py::arg("exact"),
        "profile_line's common calls read without Python: its result, or NotImplemented for a call the Python "
        "path takes.");
  m.def(
      "_set_line_reductions",
      [](const py::list& reductions) {
        // The table is built completely before it is handed over. A bad entry throws out of the
        // loop, so SetLineReductions is not reached and no half-filled table is installed.
        std::vector<vyrpy::SLineReduction> table;
        for (const py::handle entry : reductions) {
          const auto item = entry.cast<py::tuple>();
          // The py::object member holds a reference to the function, so the object stays alive as
          // long as the entry does, which comparing by identity depends on.
          vyrpy::SLineReduction r{item[0].cast<py::object>(), item[1].cast<EVyrReduce>(), {}};
          const auto dtypes = item[2].cast<py::tuple>();
          // The position is the meaning: 0 is for uint8 taps, 1 for uint16, 2 for float32 and 3
          // for float64. A shorter tuple raises from the item access; items past the fourth are
          // ignored.
          for (std::size_t k = 0; k < 4; ++k) {
            r.dtypes[k] = dtypes[k].cast<py::dtype>();
          }
          table.push_back(std::move(r));
        }
        // Takes over the vector by move, so the function and dtype references pass on without
        // being counted again.
        vyrpy::SetLineReductions(std::move(table));
      },
      py::arg("reductions"),
      "Sets the reductions _profile_line_quick knows by identity: (function, code, the dtypes of its results "
      "for uint8, uint16, float32 and float64 taps).");
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankFunctions, "profile_line", BindProfileLine);

} // namespace
