#include "VyrPyProfile.h"

#include "VyrPyPath.h"
#include "VyrPyRegion.h"

#include <pybind11/stl.h>

#include <vyr/VyrNearestPixel.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <shared_mutex>
#include <string>
#include <type_traits>

namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The text of a str keyword naming one of `names` (the profile layer's);
// TypeError for another type, naming the keyword and the choices.
std::string ChoiceText(const py::object& value, const std::vector<std::string>& names, const char* what,
                       std::string* choices) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    *choices += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + "'" + names[i] + "'";
  }
  if (!py::isinstance<py::str>(value)) {
    throw py::type_error(std::string(what) + " must be " + *choices + ", got " + vyrpy::TypeName(value));
  }
  return value.cast<std::string>();
}

// What numpy arrays the results are written as.
enum class EOut { kBool, kU8, kU16, kU64, kI64, kF32, kF64 };

EOut OutOf(const py::dtype& dtype) {
  const char kind = dtype.kind();
  const auto size = dtype.itemsize();
  if (!dtype.has_fields() && dtype.attr("isnative").cast<bool>()) {
    if (kind == 'b') {
      return EOut::kBool;
    }
    if (kind == 'u' && size == 1) {
      return EOut::kU8;
    }
    if (kind == 'u' && size == 2) {
      return EOut::kU16;
    }
    if (kind == 'u' && size == 8) {
      return EOut::kU64;
    }
    if (kind == 'i' && size == 8) {
      return EOut::kI64;
    }
    if (kind == 'f' && size == 4) {
      return EOut::kF32;
    }
    if (kind == 'f' && size == 8) {
      return EOut::kF64;
    }
  }
  throw py::type_error("unsupported result dtype " + vyrpy::Str(dtype));
}

EOut OutOf(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return EOut::kU8;
  case VYR_PIXEL_U16: return EOut::kU16;
  case VYR_PIXEL_F32: return EOut::kF32;
  default: return EOut::kF64;
  }
}

// A value as an array of T holds it: integers rounded half up (half away
// from zero for signed ones) and saturated, NaN as 0; floats rounded to
// nearest; bools true unless 0.
template <class T> T Cast(double v) noexcept {
  if constexpr (std::is_same_v<T, bool>) {
    return v != 0.0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else if constexpr (std::is_unsigned_v<T>) {
    // The largest value as a double may round up (2**64): compare with >=.
    constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
    v = v > 0.0 ? v + 0.5 : 0.0;
    return v >= kMax ? std::numeric_limits<T>::max() : static_cast<T>(v);
  } else {
    constexpr double kLimit = -static_cast<double>(std::numeric_limits<T>::min()); // 2**63, exact
    if (std::isnan(v)) {
      return 0;
    }
    v = v > 0.0 ? v + 0.5 : v - 0.5;
    return v >= kLimit    ? std::numeric_limits<T>::max()
           : v <= -kLimit ? std::numeric_limits<T>::min()
                          : static_cast<T>(v);
  }
}

// How the values are laid out: kSamples as `extract` gives them,
// [sample][row][channel]; kSkimage as scikit-image's profile_line builds its
// taps before it flips them: [channel][sample][k] with k = rows - 1 - row,
// the linspace index across the band.
enum class ELayout { kSamples, kSkimage };

template <class T> void Fill(const CVyrProfileValues& values, ELayout layout, void* data) {
  T* out = static_cast<T*>(data);
  const std::size_t n = values.GetSampleCount();
  const auto rows = static_cast<std::size_t>(values.GetRows());
  const auto channels = static_cast<std::size_t>(values.GetChannels());
  const double* v = values.GetData();
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t at =
            layout == ELayout::kSamples ? (i * rows + r) * channels + c : (c * n + i) * rows + (rows - 1 - r);
        out[at] = Cast<T>(v[(r * n + i) * channels + c]);
      }
    }
  }
}

py::dtype DtypeOf(EOut out) {
  switch (out) {
  case EOut::kBool: return py::dtype("bool");
  case EOut::kU8: return py::dtype::of<std::uint8_t>();
  case EOut::kU16: return py::dtype::of<std::uint16_t>();
  case EOut::kU64: return py::dtype::of<std::uint64_t>();
  case EOut::kI64: return py::dtype::of<std::int64_t>();
  case EOut::kF32: return py::dtype::of<float>();
  default: return py::dtype::of<double>();
  }
}

// A new array of `shape` holding the values, filled without the GIL when
// they are many.
py::array ValuesArray(const CVyrProfileValues& values, EOut out, ELayout layout,
                      const std::vector<py::ssize_t>& shape) {
  py::array array(DtypeOf(out), shape);
  void* data = array.mutable_data();
  CVyrPyGil gil;
  gil.ReleaseFor(static_cast<std::size_t>(values.GetSampleCount()) * static_cast<std::size_t>(values.GetRows()));
  switch (out) {
  case EOut::kBool: Fill<bool>(values, layout, data); break;
  case EOut::kU8: Fill<std::uint8_t>(values, layout, data); break;
  case EOut::kU16: Fill<std::uint16_t>(values, layout, data); break;
  case EOut::kU64: Fill<std::uint64_t>(values, layout, data); break;
  case EOut::kI64: Fill<std::int64_t>(values, layout, data); break;
  case EOut::kF32: Fill<float>(values, layout, data); break;
  case EOut::kF64: Fill<double>(values, layout, data); break;
  }
  return array;
}

// `image` as an Image: itself, or a new one of an array, kept by `holder`.
CVyrPyImage& ImageOf(const py::object& image, std::unique_ptr<CVyrPyImage>& holder) {
  if (py::isinstance<CVyrPyImage>(image)) {
    return *image.cast<CVyrPyImage*>();
  }
  if (!py::isinstance<py::array>(image)) {
    throw py::type_error("image must be a vyrsampler.Image or a numpy array, got " + vyrpy::TypeName(image));
  }
  holder = std::make_unique<CVyrPyImage>(image);
  return *holder;
}

// The core of vyrsampler.profile_line: the inclusive line from (x0, y0) to
// (x1, y1) read with the options, None when it would not have `length`
// samples. Reduced: (N,) or (N, channels); with VYR_REDUCE_NONE the taps in
// scikit-image's layout before its flip, (N, width) or (channels, N, width).
py::object ProfileLine(const py::object& imageObject, double x0, double y0, double x1, double y1, std::size_t length,
                       int width, int reduce, int order, int mode, double cval, int tap, const py::dtype& dtype) {
  std::unique_ptr<CVyrPyImage> holder;
  CVyrPyImage& image = ImageOf(imageObject, holder);
  image.CheckArray(false, "cannot profile this ", "image");
  const EOut out = OutOf(dtype);
  SVyrProfileOptions options;
  options.width = width;
  options.reduce = static_cast<EVyrReduce>(reduce);
  options.order = order;
  options.mode = static_cast<EVyrBorderMode>(mode);
  options.cval = cval;
  options.tapType = static_cast<EVyrPixelType>(tap);
  CVyrProfilePath path;
  const CVyrProfilePath::ERR_TYPE pathErr = path.SetLine(x0, y0, x1, y1);
  if (pathErr != CVyrProfilePath::ERR_NONE) {
    vyrpy::ThrowPathError("line", pathErr);
  }
  if (path.GetSampleCount() != length) {
    return py::none();
  }
  CVyrProfileValues values;
  CVyrProfiler::ERR_TYPE err = CVyrProfiler::ERR_NONE;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(vyrpy::ProfileWork(length, options, image));
    err = vyrpy::ReadProfile(image, path, options, gil, &values);
  }
  if (err != CVyrProfiler::ERR_NONE) {
    vyrpy::ThrowProfileError("line", err);
  }
  const auto n = static_cast<py::ssize_t>(values.GetSampleCount());
  const py::ssize_t channels = values.GetChannels();
  if (options.reduce == VYR_REDUCE_NONE) {
    const std::vector<py::ssize_t> shape =
        image.HasChannelAxis() ? std::vector<py::ssize_t>{channels, n, width} : std::vector<py::ssize_t>{n, width};
    return ValuesArray(values, out, ELayout::kSkimage, shape);
  }
  const std::vector<py::ssize_t> shape =
      image.HasChannelAxis() ? std::vector<py::ssize_t>{n, channels} : std::vector<py::ssize_t>{n};
  return ValuesArray(values, out, ELayout::kSamples, shape);
}

// The image's exact values at (M, 2) points x, y, read with an order, mode
// and fill value: (M,) or (M, channels) float64.
py::array ReadPoints(const py::object& imageObject, const py::object& points, int order, int mode, double cval) {
  std::unique_ptr<CVyrPyImage> holder;
  CVyrPyImage& image = ImageOf(imageObject, holder);
  image.CheckArray(false, "cannot read this ", "image");
  const TVyrPhsPointList list = vyrpy::ToPhsPoints(points, "points");
  const std::size_t count = list.GetSize();
  const auto channels = static_cast<std::size_t>(image.GetChannels());
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(count)};
  if (image.HasChannelAxis()) {
    shape.push_back(static_cast<py::ssize_t>(channels));
  }
  py::array_t<double> values(shape);
  double* data = values.mutable_data();
  const SVyrReadOptions read{order, static_cast<EVyrBorderMode>(mode), cval};
  CVyrImage::ERR_TYPE err = CVyrImage::ERR_NONE;
  {
    CVyrPyGil gil;
    SVyrProfileOptions options;
    options.order = order;
    gil.ReleaseFor(vyrpy::ProfileWork(count, options, image));
    std::shared_lock<CVyrPyPixelLock> reading(image.GetPixelLock(), std::defer_lock);
    gil.Acquire(reading);
    err = static_cast<const CVyrImage*>(image.GetImage())
              ->GetValueSet(list, read, data, count * channels, nullptr, 0, nullptr);
  }
  if (err != CVyrImage::ERR_NONE) {
    throw py::value_error("cannot read the points: the image refused the order " + std::to_string(order) +
                          " or the mode " + std::to_string(mode));
  }
  return values;
}

const char* const kPathDoc = R"doc(A polyline through points given in floats, sampled as profiles are measured.

Parameters
----------
image : Image or numpy.ndarray
    The image the path is bound to; an array is wrapped in a new `Image`.
points : iterable of (float, float) or numpy.ndarray
    Two or more vertices (x, y), finite numbers, or an (N, 2) array of them.

Raises
------
TypeError
    For an image that is neither an `Image` nor a numpy array, or a point
    that is not a pair of numbers.
ValueError
    For a point of another length, fewer than two points, a coordinate
    that is not finite, or a path of more than 2**24 samples.

Notes
-----
Each segment is an inclusive line: ceil(L + 1) samples for a segment of
length L, evenly spaced from its first vertex to its last, both included,
placed as ``numpy.linspace`` places them; a vertex that two segments share
is sampled once. The samples may lie outside the image.

A path is fixed when it is made: it has no integer logical coordinates and
no installed samples. Its normal at each sample, for ``extract(width=...)``,
is the perpendicular of the segment the sample belongs to (a shared vertex
takes that of the segment it ends). It pickles with its image and points.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(25, dtype=np.float64).reshape(5, 5)
>>> path = vyrsampler.Path(pixels, [(0, 0), (2, 0), (2, 2)])
>>> path.samples().tolist()
[[0.0, 0.0], [1.0, 0.0], [2.0, 0.0], [2.0, 1.0], [2.0, 2.0]]
>>> path.extract().tolist()
[0.0, 1.0, 2.0, 7.0, 12.0]
>>> path.extract(width=3, reduce="max").tolist()
[5.0, 6.0, 7.0, 8.0, 13.0]
>>> path.bounding_rect()
(0, 0, 2, 2)
)doc";

const char* const kInclusiveLineDoc = R"doc(A straight line between two points given in floats, both included.

``Line(image, start, end, spacing="inclusive")`` makes one too.

Parameters
----------
image : Image or numpy.ndarray
    The image the line is bound to; an array is wrapped in a new `Image`.
start, end : (float, float)
    The end points (x, y), finite numbers.

Raises
------
TypeError, ValueError
    For bad arguments, as for `Path`.

Notes
-----
n = ceil(hypot(dx, dy) + 1) samples, evenly spaced from `start` to `end`,
both included, placed as ``numpy.linspace`` places them: the samples of
``skimage.measure.profile_line`` for the same end points, which it takes as
(row, col), that is (y, x). An InclusiveLine is a `Path` of two points; its
normal is the perpendicular (dy, -dx) / hypot(dx, dy).

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(25, dtype=np.float64).reshape(5, 5)
>>> line = vyrsampler.InclusiveLine(pixels, (0.5, 1), (3.5, 1))
>>> line.samples().tolist()
[[0.5, 1.0], [1.5, 1.0], [2.5, 1.0], [3.5, 1.0]]
>>> line.extract().tolist()
[5.5, 6.5, 7.5, 8.5]
>>> vyrsampler.Line(pixels, (0.5, 1), (3.5, 1), spacing="inclusive")
<vyrsampler.InclusiveLine (0.5, 1.0) to (3.5, 1.0), 4 samples on a 5 x 5 float64 image>
)doc";

const char* const kPathExtractDoc = R"doc(The image's values at the samples, as `Region.extract` reads them.

Without width, reduce, order, mode and cval the samples are read as the
regions read theirs; given any of them, the profile layer reads a band
across the path. The arguments, results and errors are those of
`Region.extract`.

Examples
--------
>>> import numpy as np
>>> import vyrsampler
>>> pixels = np.arange(12, dtype=np.uint8).reshape(3, 4)
>>> path = vyrsampler.Path(pixels, [(0, 1), (3, 1)])
>>> path.extract(width=3, reduce="none", dtype=np.uint8).tolist()
[[8, 4, 0], [9, 5, 1], [10, 6, 2], [11, 7, 3]]
>>> values, inside = path.extract(width=5, mode="nearest", return_inside=True)
>>> inside.tolist()
[True, True, True, True]
)doc";

const char* const kPathInjectDoc = R"doc(Writes values into the image along the path.

As `Region.inject`: value i goes to the nearest pixel of sample i, samples
outside the image are skipped, and `values` broadcasts to the profile's
shape, (N,) or (N, channels).
)doc";

const char* const kPathBoundingRectDoc = R"doc(The inclusive rectangle of the samples' nearest pixels.

Returns
-------
tuple of int
    (left, top, right, bottom): the smallest and largest of the samples'
    nearest pixels (floor(x), one more where x lies half a pixel or more past
    it; the same for y), the pixels that injection writes when they lie in
    the image.
)doc";

} // namespace

namespace vyrpy {

SProfileRequest ParseProfileRequest(bool interpolate, const py::object& width, const py::object& reduce,
                                    const py::object& order, const py::object& mode, const py::object& cval,
                                    bool returnInside) {
  SProfileRequest request;
  request.m_bReturnInside = returnInside;
  // Each keyword is judged by the profile layer's rule (CVyrProfiler::Check)
  // as it is read, so that the first bad one is named.
  SVyrProfileChoices choices;
  const auto refused = [&choices, interpolate]() {
    return CVyrProfiler::Check(choices.Resolve(!interpolate)) != CVyrProfiler::ERR_NONE;
  };
  std::string names;
  if (!width.is_none()) {
    choices.width = ToInt32(width, "width");
    if (refused()) {
      throw py::value_error("width must be 1 or more, got " + std::to_string(*choices.width));
    }
  }
  if (!reduce.is_none()) {
    const std::string text = ChoiceText(reduce, VyrReduceNames(), "reduce", &names);
    EVyrReduce value = static_cast<EVyrReduce>(-1);
    VyrReduceFromName(text, &value);
    choices.reduce = value;
    if (refused()) {
      throw py::value_error("reduce must be " + names + ", got " + Str(py::repr(reduce)));
    }
  }
  if (!order.is_none()) {
    choices.order = ToInt32(order, "order");
    if (refused()) {
      throw py::value_error("order must be 0 (nearest), 1 (linear) or 3 (cubic), got " +
                            std::to_string(*choices.order));
    }
  }
  if (!mode.is_none()) {
    names.clear();
    const std::string text = ChoiceText(mode, VyrBorderModeNames(), "mode", &names);
    EVyrBorderMode value = static_cast<EVyrBorderMode>(-1);
    VyrBorderModeFromName(text, &value);
    choices.mode = value;
    if (refused()) {
      throw py::value_error("mode must be " + names + ", got " + Str(py::repr(mode)));
    }
  }
  if (!cval.is_none()) {
    choices.cval = ToDouble(cval, "cval");
  }
  request.m_bProfile = choices.AnyGiven();
  request.m_Options = choices.Resolve(!interpolate);
  return request;
}

EVyrPixelType ExtractType(const py::object& dtype, EVyrPixelType imageType) {
  // A float64 image keeps its precision: 16777217.0 is no float32.
  if (!dtype.is_none()) {
    return PixelTypeOf(py::dtype::from_args(dtype), "a profile");
  }
  return imageType == VYR_PIXEL_F64 ? VYR_PIXEL_F64 : VYR_PIXEL_F32;
}

std::size_t ProfileWork(std::size_t samples, const SVyrProfileOptions& options, const CVyrPyImage& image) {
  std::size_t work = samples * static_cast<std::size_t>(options.width > 0 ? options.width : 1);
  if (options.order == 3) {
    work += static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
  }
  return work;
}

CVyrProfiler::ERR_TYPE ReadProfile(CVyrPyImage& image, const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                   CVyrPyGil& gil, CVyrProfileValues* out) {
  std::shared_lock<CVyrPyPixelLock> reading(image.GetPixelLock(), std::defer_lock);
  gil.Acquire(reading);
  // A profiler per call: the pixels of a numpy array change without the
  // image knowing, so spline coefficients are never kept across calls.
  const CVyrProfiler profiler(image.GetImage());
  return profiler.Profile(path, options, out);
}

void ThrowProfileError(const char* name, CVyrProfiler::ERR_TYPE err) {
  throw py::value_error(std::string("cannot extract this ") + name + ": " + CVyrProfiler::Describe(err));
}

void ThrowPathError(const char* name, CVyrProfilePath::ERR_TYPE err) {
  throw py::value_error(std::string("cannot sample this ") + name + ": " + CVyrProfilePath::Describe(err));
}

py::object ProfileResult(const CVyrProfileValues& values, const SVyrProfileOptions& options, bool channelAxis,
                         EVyrPixelType type, bool returnInside) {
  const bool kept = options.reduce == VYR_REDUCE_NONE;
  const auto n = static_cast<py::ssize_t>(values.GetSampleCount());
  const py::ssize_t rows = values.GetRows();
  std::vector<py::ssize_t> shape{n};
  if (kept) {
    shape.push_back(rows);
  }
  if (channelAxis) {
    shape.push_back(values.GetChannels());
  }
  py::array result = ValuesArray(values, OutOf(type), ELayout::kSamples, shape);
  if (!returnInside) {
    return result;
  }
  std::vector<py::ssize_t> insideShape{n};
  if (kept) {
    insideShape.push_back(rows);
  }
  py::array inside(py::dtype("bool"), insideShape);
  auto* flags = static_cast<bool*>(inside.mutable_data());
  for (py::ssize_t i = 0; i < n; ++i) {
    for (py::ssize_t r = 0; r < rows; ++r) {
      flags[i * rows + r] = values.IsInside(static_cast<int>(r), static_cast<unsigned int>(i));
    }
  }
  return py::make_tuple(result, inside);
}

std::vector<std::uint8_t> NearestInside(const TVyrPhsPointList& samples, int width, int height) {
  std::vector<std::uint8_t> inside(samples.GetSize());
  std::size_t i = 0;
  for (const TVyrPhsPoint& s : samples) {
    // NaN compares false: outside.
    const double x = VyrNearestPixel(s.x);
    const double y = VyrNearestPixel(s.y);
    inside[i++] = x >= 0.0 && x < width && y >= 0.0 && y < height ? 1 : 0;
  }
  return inside;
}

py::array InsideArray(const std::vector<std::uint8_t>& inside) {
  py::array flags(py::dtype("bool"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(inside.size())});
  if (!inside.empty()) {
    std::memcpy(flags.mutable_data(), inside.data(), inside.size());
  }
  return flags;
}

// Pickling of a path: (image, (K, 2) vertices), see CVyrPyPath::GetState.
template <class TPath> auto PathPickle(const char* name) {
  return py::pickle([](const TPath& path) { return path.GetState(); },
                    [name](const py::tuple& state) {
                      if (state.size() != 2) {
                        throw py::value_error(std::string("a pickled ") + name + " holds 2 values, got " +
                                              std::to_string(state.size()));
                      }
                      py::object image = ToImageObject(state[0], "image");
                      TVyrPhsPointList vertices = ToPhsPoints(state[1], "points");
                      if constexpr (std::is_same_v<TPath, CVyrPyInclusiveLine>) {
                        if (vertices.GetSize() != 2) {
                          throw py::value_error(std::string("a pickled ") + name + " holds 2 points, got " +
                                                std::to_string(vertices.GetSize()));
                        }
                        return std::make_unique<TPath>(std::move(image), vertices[0], vertices[1]);
                      } else {
                        return std::make_unique<TPath>(std::move(image), std::move(vertices));
                      }
                    });
}

void BindProfiles(py::module_& m) {
  py::class_<CVyrPyPath>(m, "Path", kPathDoc)
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyPath>(ToImageObject(image, "image"), ToPhsPoints(points, "points"));
           }),
           py::arg("image"), py::arg("points"))
      .def_property_readonly("image", &CVyrPyPath::GetImageObject, "The `Image` the path is bound to.")
      .def_property_readonly("points", &CVyrPyPath::Vertices, "The vertices: a new (K, 2) float64 array of x, y.")
      .def("samples", &CVyrPyPath::Samples, "The sample points: a new (N, 2) float64 array of x, y, in order.")
      .def(
          "extract",
          [](CVyrPyPath& path, bool interpolate, const py::object& dtype, const py::object& width,
             const py::object& reduce, const py::object& order, const py::object& mode, const py::object& cval,
             bool returnInside) {
            return path.Extract(interpolate, dtype,
                                ParseProfileRequest(interpolate, width, reduce, order, mode, cval, returnInside));
          },
          py::arg("interpolate") = true, py::arg("dtype") = py::none(), py::kw_only(), py::arg("width") = py::none(),
          py::arg("reduce") = py::none(), py::arg("order") = py::none(), py::arg("mode") = py::none(),
          py::arg("cval") = py::none(), py::arg("return_inside") = false, kPathExtractDoc)
      .def("inject", &CVyrPyPath::Inject, py::arg("values"), kPathInjectDoc)
      .def("bounding_rect", &CVyrPyPath::BoundingRect, kPathBoundingRectDoc)
      .def("copy", &CVyrPyPath::Copy, "A path of the same class and points on the same image.")
      .def("__copy__", &CVyrPyPath::Copy)
      .def("__deepcopy__", &CVyrPyPath::DeepCopy, py::arg("memo"))
      .def(PathPickle<CVyrPyPath>("Path"))
      .def("__repr__", &CVyrPyPath::Repr);

  py::class_<CVyrPyInclusiveLine, CVyrPyPath>(m, "InclusiveLine", kInclusiveLineDoc)
      .def(py::init([](const py::object& image, const py::object& start, const py::object& end) {
             return std::make_unique<CVyrPyInclusiveLine>(ToImageObject(image, "image"), ToPhsPoint(start, "start"),
                                                          ToPhsPoint(end, "end"));
           }),
           py::arg("image"), py::arg("start"), py::arg("end"))
      .def_property_readonly("start", &CVyrPyInclusiveLine::GetStart, "The first end point (x, y).")
      .def_property_readonly("end", &CVyrPyInclusiveLine::GetEnd, "The last end point (x, y).")
      .def(PathPickle<CVyrPyInclusiveLine>("InclusiveLine"));

  m.def("_profile_line", &ProfileLine, py::arg("image"), py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"),
        py::arg("length"), py::arg("width"), py::arg("reduce"), py::arg("order"), py::arg("mode"), py::arg("cval"),
        py::arg("tap"), py::arg("dtype"),
        "The core of profile_line: the inclusive line read and reduced, or None when it would not have `length` "
        "samples.");
  m.def("_read_points", &ReadPoints, py::arg("image"), py::arg("points"), py::arg("order"), py::arg("mode"),
        py::arg("cval"), "The image's exact values at (M, 2) points x, y: (M,) or (M, channels) float64.");
}

} // namespace vyrpy
