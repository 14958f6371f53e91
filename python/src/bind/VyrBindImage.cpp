// The Python Image (CVyrPyImage).
#include "../VyrPyImage.h"
#include "../VyrPyModuleDocs.h"
#include "VyrBind.h"

#include <cstdint>
#include <memory>

namespace {

namespace docs = vyrpy::docs;
using vyrpy::bind::CheckState;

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
        return "<vyrsampler.Image " + vyrpy::Str(image.GetArray().attr("shape")) + " " +
               vyrpy::Str(vyrpy::DtypeOf(image.GetPixelType())) + (image.IsCopied() ? ", read from a copy>" : ">");
      });
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankValues, "Image", BindImage);

} // namespace
