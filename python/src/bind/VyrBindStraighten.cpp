// The private core of vyrsampler.straighten(..., compat='imagej')
// (vyrsampler/_straighten.py): ImageJ's Straighten band, read.
#include "../VyrPyConvert.h"
#include "../VyrPyGil.h"
#include "../VyrPyImage.h"
#include "../VyrPyProfile.h"
#include "VyrBind.h"

#include <vyr/VyrImageJStraighten.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

py::array ImageJStraighten(const py::object& imageObject, const py::object& points, int width) {
  // Owns the Image for the whole call. When an array is passed in, this may be the only reference
  // to the Image made from it, and the C++ reference below points into that object.
  const py::object held = vyrpy::ToImageObject(imageObject, "image");
  CVyrPyImage& image = *held.cast<CVyrPyImage*>();
  image.CheckArray(false, "cannot straighten this ", "image");
  // Converted while the GIL is still held, since this reads Python objects; the band computed from
  // it is plain C++ data.
  const TVyrPhsPointList vertices = vyrpy::ToPhsPoints(points, "points");
  SVyrImageJBand band;
  if (const CVyrProfilePath::ERR_TYPE err = VyrImageJBand(vertices, width, &band); err != CVyrProfilePath::ERR_NONE) {
    vyrpy::ThrowPathError("band", err);
  }
  CVyrImage out;
  bool read = false;
  {
    CVyrPyGil gil;
    gil.ReleaseFor(band.points.GetSize());
    // Created unlocked, so that gil.Acquire decides when to take it. The lock is shared, so
    // several readers can work at once. Being declared after gil, it is destroyed first, so the
    // pixels are released before gil's destructor runs.
    std::shared_lock<CVyrPyPixelLock> reading(image.GetPixelLock(), std::defer_lock);
    gil.Acquire(reading);
    read = VyrReadImageJBand(*static_cast<const CVyrImage*>(image.GetImage()), band, &out);
  }
  if (!read) {
    throw py::value_error("cannot straighten this image: the band cannot be read");
  }
  const py::ssize_t channels = out.GetChannels();
  std::vector<py::ssize_t> shape{out.GetHeight(), out.GetWidth()};
  // The channel axis follows the input's layout, not the channel count: a one-channel image that
  // has the axis keeps it as a last side of 1.
  if (image.HasChannelAxis()) {
    shape.push_back(channels);
  }
  py::array_t<float> result(shape);
  float* to = result.mutable_data();
  // Values in a row, widened before multiplying so the product is not limited to int: 100 columns
  // of 3 channels are 300 values.
  const auto values = static_cast<std::size_t>(out.GetWidth()) * static_cast<std::size_t>(channels);
  const auto* data = static_cast<const std::uint8_t*>(static_cast<const CVyrImage&>(out).GetData());
  for (int r = 0; r < out.GetHeight(); ++r) {
    // The stride counts bytes, so it is added to a byte pointer before the row is read as double.
    // Each row start is computed anew because rows may be padded, whereas the result is written
    // without gaps.
    const auto* row = reinterpret_cast<const double*>(data + static_cast<std::ptrdiff_t>(r) * out.GetStride());
    for (std::size_t i = 0; i < values; ++i) {
      *to++ = static_cast<float>(row[i]);
    }
  }
  return result;
}

void BindStraighten(py::module_& m) {
  m.def("_imagej_straighten", &ImageJStraighten, py::arg("image"), py::arg("points"), py::arg("width"),
        "The core of straighten(..., compat='imagej'): ImageJ's Straighten of the segmented line through `points` "
        "with `width`, float32 of shape (width, columns[, channels]).");
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankFunctions, "imagej_straighten", BindStraighten);

} // namespace
