#include "VyrPyProfile.h"

#include "VyrPyPath.h"
#include "VyrPyRegion.h"

#include <pybind11/stl.h>

#include <vyr/VyrNearestPixel.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// The array a result of `dtype` is written as: native bool, uint8, uint16,
// uint64, int64, float32 and float64 (what profile_line's callers ask for);
// TypeError for any other dtype.
EOut OutOf(const py::dtype& dtype) {
  const char kind = dtype.kind();
  const auto size = dtype.itemsize();
  // Fill writes values in the machine's byte order. A byte-swapped float64 has the same kind and
  // size as a native one, so without this test its bytes would be stored the wrong way round.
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

// The array values of a pixel type are written as (extract's dtype).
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
  // NaN differs from 0.0, so it becomes true here, while the integer branches below turn it into
  // 0.
  if constexpr (std::is_same_v<T, bool>) {
    return v != 0.0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(v);
  } else if constexpr (std::is_unsigned_v<T>) {
    // The largest value as a double may round up (2**64): compare with >=.
    constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
    // NaN and negative values fail the comparison and become 0. Adding one half makes the
    // truncating cast round: 2.5 becomes 3.0 and is stored as 3, 2.4 becomes 2.9 and is stored as
    // 2.
    v = v > 0.0 ? v + 0.5 : 0.0;
    // The limit is tested before the cast, since converting a double beyond the integer's range is
    // undefined in C++. For uint8, 254.6 becomes 255.1 and gives 255, as 1000 does.
    return v >= kMax ? std::numeric_limits<T>::max() : static_cast<T>(v);
  } else {
    // Taken from the minimum because the maximum, 2**63 - 1, has no exact double, whereas the
    // minimum is a power of two.
    constexpr double kLimit = -static_cast<double>(std::numeric_limits<T>::min()); // 2**63, exact
    if (std::isnan(v)) {
      return 0;
    }
    // The half is added away from zero, as the cast truncates towards it: -2.5 becomes -3.0 and
    // gives -3. Zero becomes -0.5 and is truncated back to 0.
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

// The source is ordered [row][sample][channel]; each value is converted and moved to its place in
// the chosen layout. `data` must have room for rows * samples * channels elements of T in C order,
// as nothing here checks it.
template <class T> void Fill(const CVyrProfileValues& values, ELayout layout, void* data) {
  T* out = static_cast<T*>(data);
  const std::size_t n = values.GetSampleCount();
  const auto rows = static_cast<std::size_t>(values.GetRows());
  const auto channels = static_cast<std::size_t>(values.GetChannels());
  const double* v = values.GetData();
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t c = 0; c < channels; ++c) {
        // With 2 samples, 3 rows and 1 channel, the value of row 0 at sample 1 is read from index
        // 1. kSamples puts it at (1 * 3 + 0) = 3, kSkimage at (0 * 2 + 1) * 3 + 2 = 5, the last
        // tap of that sample.
        const std::size_t at =
            layout == ELayout::kSamples ? (i * rows + r) * channels + c : (c * n + i) * rows + (rows - 1 - r);
        out[at] = Cast<T>(v[(r * n + i) * channels + c]);
      }
    }
  }
}

// The inverse of OutOf for dtypes: the element size chosen here must be that of the T which
// ValuesArray passes to Fill for the same EOut, or Fill would write past the array or leave part
// of it unset.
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
  // The product of `shape` must equal samples * rows * channels. The shape only labels the axes;
  // the order of the elements comes from `layout`, so the two have to be chosen together.
  py::array array(DtypeOf(out), shape);
  // The pointer is fetched before the GIL may be released, because asking the array for it touches
  // a Python object. The switch below then works on plain memory.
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
  // The reference returned points into the Python object or into `holder`, so the caller must keep
  // both alive while it uses the image. `holder` stays empty when an Image was passed.
  if (py::isinstance<CVyrPyImage>(image)) {
    return *image.cast<CVyrPyImage*>();
  }
  // Lists and other sequences are refused rather than converted.
  if (!py::isinstance<py::array>(image)) {
    throw py::type_error("image must be a vyrsampler.Image or a numpy array, got " + vyrpy::TypeName(image));
  }
  holder = std::make_unique<CVyrPyImage>(image);
  return *holder;
}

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
    // from_args takes whatever numpy.dtype takes, such as "f4" or np.float32; the type must then
    // be one that PixelTypeOf accepts.
    return PixelTypeOf(py::dtype::from_args(dtype), "a profile");
  }
  // float32 holds every integer up to 2**24 exactly, so 8-bit and 16-bit pixels, at most 65535,
  // keep their values.
  return imageType == VYR_PIXEL_F64 ? VYR_PIXEL_F64 : VYR_PIXEL_F32;
}

// The estimate decides whether releasing the GIL is worth it, and counts taps: 100 samples with
// width 5 make 500. Order 3 on a 640 x 480 image adds 307200, because the spline coefficients are
// computed anew for each call.
std::size_t ProfileWork(std::size_t samples, const SVyrProfileOptions& options, const CVyrPyImage& image) {
  // A width below 1 counts as 1; converted to std::size_t, a negative one would become a huge
  // number.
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
  // The image's profiler keeps the cubic coefficients; the image first
  // drops them if the array's pixels changed without it.
  if (options.order == 3) {
    image.CheckCoefficients();
  }
  return image.GetProfiler().Profile(path, options, out);
}

// Does not return. Callers rely on this and use the values right after the check without another
// branch.
void ThrowProfileError(const char* name, CVyrProfiler::ERR_TYPE err) {
  throw py::value_error(std::string("cannot extract this ") + name + ": " + CVyrProfiler::Describe(err));
}

// The counterpart for a path that could not be built, raised before there is anything to read.
// `name` completes the sentence, as in "cannot sample this line: ...".
void ThrowPathError(const char* name, CVyrProfilePath::ERR_TYPE err) {
  throw py::value_error(std::string("cannot sample this ") + name + ": " + CVyrProfilePath::Describe(err));
}

py::object ProfileResult(const CVyrProfileValues& values, const SVyrProfileOptions& options, bool channelAxis,
                         EVyrPixelType type, bool returnInside) {
  // The row axis follows the option, not the number of rows: reduce="none" with a single row gives
  // (n, 1), while a reduced profile gives (n,).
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
  // The shape built above matches kSamples, sample slowest and channel fastest: 4 samples with 3
  // kept rows on a 2-channel image give (4, 3, 2).
  py::array result = ValuesArray(values, OutOf(type), ELayout::kSamples, shape);
  if (!returnInside) {
    return result;
  }
  // The flags have no channel axis, since the channels of a tap share one position.
  std::vector<py::ssize_t> insideShape{n};
  if (kept) {
    insideShape.push_back(rows);
  }
  py::array inside(py::dtype("bool"), insideShape);
  auto* flags = static_cast<bool*>(inside.mutable_data());
  for (py::ssize_t i = 0; i < n; ++i) {
    for (py::ssize_t r = 0; r < rows; ++r) {
      // IsInside takes the row first, while the flags are stored sample first: with 3 rows, sample
      // 2 at row 1 goes to index 7. A reduced profile must have exactly one row, as the array then
      // has room for n flags.
      flags[i * rows + r] = values.IsInside(static_cast<int>(r), static_cast<unsigned int>(i));
    }
  }
  return py::make_tuple(result, inside);
}

// One byte per sample instead of std::vector<bool>, whose packed bits InsideArray could not copy
// as a block.
std::vector<std::uint8_t> NearestInside(const TVyrPhsPointList& samples, int width, int height) {
  std::vector<std::uint8_t> inside(samples.GetSize());
  std::size_t i = 0;
  for (const TVyrPhsPoint& s : samples) {
    // NaN compares false: outside.
    const double x = VyrNearestPixel(s.x);
    const double y = VyrNearestPixel(s.y);
    // Compared as doubles, so a coordinate too large for an int is simply outside. For width 5 the
    // nearest pixels 0 to 4 pass: x = 4.4 is inside, x = 4.5 rounds to 5 and is not.
    inside[i++] = x >= 0.0 && x < width && y >= 0.0 && y < height ? 1 : 0;
  }
  return inside;
}

py::array InsideArray(const std::vector<std::uint8_t>& inside) {
  py::array flags(py::dtype("bool"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(inside.size())});
  // An empty vector may return a null data(), which memcpy must not be given even for 0 bytes.
  if (!inside.empty()) {
    // Works because a numpy bool takes one byte and `inside` holds only 0 and 1.
    std::memcpy(flags.mutable_data(), inside.data(), inside.size());
  }
  return flags;
}

py::object ProfileLine(const py::object& imageObject, double x0, double y0, double x1, double y1, unsigned int length,
                       const std::optional<TVyrPhsPoint>& normal, int width, EVyrReduce reduce, int order,
                       EVyrBorderMode mode, double cval, EVyrPixelType tap, const py::dtype& dtype) {
  std::unique_ptr<CVyrPyImage> holder;
  CVyrPyImage& image = ImageOf(imageObject, holder);
  image.CheckArray(false, "cannot profile this ", "image");
  const EOut out = OutOf(dtype);
  const SVyrProfileOptions options{width, reduce, order, mode, cval, tap};
  CVyrProfilePath path;
  const CVyrProfilePath::ERR_TYPE pathErr =
      normal ? path.SetLine(x0, y0, x1, y1, length, *normal) : path.SetLine(x0, y0, x1, y1);
  if (pathErr != CVyrProfilePath::ERR_NONE) {
    ThrowPathError("line", pathErr);
  }
  if (path.GetSampleCount() != length) {
    return py::none();
  }
  CVyrProfileValues values;
  CVyrProfiler::ERR_TYPE err = CVyrProfiler::ERR_NONE;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(ProfileWork(length, options, image));
    err = ReadProfile(image, path, options, gil, &values);
  }
  if (err != CVyrProfiler::ERR_NONE) {
    ThrowProfileError("line", err);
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

namespace {

std::vector<SLineReduction>& LineReductions() {
  // Never destroyed: the objects would outlive the interpreter's exit.
  static auto* reductions = new std::vector<SLineReduction>();
  return *reductions;
}

// The byte order character of the machine's own order, as numpy spells it
// where it does not write '='.
constexpr char NativeOrder() noexcept { return std::endian::native == std::endian::little ? '<' : '>'; }

// True for a dtype byte order that is the machine's.
constexpr bool IsNativeOrder(char order) noexcept { return order == '=' || order == '|' || order == NativeOrder(); }

// A Python int or float (a float subclass such as numpy.float64 too) as a
// double, as float() gives it; false for anything else.
bool QuickReal(py::handle value, double* out) {
  if (PyFloat_Check(value.ptr())) {
    *out = PyFloat_AS_DOUBLE(value.ptr());
    return true;
  }
  if (PyLong_CheckExact(value.ptr())) {
    const double v = PyLong_AsDouble(value.ptr());
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    *out = v;
    return true;
  }
  return false;
}

// A point (row, col): a tuple or list of two numbers, or a float64 array of two.
bool QuickPoint(py::handle value, double* row, double* col) {
  PyObject* p = value.ptr();
  if (PyTuple_CheckExact(p) && PyTuple_GET_SIZE(p) == 2) {
    return QuickReal(PyTuple_GET_ITEM(p, 0), row) && QuickReal(PyTuple_GET_ITEM(p, 1), col);
  }
  if (PyList_CheckExact(p) && PyList_GET_SIZE(p) == 2) {
    return QuickReal(PyList_GET_ITEM(p, 0), row) && QuickReal(PyList_GET_ITEM(p, 1), col);
  }
  if (py::isinstance<py::array>(value)) {
    const py::detail::PyArray_Proxy* a = py::detail::array_proxy(p);
    const auto* descr = py::detail::array_descriptor_proxy(a->descr);
    if (a->nd == 1 && a->dimensions[0] == 2 && descr->type_num == py::detail::npy_api::NPY_DOUBLE_ &&
        IsNativeOrder(descr->byteorder)) {
      *row = *reinterpret_cast<const double*>(a->data);
      *col = *reinterpret_cast<const double*>(a->data + a->strides[0]);
      return true;
    }
  }
  return false;
}

// The index of a tap type in SLineReduction::dtypes, or -1.
int TapIndex(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return 0;
  case VYR_PIXEL_U16: return 1;
  case VYR_PIXEL_F32: return 2;
  case VYR_PIXEL_F64: return 3;
  default: return -1;
  }
}

// The tap type of a native uint8, uint16, float32 or float64 array of 2
// dimensions, or 3 of 1 to kMaxChannels channels, none of them empty or too
// long; VYR_PIXEL_NONE for any other.
EVyrPixelType QuickArrayType(py::handle array) {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array.ptr());
  const auto* descr = py::detail::array_descriptor_proxy(a->descr);
  // numpy keeps the machine's own order spelt out ('<' here) where a dtype
  // was made with newbyteorder.
  if (!IsNativeOrder(descr->byteorder)) {
    return VYR_PIXEL_NONE;
  }
  if (a->nd != 2 && !(a->nd == 3 && a->dimensions[2] >= 1 && a->dimensions[2] <= CVyrImage::kMaxChannels)) {
    return VYR_PIXEL_NONE;
  }
  for (int axis = 0; axis < 2; ++axis) {
    if (a->dimensions[axis] < 1 || a->dimensions[axis] > std::numeric_limits<int>::max()) {
      return VYR_PIXEL_NONE;
    }
  }
  using Api = py::detail::npy_api;
  switch (descr->type_num) {
  case Api::NPY_UBYTE_: return VYR_PIXEL_U8;
  case Api::NPY_USHORT_: return VYR_PIXEL_U16;
  case Api::NPY_FLOAT_: return VYR_PIXEL_F32;
  case Api::NPY_DOUBLE_: return VYR_PIXEL_F64;
  default: return VYR_PIXEL_NONE;
  }
}

// A mode name as profile_line takes it (scikit-image's and scipy's names).
bool QuickMode(py::handle mode, EVyrBorderMode* out) {
  if (!PyUnicode_CheckExact(mode.ptr())) {
    return false;
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(mode.ptr(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return false;
  }
  static const std::pair<std::string_view, EVyrBorderMode> kModes[] = {
      {"reflect", VYR_BORDER_REFLECT}, {"constant", VYR_BORDER_CONSTANT}, {"grid-constant", VYR_BORDER_CONSTANT},
      {"nearest", VYR_BORDER_NEAREST}, {"mirror", VYR_BORDER_MIRROR},     {"grid-mirror", VYR_BORDER_REFLECT},
      {"wrap", VYR_BORDER_WRAP},       {"grid-wrap", VYR_BORDER_WRAP},
  };
  const std::string_view name(text, static_cast<std::size_t>(size));
  for (const auto& [known, value] : kModes) {
    if (name == known) {
      *out = value;
      return true;
    }
  }
  return false;
}

} // namespace

void SetLineReductions(std::vector<SLineReduction> reductions) { LineReductions() = std::move(reductions); }

py::object QuickProfileLine(py::handle image, py::handle src, py::handle dst, py::handle linewidth, py::handle order,
                            py::handle mode, py::handle cval, py::handle reduce, py::handle exact) {
  const py::object declined = py::reinterpret_borrow<py::object>(Py_NotImplemented);
  EVyrPixelType type = VYR_PIXEL_NONE;
  if (py::isinstance<CVyrPyImage>(image)) {
    type = image.cast<CVyrPyImage*>()->GetPixelType();
  } else if (py::isinstance<py::array>(image)) {
    type = QuickArrayType(image);
  }
  const int tapIndex = TapIndex(type);
  double srcRow = 0.0, srcCol = 0.0, dstRow = 0.0, dstCol = 0.0, value = 0.0;
  EVyrBorderMode border = VYR_BORDER_REFLECT;
  if (tapIndex < 0 || !QuickPoint(src, &srcRow, &srcCol) || !QuickPoint(dst, &dstRow, &dstCol) ||
      !PyLong_CheckExact(linewidth.ptr()) || !QuickMode(mode, &border) || !QuickReal(cval, &value) ||
      (exact.ptr() != Py_True && exact.ptr() != Py_False)) {
    return declined;
  }
  int overflow = 0;
  const long width = PyLong_AsLongAndOverflow(linewidth.ptr(), &overflow);
  if (overflow != 0 || width < 1) {
    return declined;
  }
  long readOrder = 1;
  if (!order.is_none()) {
    if (!PyLong_CheckExact(order.ptr())) {
      return declined;
    }
    readOrder = PyLong_AsLongAndOverflow(order.ptr(), &overflow);
    if (overflow != 0 || (readOrder != 0 && readOrder != 1 && readOrder != 3)) {
      return declined;
    }
  }
  // scipy pads a cubic constant read with cval stored in the image's dtype:
  // the Python path casts it.
  if (readOrder == 3 && border == VYR_BORDER_CONSTANT && type != VYR_PIXEL_F64) {
    return declined;
  }
  const SLineReduction* reduction = nullptr;
  for (const SLineReduction& r : LineReductions()) {
    if (r.function.ptr() == reduce.ptr()) {
      reduction = &r;
      break;
    }
  }
  if (reduction == nullptr) {
    return declined;
  }
  // The sample count as numpy counts it: ceil(hypot(d_row, d_col) + 1).
  const double count = std::ceil(std::hypot(dstRow - srcRow, dstCol - srcCol) + 1.0);
  const auto limit = static_cast<double>(CVyrProfiler::kMaxPoints);
  if (!(count <= limit) || count * static_cast<double>(width) > limit) {
    return declined;
  }
  const bool exactValues = exact.ptr() == Py_True;
  static const py::dtype kFloat64 = py::dtype::of<double>();
  const py::dtype& dtype = exactValues ? kFloat64 : reduction->dtypes[tapIndex];
  py::object result =
      ProfileLine(py::reinterpret_borrow<py::object>(image), srcCol, srcRow, dstCol, dstRow,
                  static_cast<unsigned int>(count), std::nullopt, static_cast<int>(width), reduction->reduce,
                  static_cast<int>(readOrder), border, value, exactValues ? VYR_PIXEL_F64 : type, dtype);
  return result.is_none() ? declined : result;
}

} // namespace vyrpy
