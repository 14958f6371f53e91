#include "VyrPyImage.h"

#include <limits>
#include <string>

namespace {

py::array CheckArray(const py::object& array) {
  if (!py::isinstance<py::array>(array)) {
    throw py::type_error("Image takes a numpy array, got " + vyrpy::TypeName(array) +
                         "; convert it with numpy.asarray (the image never copies pixels)");
  }
  return py::reinterpret_borrow<py::array>(array);
}

int CheckSize(py::ssize_t size, const char* what) {
  if (size < 1) {
    throw py::value_error(std::string("an image array must not be empty, its ") + what + " is 0");
  }
  if (size > std::numeric_limits<int>::max()) {
    throw py::value_error(std::string("an image array's ") + what + " must be below 2**31, got " +
                          std::to_string(size));
  }
  return static_cast<int>(size);
}

} // namespace

CVyrPyImage::CVyrPyImage(const py::object& array)
    : m_Array(CheckArray(array)), m_bChannelAxis(m_Array.ndim() == 3), m_bWriteable(m_Array.writeable()) {
  const EVyrPixelType type = vyrpy::PixelTypeOf(m_Array.dtype(), "an image");
  const py::ssize_t ndim = m_Array.ndim();
  if (ndim != 2 && ndim != 3) {
    throw py::value_error("an image array must be 2-D (height, width) or 3-D (height, width, channels), got " +
                          std::to_string(ndim) + "-D");
  }
  const py::ssize_t channels = ndim == 3 ? m_Array.shape(2) : 1;
  if (channels < 1 || channels > 4) {
    throw py::value_error("an image array must have 1 to 4 channels, got " + std::to_string(channels));
  }
  if ((m_Array.flags() & py::array::c_style) == 0) {
    throw py::type_error("the image array is not C-contiguous; the image never copies pixels, so pass "
                         "numpy.ascontiguousarray(array) to make a contiguous copy");
  }
  const int height = CheckSize(m_Array.shape(0), "height");
  const int width = CheckSize(m_Array.shape(1), "width");
  const auto rowBytes = static_cast<std::ptrdiff_t>(width) * channels * m_Array.itemsize();
  // Attach writes through the pointer only on injection, which refuses
  // read-only arrays before it gets here.
  void* data = const_cast<void*>(m_Array.data());
  switch (m_Image.Attach(data, width, height, rowBytes, type, static_cast<int>(channels))) {
  case CVyrImage::ERR_NONE: break;
  case CVyrImage::ERR_BAD_ALIGNMENT:
    throw py::type_error("the image array is not aligned to its dtype; pass a copy (numpy.array(array))");
  case CVyrImage::ERR_SIZE_OVERFLOW: throw py::value_error("the image array is too large to address");
  default: throw py::value_error("the image array cannot be wrapped");
  }
}
