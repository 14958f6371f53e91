#include "VyrPyConvert.h"

#include <cstdint>
#include <limits>

namespace vyrpy {

// The Python error has to be set before the throw, because error_already_set picks up the pending
// error when it is constructed.
void ThrowOverflow(const std::string& message) {
  PyErr_SetString(PyExc_OverflowError, message.c_str());
  throw py::error_already_set();
}

std::string Str(py::handle value) { return py::str(value); }

// Gives the bare class name without its module, so a numpy.float64 is reported as "float64".
std::string TypeName(py::handle value) { return Str(py::type::handle_of(value).attr("__name__")); }

// Goes through __index__, so numpy integers pass while a float is refused even when it is whole,
// such as 3.0.
int ToInt32(py::handle value, const std::string& what) {
  // bool is an int to Python, but a coordinate of True is a mistake.
  if (PyBool_Check(value.ptr()) || PyIndex_Check(value.ptr()) == 0) {
    throw py::type_error(what + " must be an integer, got " + TypeName(value) + " " + Str(py::repr(value)));
  }
  // PyNumber_Index returns a new reference, hence the steal; it is null, with the Python error
  // set, when __index__ raises.
  const py::int_ index = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!index) {
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // -1 is also a legitimate value, so only a pending Python error marks a failure.
  if (v == -1 && PyErr_Occurred() != nullptr) {
    throw py::error_already_set();
  }
  // The overflow flag must be tested as well: 2**70 comes back as -1 with the flag at 1 and no
  // Python error, and -1 alone would pass the range test.
  if (overflow != 0 || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    ThrowOverflow(what + " " + Str(index) + " is outside the 32-bit range -2147483648..2147483647");
  }
  return static_cast<int>(v);
}

TVyrLogPoint ToPoint(py::handle value, const std::string& what) {
  // A string is a sequence too, of one-character strings.
  if (PySequence_Check(value.ptr()) == 0 || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    throw py::type_error(what + " must be a pair of integers (x, y), got " + TypeName(value));
  }
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
  const auto size = pair.size();
  if (size != 2) {
    throw py::value_error(what + " must be a pair of integers (x, y), got " + std::to_string(size) + " values");
  }
  // C++ leaves the order of these two calls open, so when both coordinates are bad either one may
  // be named.
  return TVyrLogPoint(ToInt32(pair[0], what + " x"), ToInt32(pair[1], what + " y"));
}

// NaN and infinities pass through; only the kind of value is checked here.
double ToDouble(py::handle value, const std::string& what) {
  // PyFloat_AsDouble takes __float__ and __index__, as float() does, but no
  // strings; a bool is a number to Python, but a coordinate of True is a mistake.
  if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    throw py::type_error(what + " must be a real number, got " + TypeName(value) + " " + Str(py::repr(value)));
  }
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred() != nullptr) {
    // Only a TypeError is reworded to name the argument; others keep their own type, such as the
    // OverflowError for 10**400.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) {
      throw py::error_already_set();
    }
    // Cleared first because TypeName and repr run Python code, which must not start with an error
    // pending.
    PyErr_Clear();
    throw py::type_error(what + " must be a real number, got " + TypeName(value) + " " + Str(py::repr(value)));
  }
  return v;
}

TVyrPhsPoint ToPhsPoint(py::handle value, const std::string& what) {
  if (PySequence_Check(value.ptr()) == 0 || PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
    throw py::type_error(what + " must be a pair of numbers (x, y), got " + TypeName(value));
  }
  const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
  const auto size = pair.size();
  if (size != 2) {
    throw py::value_error(what + " must be a pair of numbers (x, y), got " + std::to_string(size) + " values");
  }
  return TVyrPhsPoint(ToDouble(pair[0], what + " x"), ToDouble(pair[1], what + " y"));
}

// A numpy array is converted in one go; anything else is iterated pair by pair. An empty list
// gives an empty result, but np.array([]) has one dimension and is refused, while shape (0, 2) is
// accepted.
TVyrPhsPointList ToPhsPoints(py::handle points, const std::string& what) {
  if (py::isinstance<py::array>(points)) {
    const py::array array = py::reinterpret_borrow<py::array>(points);
    const char kind = array.dtype().kind();
    // Checked before the cast, since forcecast would also turn booleans into 0 and 1 and drop the
    // imaginary part of complex numbers.
    if (kind != 'i' && kind != 'u' && kind != 'f') {
      throw py::type_error(what + " must be an (N, 2) array of numbers x, y, got dtype " + Str(array.dtype()));
    }
    using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
    // c_style guarantees contiguous rows, copying a strided or transposed input if need be, so the
    // loop below can walk x, y, x, y with a single pointer.
    const DoubleArray xy = DoubleArray::ensure(array);
    if (!xy) {
      throw py::error_already_set();
    }
    if (xy.ndim() != 2 || xy.shape(1) != 2) {
      throw py::value_error(what + " must be an (N, 2) array of x, y, got " + std::to_string(xy.ndim()) +
                            " dimensions" + (xy.ndim() == 2 ? " of " + std::to_string(xy.shape(1)) + " columns" : ""));
    }
    // Keeps the narrowing to unsigned int below from wrapping.
    if (xy.shape(0) > std::numeric_limits<int>::max()) {
      throw py::value_error(what + " must number fewer than 2**31");
    }
    TVyrPhsPointList list;
    list.SetSize(static_cast<unsigned int>(xy.shape(0)));
    const double* in = xy.data();
    for (TVyrPhsPoint& p : list) {
      p.x = *in++;
      p.y = *in++;
    }
    return list;
  }
  if (PyUnicode_Check(points.ptr()) || PyBytes_Check(points.ptr()) || !py::isinstance<py::iterable>(points)) {
    throw py::type_error(what + " must be an iterable of (x, y) pairs, got " + TypeName(points));
  }
  TVyrPhsPointList list;
  int index = 0;
  for (py::handle item : points) {
    list.Add(ToPhsPoint(item, what + "[" + std::to_string(index) + "]"));
    ++index;
  }
  return list;
}

// Integer arrays take this path too, row by row; a float array fails in ToInt32 rather than being
// truncated.
TVyrLogPointList ToPoints(py::handle points) {
  if (PyUnicode_Check(points.ptr()) || PyBytes_Check(points.ptr()) || !py::isinstance<py::iterable>(points)) {
    throw py::type_error("points must be an iterable of (x, y) pairs, got " + TypeName(points));
  }
  TVyrLogPointList list;
  int index = 0;
  for (py::handle item : points) {
    list.Add(ToPoint(item, "points[" + std::to_string(index) + "]"));
    ++index;
  }
  return list;
}

py::list FromPoints(const TVyrLogPointList& points) {
  py::list list;
  for (const TVyrLogPoint& p : points) {
    list.append(py::make_tuple(p.x, p.y));
  }
  return list;
}

std::string Format(const TVyrLogPoint& point) {
  return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

// Python's repr gives the shortest text that reads back as the same double, where std::to_string
// would print 1e-7 as 0.000000.
std::string Format(const TVyrPhsPoint& point) {
  return "(" + Str(py::repr(py::float_(point.x))) + ", " + Str(py::repr(py::float_(point.y))) + ")";
}

EVyrPixelType PixelTypeOf(const py::dtype& dtype, const std::string& what) {
  EVyrPixelType type = VYR_PIXEL_NONE;
  // A byte-swapped uint16 has the same kind and size as a native one, but its 1 would be read as
  // 256.
  if (!dtype.has_fields() && dtype.attr("isnative").cast<bool>()) {
    const char kind = dtype.kind();
    const auto size = dtype.itemsize();
    // Size alone is not enough: bool and int8 also take one byte, and differ only in kind.
    if (kind == 'u' && size == 1) {
      type = VYR_PIXEL_U8;
    } else if (kind == 'u' && size == 2) {
      type = VYR_PIXEL_U16;
    } else if (kind == 'f' && size == 4) {
      type = VYR_PIXEL_F32;
    } else if (kind == 'f' && size == 8) {
      type = VYR_PIXEL_F64;
    }
  }
  if (type == VYR_PIXEL_NONE) {
    throw py::type_error("unsupported dtype " + Str(dtype) + " for " + what +
                         ": use uint8, uint16, float32 or float64 in the machine's byte order");
  }
  return type;
}

py::dtype DtypeOf(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return py::dtype::of<std::uint8_t>();
  case VYR_PIXEL_U16: return py::dtype::of<std::uint16_t>();
  case VYR_PIXEL_F32: return py::dtype::of<float>();
  case VYR_PIXEL_F64: return py::dtype::of<double>();
  default: throw py::value_error("an image without a pixel type");
  }
}

} // namespace vyrpy
