// VyrPyConvert.h: conversions between Python objects and the library's
// points, point lists and pixel types, with the module's error rules:
// TypeError for an object of the wrong kind, ValueError for the wrong shape,
// OverflowError for an integer outside the 32-bit range.
//
//   TVyrLogPoint p = vyrpy::ToPoint(args[0], "start");   // (x, y) of ints
//   EVyrPixelType t = vyrpy::PixelTypeOf(array.dtype()); // uint8 ... float64
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <vyr/VyrPixelType.h>
#include <vyr/VyrPoint.h>
#include <vyr/VyrVector.h>

#include <string>

namespace py = pybind11;

namespace vyrpy {

/// Raises OverflowError with `message` (pybind11 has no class for it).
[[noreturn]] void ThrowOverflow(const std::string& message);

/// str(value).
std::string Str(py::handle value);

/// The Python type name of `value`, for messages.
std::string TypeName(py::handle value);

/// A 32-bit integer from an int or any object with __index__ (numpy integers
/// included). TypeError for other objects, bools among them; OverflowError
/// outside -2**31 .. 2**31 - 1. `what` names the value in the message.
int ToInt32(py::handle value, const std::string& what);

/// A point from a sequence of two integers (x, y): TypeError for another kind
/// of object, ValueError for another length.
TVyrLogPoint ToPoint(py::handle value, const std::string& what);

/// The points of an iterable of points, an (N, 2) integer array included.
TVyrLogPointList ToPoints(py::handle points);

/// A double from a real number: an int, a float, a numpy scalar, anything with
/// __float__ or __index__. TypeError for other objects, bools among them.
double ToDouble(py::handle value, const std::string& what);

/// A point from a sequence of two real numbers (x, y): TypeError for another
/// kind of object, ValueError for another length.
TVyrPhsPoint ToPhsPoint(py::handle value, const std::string& what);

/// The points of an iterable of (x, y) pairs of real numbers, an (N, 2)
/// numeric array included.
TVyrPhsPointList ToPhsPoints(py::handle points, const std::string& what);

/// The points as a list of (x, y) tuples.
py::list FromPoints(const TVyrLogPointList& points);

/// "(x, y)", for messages and representations.
std::string Format(const TVyrLogPoint& point);
/// "(x, y)" of the shortest decimals that read back as the doubles.
std::string Format(const TVyrPhsPoint& point);

/// The pixel type of a numpy dtype: uint8, uint16, float32, float64 in the
/// machine's byte order; TypeError for any other. `what` names the dtype's
/// owner in the message.
EVyrPixelType PixelTypeOf(const py::dtype& dtype, const std::string& what);

/// The numpy dtype of a pixel type.
py::dtype DtypeOf(EVyrPixelType type);

} // namespace vyrpy
