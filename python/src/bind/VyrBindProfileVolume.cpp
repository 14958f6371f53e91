// The private core of vyrsampler.profile_line through a volume
// (vyrsampler/_profile_volume.py): a (P, M, N) array viewed in place, one
// line read with a square cross-section, its values as float64.
#include "VyrBind.h"

#include <pybind11/stl.h>

#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeProfiler.h>

#include <array>
#include <string>

namespace {

py::array ProfileVolume(const py::array& volume, const std::array<double, 3>& start, const std::array<double, 3>& end,
                        const std::array<double, 3>& spacing, int width, EVyrReduce reduce, int order,
                        EVyrBorderMode mode, double cval, EVyrPixelType tap) {
  // Comes first because the shape and stride reads below use axes 0 to 2, which an array of fewer
  // dimensions does not have.
  if (volume.ndim() != 3) {
    throw py::value_error("the volume must be 3-D (P, M, N), got " + std::to_string(volume.ndim()) + "-D");
  }
  const EVyrPixelType type = vyrpy::PixelTypeOf(volume.dtype(), "a volume");
  CVyrVolume view;
  // Attach takes the sides as int, so they are checked before the casts. A side of 3000000000
  // would otherwise be narrowed to a wrong, negative number.
  if (volume.shape(0) > INT32_MAX || volume.shape(1) > INT32_MAX || volume.shape(2) > INT32_MAX) {
    throw py::value_error("cannot profile this volume: a side above 2**31 - 1");
  }
  // The view is given the array's own pointer and NumPy's strides, which count bytes, not
  // elements. No pixels are copied here, so the view is usable only while the array lives.
  const CVyrVolume::ERR_TYPE viewErr =
      view.Attach(volume.data(), static_cast<int>(volume.shape(0)), static_cast<int>(volume.shape(1)),
                  static_cast<int>(volume.shape(2)), volume.strides(0), volume.strides(1), volume.strides(2), type);
  if (viewErr != CVyrVolume::ERR_NONE) {
    throw py::value_error(std::string("cannot profile this volume: ") + CVyrVolume::Describe(viewErr));
  }
  // Filled by position, so this list must follow the field order of SVyrProfileOptions.
  const SVyrProfileOptions options{width, reduce, order, mode, cval, tap};
  CVyrVolumeProfileValues values;
  // Declared outside the block so that the result outlives it: the exception below is raised after
  // the GIL has been taken back.
  CVyrVolumeProfiler::ERR_TYPE err = CVyrVolumeProfiler::ERR_NONE;
  {
    // The array is held by the caller's reference while the GIL is released.
    py::gil_scoped_release release;
    err = CVyrVolumeProfiler(&view).ProfileLine({start[0], start[1], start[2]}, {end[0], end[1], end[2]}, options,
                                                &values, {spacing[0], spacing[1], spacing[2]});
  }
  if (err != CVyrVolumeProfiler::ERR_NONE) {
    throw py::value_error(std::string("cannot profile this line: ") + CVyrVolumeProfiler::Describe(err));
  }
  const auto n = static_cast<py::ssize_t>(values.GetSampleCount());
  const auto rows = static_cast<py::ssize_t>(values.GetRows());
  const bool kept = reduce == VYR_REDUCE_NONE;
  // The copy loop fills n * rows values, so rows has to be width * width when the taps are kept
  // and 1 when they are reduced. With width 3 and 5 samples, kept taps give shape (5, 3, 3) and
  // reduced ones (5,).
  py::array_t<double> out(kept ? std::vector<py::ssize_t>{n, width, width} : std::vector<py::ssize_t>{n});
  double* dst = out.mutable_data();
  const double* src = values.GetData();
  // [row][sample] to [sample][row], row j * width + k being (j, k).
  for (py::ssize_t r = 0; r < rows; ++r) {
    for (py::ssize_t i = 0; i < n; ++i) {
      // With width 3 and n 5, the tap (j, k) = (1, 2) is row 5. Its sample 4 is read from src[5 *
      // 5 + 4] = src[29] and written to dst[4 * 9 + 5] = dst[41], which is out[4][1][2].
      dst[i * rows + r] = src[r * n + i];
    }
  }
  return out;
}

void BindProfileVolume(py::module_& m) {
  m.def("_profile_volume", &ProfileVolume, py::arg("volume"), py::arg("start"), py::arg("end"), py::arg("spacing"),
        py::arg("width"), py::arg("reduce"), py::arg("order"), py::arg("mode"), py::arg("cval"), py::arg("tap"),
        "The core of profile_line through a volume: the line from `start` to `end` (z, y, x) with `spacing`, a "
        "width x width cross-section, taps stored as `tap` and reduced; float64, (N,) or (N, width, width) with "
        "_Reduce.NONE. The array's strides must be positive.");
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankFunctions, "profile_volume", BindProfileVolume);

} // namespace
