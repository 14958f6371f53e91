// Hooks for the tests and benchmarks, private to the package.
#include "../VyrPyGil.h"
#include "../VyrPyPixelLock.h"
#include "VyrBind.h"

#include <cstddef>

namespace {

// The threshold is shared by all calls, so a test that changes it should pass the returned value
// back afterwards.
void BindInternals(py::module_& m) {
  m.def(
      "_set_gil_threshold", [](std::size_t samples) { return CVyrPyGil::SetThreshold(samples); }, py::arg("samples"),
      "Sets the number of samples from which calls release the GIL (0: always); returns the previous one.");
  m.def(
      "_pixel_lock_blocks", [] { return CVyrPyPixelLock::CountBlocks(); },
      "The number of memory blocks whose pixel locks some Image holds.");
}

// Shares rank 60 with Calibration and sorts after it, as capitals come first.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankFunctions, "internals", BindInternals);

} // namespace
