// The Python Image (CVyrPyImage).
#include "../VyrPyImage.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBind.h"

#include <cstdint>
#include <memory>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CheckState;

// Copying and pickling build a new CVyrPyImage from an array instead of cloning the C++ object:
// __copy__ passes the same array on, while __deepcopy__ and pickling pass a copy of the pixels. A
// pickle's state is a tuple of one array, and its size is checked before the element is read.
void BindImage(py::module_& m) {
  py::class_<CVyrPyImage>(m, "Image", docs::kImageDoc)
      .def(py::init<const py::object&, bool>(), py::arg("array"), py::kw_only(), py::arg("copy") = false)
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
      .def_property_readonly("coefficient_bytes", &CVyrPyImage::GetCoefficientBytes,
                             "Bytes of cubic spline coefficients the image keeps for its next cubic profiles.")
      .def_property_readonly("_coefficient_drops", &CVyrPyImage::GetCoefficientDrops,
                             "How many times a cubic profile found the array's pixels changed and dropped the "
                             "coefficients.")
      .def("__copy__",
           [](const CVyrPyImage& image) {
             // An image of copy=True stays one: a new copy of the same array.
             return std::make_unique<CVyrPyImage>(image.GetArray(), image.IsCopyAsked());
           })
      .def(
          "__deepcopy__",
          [](CVyrPyImage& image, py::dict& memo) {
            // The memo maps the array to its copy, as numpy's deep copy would.
            const py::int_ key(reinterpret_cast<std::uintptr_t>(image.GetArray().ptr()));
            // The key is the array's address, which is what id() returns in CPython and what
            // copy.deepcopy uses for its memo. Two images on one array, deep-copied together, thus
            // end up sharing one new array, and an array already copied in the same pass is reused
            // instead of being copied again.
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
        // An image of a (480, 640) uint8 array prints as <vyrsampler.Image (480, 640) uint8>, with
        // ", read from a copy" before the bracket when it does not read the array itself.
        return "<vyrsampler.Image " + vyrpy::Str(image.GetArray().attr("shape")) + " " +
               vyrpy::Str(vyrpy::DtypeOf(image.GetPixelType())) + (image.IsCopied() ? ", read from a copy>" : ">");
      });
  // Bound on the module because the limit is one setting for all images, while each image counts
  // its own bytes against it.
  m.def("set_coefficient_cache_limit", &CVyrPyImage::SetCoefficientCacheLimit, py::arg("bytes"),
        "Sets the bytes of cubic spline coefficients each Image may keep: the sets used least recently are dropped "
        "first, and the set used last is kept whatever its size, so 0 (the default) keeps one set an image.");
  // Gives the limit, not the bytes in use; an image's coefficient_bytes tells those.
  m.def("get_coefficient_cache_limit", &CVyrPyImage::GetCoefficientCacheLimit,
        "The bytes of cubic spline coefficients each Image may keep (set_coefficient_cache_limit).");
}

// Rank 10 puts Image ahead of the sampled classes, whose constructors take one.
const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankValues, "Image", BindImage);

} // namespace
