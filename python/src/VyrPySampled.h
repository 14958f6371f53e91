// VyrPySampled.h: CVyrPySampled, the Python Sampled: what a region (Line,
// Arc, Circle) and a path (Path, InclusiveLine) share: an image, kept alive,
// the sample points along the path, and reading, writing and the bounding
// rectangle along them. Each kind says how (see CVyrPyRegion and CVyrPyPath);
// `extract` and the others are bound once, on this class.
//
//   std::unique_ptr<CVyrPySampled> twin = region.Copy();   // a Line stays a Line
//   py::object values = twin->Extract(true, py::none(), request);
#pragma once

#include "VyrPyConvert.h"
#include "VyrPyImage.h"
#include "VyrPyProfile.h"

#include <vyr/VyrImage.h>

#include <memory>
#include <string>

class CVyrPySampled {
public:
  CVyrPySampled(const CVyrPySampled&) = delete;
  CVyrPySampled& operator=(const CVyrPySampled&) = delete;
  virtual ~CVyrPySampled();

  /// The Image object the samples are read from.
  const py::object& GetImageObject() const noexcept { return m_ImageObject; }
  /// The samples as a new (N, 2) float64 array of x, y; ValueError when the
  /// path cannot be sampled.
  virtual py::array Samples() = 0;
  /// The image's values at the samples: (N,) for a 2-D image, (N, channels)
  /// for a 3-D one, of `dtype` (None: float64 for a float64 image, float32
  /// for the others). With a profile request (see vyrpy::SProfileRequest)
  /// the profile layer reads them; with m_bReturnInside the result is the
  /// tuple (values, inside).
  virtual py::object Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) = 0;
  /// Writes `values`, broadcast to the profile's shape, along the path.
  virtual void Inject(const py::object& values) = 0;
  /// (left, top, right, bottom), inclusive.
  virtual py::tuple BoundingRect() = 0;
  /// The same kind on the same image, with copies of what defines it.
  virtual std::unique_ptr<CVyrPySampled> Copy() = 0;
  /// The same on copy.deepcopy(image, memo).
  virtual std::unique_ptr<CVyrPySampled> DeepCopy(const py::dict& memo) = 0;
  virtual std::string Repr() = 0;

protected:
  /// Bound to `image`, an Image object.
  explicit CVyrPySampled(py::object image);

  py::object m_ImageObject;
  CVyrPyImage* m_pImage;
};

namespace vyrpy {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

/// Hands a heap object to numpy: the array's base owns it and deletes it with
/// the last view.
template <class T> py::capsule Owner(std::unique_ptr<T> object) {
  py::capsule owner(object.get(), [](void* p) { delete static_cast<T*>(p); });
  static_cast<void>(object.release());
  return owner;
}

/// A profile image (one row, one pixel per sample) as an (N,) or, with
/// `channelAxis`, (N, channels) array that owns it.
py::array ProfileArray(std::unique_ptr<CVyrImage> profile, bool channelAxis);

/// `values` as float64 in the shape of a profile of `count` samples of
/// `image`, broadcast: a scalar fills the path, a (channels,) row gives
/// every sample the same colour. TypeError for None, ValueError naming
/// `name` for values that do not fit.
DoubleArray FitValues(const py::object& values, unsigned int count, const CVyrPyImage& image, const char* name);

/// A one-row image on `values` (from FitValues), for SetPixelSet.
CVyrImage ValueRow(const DoubleArray& values, unsigned int count, int channels);

/// "(2, 3)": a numpy shape as Python writes it.
std::string FormatShape(const py::array& array);

} // namespace vyrpy
