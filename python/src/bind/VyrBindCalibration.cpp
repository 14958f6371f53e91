// VyrBindCalibration.cpp: Calibration and read_calibration
// (VyrPyCalibration.h), in the module where the io layer is built.
#include "../VyrPyCalibration.h"
#include "VyrBind.h"

namespace {

const vyrpy::bind::SRegistration kCalibration(vyrpy::bind::kRankFunctions, "Calibration", vyrpy::BindCalibration);

} // namespace
