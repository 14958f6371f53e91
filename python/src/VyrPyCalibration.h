// VyrPyCalibration.h: the calibration an image file declares, in the
// bindings: vyrsampler.read_calibration and its result, Calibration.
#pragma once

#include "VyrPyConvert.h"

namespace vyrpy {

/// Defines Calibration and read_calibration in `m`.
void BindCalibration(py::module_& m);

} // namespace vyrpy
