/*
 * Reads the calibration from an image file's headers and hands it to Python as a read-only object.
 * read_calibration turns the path into a string, lets CVyrImageFile fill a calibration and a list
 * of warnings, and returns both as one SPyCalibration. The properties then translate on access: a
 * size that is not positive or a text that is empty becomes None. Metadata that had to be left out
 * ends up in the warnings, while a file that cannot be read raises OSError.
 */
#include "VyrPyCalibration.h"

#include <vyr/VyrImageFile.h>

#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace {

// A calibration and the warnings about the metadata it was read from.
struct SPyCalibration {
  SVyrCalibration calibration;
  // Returned by value through pybind11's STL conversion, so Python gets a new list at each access
  // and changing it leaves this object as it was.
  std::vector<std::string> warnings;
};

// None where the file gives no value.
py::object SizeOrNone(double value) { return value > 0 ? py::object(py::float_(value)) : py::object(py::none()); }
// Both branches are wrapped in py::object because the two sides of a conditional need a common
// type.
py::object TextOrNone(const std::string& text) {
  return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

constexpr const char* kCalibrationDoc =
    R"(The physical size of an image file's pixels, frames and slices, as read by `read_calibration`.

Lengths are in `unit` ("nm", "µm", "mm", "cm", "m" or "in"), times in `time_unit`
("s", "ms" or "min"); an attribute the file does not give is None.)";

constexpr const char* kReadCalibrationDoc =
    R"(The calibration the image file at `path` declares, read from its headers without decoding pixels.

Sources, most specific first: OME-XML in the first page's ImageDescription, an ImageJ-style
description with the resolution tags, TIFF resolution tags in inch or centimetre (not a unit
of "none", nor the 72 or 96 dpi that image editors write), PNG's pHYs chunk. Metadata that is
bad (not a positive, finite, plausible size, an unknown unit, OME-XML that is not XML) is left
out and described in `warnings`. Raises OSError when the file cannot be read.)";

} // namespace

void vyrpy::BindCalibration(py::module_& m) {
  // Registered before read_calibration, so that pybind11 can put the Python name of the result
  // into that function's signature. No constructor is bound, so Python code cannot create a
  // Calibration by calling the class.
  py::class_<SPyCalibration>(m, "Calibration", kCalibrationDoc)
      .def_property_readonly(
          "pixel_width", [](const SPyCalibration& c) { return SizeOrNone(c.calibration.pixel_width); },
          "The size of a pixel along x in `unit`, or None.")
      .def_property_readonly(
          "pixel_height", [](const SPyCalibration& c) { return SizeOrNone(c.calibration.pixel_height); },
          "The size of a pixel along y in `unit` (in `y_unit` when that is not None), or None.")
      .def_property_readonly(
          "unit", [](const SPyCalibration& c) { return TextOrNone(c.calibration.unit); },
          "The length unit of the pixel size and slice spacing, or None.")
      .def_property_readonly(
          "y_unit", [](const SPyCalibration& c) { return TextOrNone(c.calibration.y_unit); },
          "The unit of pixel_height when it is not `unit` (a time unit for a kymograph, 'frame' for rows "
          "counted in frames), or None.")
      .def_property_readonly(
          "frame_interval", [](const SPyCalibration& c) { return SizeOrNone(c.calibration.frame_interval); },
          "The time between frames in `time_unit`, or None.")
      .def_property_readonly(
          "time_unit", [](const SPyCalibration& c) { return TextOrNone(c.calibration.time_unit); },
          "The unit of frame_interval, or None.")
      .def_property_readonly(
          "slice_spacing", [](const SPyCalibration& c) { return SizeOrNone(c.calibration.slice_spacing); },
          "The distance between the slices of a z-stack in `unit`, or None.")
      .def_property_readonly(
          "source",
          [](const SPyCalibration& c) {
            // Whether there is a source is decided by IsEmpty, not by the name.
            return c.calibration.IsEmpty() ? py::object(py::none())
                                           : py::object(py::str(VyrCalibrationSourceName(c.calibration.source)));
          },
          "Where the calibration was read: 'OME-XML', 'ImageJ description', 'TIFF resolution tags', "
          "'PNG pHYs chunk', or None.")
      .def_property_readonly(
          "warnings", [](const SPyCalibration& c) { return c.warnings; },
          "One line per piece of metadata left out, each starting with the file name.")
      .def("__repr__", [](const SPyCalibration& c) {
        const SVyrCalibration& k = c.calibration;
        // The std::string around the source name makes the whole chain string concatenation, as
        // two character pointers cannot be added. Size and interval appear only when present.
        return "<vyrsampler.Calibration " + std::string(VyrCalibrationSourceName(k.source)) +
               (k.HasPixelSize() ? " " + vyrpy::Str(py::float_(k.pixel_width)) + " x " +
                                       vyrpy::Str(py::float_(k.pixel_height)) + " " + k.unit
                                 : std::string()) +
               (k.HasFrameInterval()
                    ? ", frame interval " + vyrpy::Str(py::float_(k.frame_interval)) + " " + k.time_unit
                    : std::string()) +
               ">";
      });

  m.def(
      "read_calibration",
      [](const py::object& path) {
        // os.fspath accepts str, bytes and path objects such as pathlib.Path, and raises TypeError
        // for anything else before the file is touched.
        const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
        SPyCalibration result;
        CVyrImageFile file;
        if (!file.ReadCalibration(name, &result.calibration, &result.warnings)) {
          // The Python error must be set first, because error_already_set picks up the pending
          // error when it is constructed. The partly filled result is dropped along with its
          // warnings.
          PyErr_SetString(PyExc_OSError, file.GetError().c_str());
          throw py::error_already_set();
        }
        return result;
      },
      py::arg("path"), kReadCalibrationDoc);
}
