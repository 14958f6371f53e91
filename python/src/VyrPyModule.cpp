// VyrPyModule.cpp: the extension module vyrsampler._vyrsampler; its
// docstrings are in VyrPyModuleDocs.cpp. A binding of another layer goes into
// a file of its own with a Bind function called below.
#include "VyrPyCalibration.h"
#include "VyrPyConvert.h"
#include "VyrPyGil.h"
#include "VyrPyImage.h"
#include "VyrPyModuleDocs.h"
#include "VyrPyPixelLock.h"
#include "VyrPyProfile.h"
#include "VyrPyRegion.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace docs = vyrpy::docs;

// A RoiCoords is copied whole, so its thickness and label reach the new region; anything else is
// converted as a series of points, and no thickness or label is taken from it.
CVyrRoiCoords CoordsOf(const py::object& points) {
  if (py::isinstance<CVyrRoiCoords>(points)) {
    return points.cast<CVyrRoiCoords>();
  }
  CVyrRoiCoords coords;
  coords = vyrpy::ToPoints(points);
  return coords;
}

// For points already converted one by one, each under its own argument name. A braced list is
// evaluated from left to right, so a bad `start` is reported before a bad `end`.
CVyrRoiCoords CoordsOf(std::initializer_list<TVyrLogPoint> points) { return CVyrRoiCoords(points); }

std::string Repr(const CVyrRoiCoords& coords) {
  std::string points;
  for (const TVyrLogPoint& p : coords) {
    // `points` is still empty at the first point, so the separator comes only between points: (0,
    // 0), (9, 0).
    points += (points.empty() ? "" : ", ") + vyrpy::Format(p);
  }
  // The thickness goes through a Python float to print as Python prints it, 1.0, where
  // std::to_string would give 1.000000. The doctests compare this text.
  return "RoiCoords([" + points + "], thickness=" + vyrpy::Str(py::float_(coords.GetThickness())) +
         ", label=" + std::to_string(coords.GetLabel()) + ")";
}

py::object ImageOf(const py::object& image) { return vyrpy::ToImageObject(image, "image"); }

void CheckRegionSpacing(const py::object& spacing) {
  // The type test comes first and short-circuits: casting a value that is not a string would throw
  // pybind11's cast error instead of this message.
  if (!py::isinstance<py::str>(spacing) || spacing.cast<std::string>() != "region") {
    throw py::value_error("spacing must be 'region' or 'inclusive', got " + vyrpy::Str(py::repr(spacing)));
  }
}

// Hands the state back so that a caller can check and index it in one expression, as the Image
// unpickling does with [0]. The size must be checked before any element is read.
py::tuple CheckState(const py::tuple& state, std::size_t size, const char* what) {
  if (state.size() != size) {
    throw py::value_error(std::string("a pickled ") + what + " holds " + std::to_string(size) + " values, got " +
                          std::to_string(state.size()));
  }
  return state;
}

// `__copy__` wraps the same array again, so both Images see each other's writes, while
// `__deepcopy__` and pickling go through CopyPixels and wrap the array it returns.
void BindImage(py::module_& m) {
  py::class_<CVyrPyImage>(m, "Image", docs::kImageDoc)
      .def(py::init<const py::object&>(), py::arg("array"))
      .def_property_readonly(
          "array", [](const CVyrPyImage& image) { return image.GetArray(); }, "The array the image was made of.")
      .def_property_readonly("width", &CVyrPyImage::GetWidth, "Pixels along x: the array's second axis.")
      .def_property_readonly("height", &CVyrPyImage::GetHeight, "Pixels along y: the array's first axis.")
      .def_property_readonly("channels", &CVyrPyImage::GetChannels, "Samples per pixel, 1 to 4.")
      .def_property_readonly(
          "dtype", [](const CVyrPyImage& image) { return vyrpy::DtypeOf(image.GetPixelType()); }, "The array's dtype.")
      .def_property_readonly("copied", &CVyrPyImage::IsCopied,
                             "True when the image reads a copy of the array, taken when it was made, because it "
                             "cannot describe the array's layout; it then refuses injection.")
      .def("__copy__", [](const CVyrPyImage& image) { return std::make_unique<CVyrPyImage>(image.GetArray()); })
      .def(
          "__deepcopy__",
          [](CVyrPyImage& image, py::dict& memo) {
            // The memo maps the array to its copy, as numpy's deep copy would.
            const py::int_ key(reinterpret_cast<std::uintptr_t>(image.GetArray().ptr()));
            // The key is the array's address, which in CPython is its id(), the key that
            // copy.deepcopy itself uses. Two Images of one array, deep-copied in one call,
            // therefore end up on one copied array, and so does the array itself if it is part of
            // the same object graph. Without the lookup each Image would get a separate copy.
            if (!memo.contains(key)) {
              memo[key] = image.CopyPixels();
            }
            return std::make_unique<CVyrPyImage>(memo[key]);
          },
          py::arg("memo"))
      .def(py::pickle(
          [](CVyrPyImage& image) { return py::make_tuple(image.CopyPixels()); },
          [](const py::tuple& state) { return std::make_unique<CVyrPyImage>(CheckState(state, 1, "Image")[0]); }))
      .def("__repr__", [](const CVyrPyImage& image) {
        // The shape is printed in the array's own order, height first: a 640 x 480 colour image
        // shows (480, 640, 3).
        return "<vyrsampler.Image " + vyrpy::Str(image.GetArray().attr("shape")) + " " +
               vyrpy::Str(vyrpy::DtypeOf(image.GetPixelType())) + (image.IsCopied() ? ", read from a copy>" : ">");
      });
}

// RoiCoords is a plain value in Python: copying it, shallow or deep, copies the C++ object.
// Because `__eq__` is marked as an operator, comparing with another type gives False instead of a
// TypeError. pybind11 makes a class with `__eq__` but no `__hash__` unhashable, so a RoiCoords
// cannot be a dict key.
void BindRoiCoords(py::module_& m) {
  py::class_<CVyrRoiCoords>(m, "RoiCoords", docs::kRoiCoordsDoc)
      .def(py::init([](const py::object& points, double thickness, const py::object& label) {
             CVyrRoiCoords coords;
             // The points go in before the attributes, so the thickness and label given by the
             // caller are what remains, whatever the assignment does to them.
             coords = vyrpy::ToPoints(points);
             coords.SetThickness(thickness);
             // The label arrives as a plain object and is narrowed by ToInt32 under the name
             // "label", the same route that the property setter and unpickling take.
             coords.SetLabel(vyrpy::ToInt32(label, "label"));
             return coords;
           }),
           py::arg("points") = py::tuple(), py::arg("thickness") = 1.0, py::arg("label") = 0)
      .def_property(
          "points", [](const CVyrRoiCoords& coords) { return vyrpy::FromPoints(coords); },
          [](CVyrRoiCoords& coords, const py::object& points) { coords = vyrpy::ToPoints(points); },
          "The points as a list of (x, y) tuples; assigning replaces them.")
      .def_property("thickness", &CVyrRoiCoords::GetThickness, &CVyrRoiCoords::SetThickness,
                    "The path's width in pixels, a float.")
      .def_property(
          "label", &CVyrRoiCoords::GetLabel,
          [](CVyrRoiCoords& coords, const py::object& label) { coords.SetLabel(vyrpy::ToInt32(label, "label")); },
          "The region's identifier, a 32-bit integer.")
      .def("__len__", [](const CVyrRoiCoords& coords) { return coords.GetSize(); })
      .def(
          "__eq__", [](const CVyrRoiCoords& a, const CVyrRoiCoords& b) { return a == b; }, py::is_operator())
      .def("__copy__", [](const CVyrRoiCoords& coords) { return coords; })
      .def(
          "__deepcopy__", [](const CVyrRoiCoords& coords, const py::dict&) { return coords; }, py::arg("memo"))
      .def(py::pickle(
          [](const CVyrRoiCoords& coords) {
            // The order (points, thickness, label) is the pickle format: the restoring function
            // below reads the same positions and insists on three values, so a change here needs
            // one there, and old pickles would then be refused.
            return py::make_tuple(vyrpy::FromPoints(coords), coords.GetThickness(), coords.GetLabel());
          },
          [](const py::tuple& state) {
            CheckState(state, 3, "RoiCoords");
            CVyrRoiCoords coords;
            coords = vyrpy::ToPoints(state[0]);
            coords.SetThickness(state[1].cast<double>());
            coords.SetLabel(vyrpy::ToInt32(state[2], "label"));
            return coords;
          }))
      .def("__repr__", &Repr);
}

// Pickling of a shape: (image, RoiCoords, samples or None), see
// CVyrPyRegion::GetState.
template <class TRegion> auto RegionPickle(const char* name) {
  // `name` is captured as a bare pointer and used whenever something is unpickled, long after
  // binding, so callers must pass a string literal or other text that lives as long as the module.
  return py::pickle([](TRegion& region) { return region.GetState(); },
                    [name](const py::tuple& state) {
                      CheckState(state, 3, name);
                      // Tested before the cast below, so that a wrong element raises a TypeError
                      // naming its type and not a general cast error.
                      if (!py::isinstance<CVyrRoiCoords>(state[1])) {
                        throw py::type_error(std::string("a pickled ") + name + " holds a RoiCoords, got " +
                                             vyrpy::TypeName(state[1]));
                      }
                      // The constructor takes only the image and the coordinates; the stored
                      // samples, or None, can go in only once the region exists.
                      auto region = std::make_unique<TRegion>(ImageOf(state[0]), state[1].cast<CVyrRoiCoords>());
                      region->SetState(state[2]);
                      return region;
                    });
}

// Region is registered before Line and Arc, and Arc before Circle, because pybind11 refuses a
// class whose base it does not know yet, and the import would fail. Region itself gets no
// constructor, so Python code cannot create one directly.
void BindRegions(py::module_& m) {
  py::class_<CVyrPyRegion>(m, "Region", docs::kRegionDoc)
      .def_property_readonly("image", &CVyrPyRegion::GetImageObject, "The `Image` the region is bound to.")
      .def("samples", &CVyrPyRegion::Samples, docs::kSamplesDoc)
      .def(
          "extract",
          [](CVyrPyRegion& region, bool interpolate, const py::object& dtype, const py::object& width,
             const py::object& reduce, const py::object& order, const py::object& mode, const py::object& cval,
             bool returnInside) {
            // The request is parsed before Extract is entered, so a bad option raises before the
            // region does any work. `interpolate` goes to both calls because it also decides the
            // order when none is given.
            return region.Extract(
                interpolate, dtype,
                vyrpy::ParseProfileRequest(interpolate, width, reduce, order, mode, cval, returnInside));
          },
          py::arg("interpolate") = true, py::arg("dtype") = py::none(), py::kw_only(), py::arg("width") = py::none(),
          py::arg("reduce") = py::none(), py::arg("order") = py::none(), py::arg("mode") = py::none(),
          py::arg("cval") = py::none(), py::arg("return_inside") = false, docs::kExtractDoc)
      .def("inject", &CVyrPyRegion::Inject, py::arg("values"), docs::kInjectDoc)
      .def("bounding_rect", &CVyrPyRegion::BoundingRect, docs::kBoundingRectDoc)
      .def_property("logical_coords", &CVyrPyRegion::GetLogicalCoords, &CVyrPyRegion::SetLogicalCoords,
                    docs::kLogicalCoordsDoc)
      .def("reset", &CVyrPyRegion::Reset, docs::kResetDoc)
      .def("set_samples", &CVyrPyRegion::SetSamples, py::arg("samples"), docs::kSetSamplesDoc)
      .def("copy", &CVyrPyRegion::Copy, docs::kCopyDoc)
      .def("__copy__", &CVyrPyRegion::Copy)
      .def("__deepcopy__", &CVyrPyRegion::DeepCopy, py::arg("memo"))
      .def("__repr__", &CVyrPyRegion::Repr);

  // spacing='inclusive' never gets here: the package's Line.__new__ makes an
  // InclusiveLine of those arguments instead.
  py::class_<CVyrPyLine, CVyrPyRegion>(m, "Line", docs::kLineDoc)
      .def(py::init(
               [](const py::object& image, const py::object& start, const py::object& end, const py::object& spacing) {
                 // Checked first, so a bad spacing is refused before the image is wrapped or a
                 // point converted.
                 CheckRegionSpacing(spacing);
                 return std::make_unique<CVyrPyLine>(
                     ImageOf(image), CoordsOf({vyrpy::ToPoint(start, "start"), vyrpy::ToPoint(end, "end")}));
               }),
           py::arg("image"), py::arg("start"), py::arg("end"), py::kw_only(), py::arg("spacing") = "region")
      .def(py::init([](const py::object& image, const py::object& points, const py::object& spacing) {
             // pybind11 tries the constructors in the order they are defined. All parameters are
             // plain objects, so only the number and names of the arguments decide: Line(image,
             // (0, 0), (9, 0)) takes the one above, Line(image, [(0, 0), (9, 0)]) this one. An
             // error raised inside the first does not lead on to the second.
             CheckRegionSpacing(spacing);
             return std::make_unique<CVyrPyLine>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"), py::kw_only(), py::arg("spacing") = "region")
      .def(RegionPickle<CVyrPyLine>("Line"));

  py::class_<CVyrPyArc, CVyrPyRegion>(m, "Arc", docs::kArcDoc)
      .def(py::init(
               [](const py::object& image, const py::object& start, const py::object& through, const py::object& end) {
                 // C++ does not fix which of the two arguments is evaluated first, so with both a
                 // bad image and a bad point either error may be the one raised.
                 return std::make_unique<CVyrPyArc>(
                     ImageOf(image), CoordsOf({vyrpy::ToPoint(start, "start"), vyrpy::ToPoint(through, "through"),
                                               vyrpy::ToPoint(end, "end")}));
               }),
           py::arg("image"), py::arg("start"), py::arg("through"), py::arg("end"))
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyArc>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"))
      .def(RegionPickle<CVyrPyArc>("Arc"));

  // Circle needs a pickle binding of its own: inheriting the one of Arc would rebuild a pickled
  // circle as a CVyrPyArc.
  py::class_<CVyrPyCircle, CVyrPyArc>(m, "Circle", docs::kCircleDoc)
      .def(py::init([](const py::object& image, const py::object& centre, const py::object& point) {
             return std::make_unique<CVyrPyCircle>(
                 ImageOf(image), CoordsOf({vyrpy::ToPoint(centre, "centre"), vyrpy::ToPoint(point, "point")}));
           }),
           py::arg("image"), py::arg("centre"), py::arg("point"))
      .def(py::init([](const py::object& image, const py::object& points) {
             return std::make_unique<CVyrPyCircle>(ImageOf(image), CoordsOf(points));
           }),
           py::arg("image"), py::arg("points"))
      .def(RegionPickle<CVyrPyCircle>("Circle"));
}

// Hooks for the tests and benchmarks, private to the package.
void BindInternals(py::module_& m) {
  // Returning the previous value lets a test restore it: old = _set_gil_threshold(0), then
  // _set_gil_threshold(old).
  m.def(
      "_set_gil_threshold", [](std::size_t samples) { return CVyrPyGil::SetThreshold(samples); }, py::arg("samples"),
      "Sets the number of samples from which calls release the GIL (0: always); returns the previous one.");
  m.def(
      "_pixel_lock_blocks", [] { return CVyrPyPixelLock::CountBlocks(); },
      "The number of memory blocks whose pixel locks some Image holds.");
}

} // namespace

// The extension of the package vyrsampler, which re-exports what it defines.
// Its classes and functions name the package as their module: that is where
// users, pickle and the documentation find them.
PYBIND11_MODULE(_vyrsampler, m) {
  m.doc() = docs::kModuleDoc;
  // VYR_VERSION has to be defined by the build as a string.
  m.attr("__version__") = VYR_VERSION;
#ifdef VYR_EARLIER_EDITION
  m.attr("earlier_edition") = true;
#else
  m.attr("earlier_edition") = false;
#endif
  // Must be set before the first Bind call, since pybind11 reads it at the moment a class or
  // function is defined.
  m.attr("__module__") = "vyrsampler"; // read by pybind11 for every class and function defined below
  // Image and RoiCoords come before the regions so that the signatures pybind11 writes into the
  // regions' docstrings show their Python names; for a type not yet registered it writes the C++
  // name.
  BindImage(m);
  BindRoiCoords(m);
  BindRegions(m);
  vyrpy::BindProfiles(m);
#ifdef VYR_PYTHON_FILES
  vyrpy::BindCalibration(m);
#endif
  BindInternals(m);
  // Removed only after the last binding: anything defined later would name _vyrsampler as its
  // module, and a module object does not normally carry this attribute.
  py::delattr(m, "__module__");
}
