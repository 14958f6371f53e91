// VyrPyProfile.h: the profile layer (vyrprofile) in the bindings: the
// keywords with which `extract` reads through it, its results as numpy
// arrays, and the core of profile_line.
//
//   vyrpy::SProfileRequest request =
//       vyrpy::ParseProfileRequest(true, width, reduce, order, mode, cval, false);
//   if (request.m_bProfile) {
//     CVyrProfileValues values;
//     ... vyrpy::ReadProfile(image, path, request.m_Options, gil, &values) ...
//     return vyrpy::ProfileResult(values, image.HasChannelAxis(), VYR_PIXEL_F32, false);
//   }
//
// Reading holds the image's pixel lock shared and waits for it without the
// GIL (see CVyrPyGil); a cubic profile counts the image's pixels as work too,
// since its prefilter reads every one.
#pragma once

#include "VyrPyConvert.h"
#include "VyrPyGil.h"
#include "VyrPyImage.h"

#include <vyr/VyrProfiles.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vyrpy {

/// What an extraction was asked for beyond the regions' own reading.
struct SProfileRequest {
  /// True when any of width, reduce, order, mode and cval was given: the
  /// values are then read by the profile layer, else as the regions read.
  bool m_bProfile = false;
  SVyrProfileOptions m_Options;
  /// Return the inside flags with the values.
  bool m_bReturnInside = false;
};

/// The keywords of `extract`; None stands for "not given". `interpolate`
/// gives the order when `order` is None (1 or 0). TypeError and ValueError
/// name the keyword.
SProfileRequest ParseProfileRequest(bool interpolate, const py::object& width, const py::object& reduce,
                                    const py::object& order, const py::object& mode, const py::object& cval,
                                    bool returnInside);

/// The type of an extraction's values: `dtype`, or for None float64 for a
/// float64 image and float32 for the others. TypeError for other dtypes.
EVyrPixelType ExtractType(const py::object& dtype, EVyrPixelType imageType);

/// The work of a profile for the GIL's threshold: samples times width, plus
/// the image's pixels when the reading is cubic.
std::size_t ProfileWork(std::size_t samples, const SVyrProfileOptions& options, const CVyrPyImage& image);

/// Reads `path` of `image` into `*out` with the image's pixel lock held
/// shared, waiting for it through `gil`. C++ only: may run without the GIL.
CVyrProfiler::ERR_TYPE ReadProfile(CVyrPyImage& image, const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                   CVyrPyGil& gil, CVyrProfileValues* out);

/// ValueError "cannot extract this <name>: <why>".
[[noreturn]] void ThrowProfileError(const char* name, CVyrProfiler::ERR_TYPE err);
[[noreturn]] void ThrowPathError(const char* name, CVyrProfilePath::ERR_TYPE err);

/// The values as `extract` gives them: (N,), or (N, width) when the
/// reduction was VYR_REDUCE_NONE, with a channel axis last for a 3-D image;
/// of `type`, with integers rounded half up and saturated. With
/// `returnInside`, the tuple (values, inside) with bool flags of shape (N,)
/// or (N, width).
py::object ProfileResult(const CVyrProfileValues& values, const SVyrProfileOptions& options, bool channelAxis,
                         EVyrPixelType type, bool returnInside);

/// 1 for each sample whose nearest pixel lies in a width x height image,
/// the inside rule of the profile layer. C++ only.
std::vector<std::uint8_t> NearestInside(const TVyrPhsPointList& samples, int width, int height);

/// The flags as a new (N,) bool array.
py::array InsideArray(const std::vector<std::uint8_t>& inside);

/// The core of vyrsampler.profile_line: the inclusive line from (x0, y0) to
/// (x1, y1) read with the options, its taps of type `tap`, written as
/// `dtype`; None when the line has not `length` samples (the count numpy
/// gives) and no `normal` is given. With `normal`, the line of `length`
/// samples with that normal (see CVyrProfilePath::SetLine). Reduced: (N,) or
/// (N, channels); with VYR_REDUCE_NONE the taps in scikit-image's layout
/// before its flip, (N, width) or (channels, N, width). ValueError for what
/// the profile layer refuses.
py::object ProfileLine(const py::object& image, double x0, double y0, double x1, double y1, unsigned int length,
                       const std::optional<TVyrPhsPoint>& normal, int width, EVyrReduce reduce, int order,
                       EVyrBorderMode mode, double cval, EVyrPixelType tap, const py::dtype& dtype);

/// A reduction profile_line runs itself: the Python function, its code, and
/// the dtype numpy's reduction gives for taps of uint8, uint16, float32 and
/// float64 (in that order).
struct SLineReduction {
  py::object function;
  EVyrReduce reduce;
  py::dtype dtypes[4];
};

/// Sets the reductions QuickProfileLine knows by identity.
void SetLineReductions(std::vector<SLineReduction> reductions);

/// profile_line's arguments read without Python, for the common calls: an
/// Image or a native uint8, uint16, float32 or float64 array, end points of
/// two Python numbers (or float64 arrays of two), a width of 1 or more,
/// order None, 0, 1 or 3, a mode of the names, a number cval, a known
/// reduction and a bool `exact`. The result is ProfileLine's, the very call
/// the Python path makes; NotImplemented for any other call (and for the
/// lines the Python path lays itself), which that path then takes.
py::object QuickProfileLine(py::handle image, py::handle src, py::handle dst, py::handle linewidth, py::handle order,
                            py::handle mode, py::handle cval, py::handle reduce, py::handle exact);

} // namespace vyrpy
