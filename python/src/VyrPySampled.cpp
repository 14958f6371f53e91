/*
 * Ties a sampled path to its image object and carries values between numpy arrays and one-row
 * images that hold one pixel per sample. On the way out, ProfileArray lets numpy view a finished
 * row in place and own it. On the way in, FitValues broadcasts the caller's values to the
 * profile's shape and ValueRow lays an image over that array, so the array must outlive the row.
 */
#include "VyrPySampled.h"

#include <utility>
#include <vector>

// The cast reads the member because the parameter has been moved from by then; this relies on
// m_ImageObject being declared before m_pImage. The held reference keeps the raw pointer valid.
CVyrPySampled::CVyrPySampled(py::object image)
    : m_ImageObject(std::move(image)), m_pImage(m_ImageObject.cast<CVyrPyImage*>()) {}

CVyrPySampled::~CVyrPySampled() = default;

namespace vyrpy {

std::string FormatShape(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    text += (i > 0 ? ", " : "") + std::to_string(array.shape(i));
  }
  // One dimension needs Python's trailing comma, as in (5,); a 0-d array gives ().
  return text + (array.ndim() == 1 ? ",)" : ")");
}

py::array ProfileArray(std::unique_ptr<CVyrImage> profile, bool channelAxis) {
  const py::dtype outType = DtypeOf(profile->GetPixelType());
  const py::ssize_t item = outType.itemsize();
  const py::ssize_t channels = profile->GetChannels();
  const py::ssize_t count = profile->GetWidth();
  std::vector<py::ssize_t> shape{count};
  // Strides are in bytes: three float32 channels give 12 from sample to sample and 4 from channel
  // to channel.
  std::vector<py::ssize_t> strides{channels * item};
  if (channelAxis) {
    shape.push_back(channels);
    strides.push_back(item);
  }
  if (count == 0) {
    return py::array(outType, shape, strides);
  }
  // Fetched before the call below, whose arguments may be evaluated in any order: moving profile
  // first would leave it null.
  void* data = profile->GetData();
  return py::array(outType, shape, strides, data, Owner(std::move(profile)));
}

DoubleArray FitValues(const py::object& values, unsigned int count, const CVyrPyImage& image, const char* name) {
  if (values.is_none()) {
    throw py::type_error(std::string("cannot inject into this ") + name + ": values must be numbers, got None");
  }
  // ValueRow narrows the count to an int for the image width.
  if (count > static_cast<unsigned int>(std::numeric_limits<int>::max())) {
    throw py::value_error(std::string("cannot inject into this ") + name + ": it has more than 2**31 - 1 samples");
  }
  // The values as float64 (exact for every pixel type), in the profile's
  // shape.
  const int channels = image.GetChannels();
  // Ten samples of a three-channel image with a channel axis give (10, 3): a scalar or a (3,) row
  // broadcasts to it, a (10,) array does not.
  py::tuple shape = image.HasChannelAxis() ? py::make_tuple(count, channels) : py::make_tuple(count);
  const py::module_ numpy = py::module_::import("numpy");
  const py::array given = numpy.attr("asarray")(values, py::arg("dtype") = "float64");
  py::object fitted;
  try {
    fitted = numpy.attr("broadcast_to")(given, shape);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ValueError)) {
      throw;
    }
    throw py::value_error("values of shape " + FormatShape(given) + " do not fit the " + std::to_string(count) +
                          " samples of this " + name + ": give shape " + Str(shape) + " or one that broadcasts to it");
  }
  // A broadcast view can repeat memory through zero strides; this makes it C-contiguous, as
  // ValueRow's fixed row stride requires.
  DoubleArray source = DoubleArray::ensure(fitted);
  if (!source) {
    throw py::error_already_set();
  }
  return source;
}

CVyrImage ValueRow(const DoubleArray& values, unsigned int count, int channels) {
  CVyrImage row;
  // Read only: SetPixelSet takes its source as const.
  if (row.Attach(const_cast<double*>(values.data()), static_cast<int>(count), 1,
                 static_cast<std::ptrdiff_t>(count) * channels * static_cast<std::ptrdiff_t>(sizeof(double)),
                 VYR_PIXEL_F64, channels) != CVyrImage::ERR_NONE) {
    throw py::value_error("the values cannot be read");
  }
  return row;
}

} // namespace vyrpy
