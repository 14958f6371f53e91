// VyrPyRegion.h: CVyrPyRegion, the Python Region, and its shapes CVyrPyLine,
// CVyrPyArc and CVyrPyCircle: a region of the library bound to the image of
// a CVyrPyImage, kept alive by the region.
//
//   CVyrPyLine line(imageObject, CVyrRoiCoords{{0, 0}, {9, 0}});
//   py::array profile = line.Extract(true, py::none());   // (10,) float32
//
// Threads: every operation on the region holds the region's lock, and the
// long ones (computing samples, extraction, injection) release the GIL
// first, so threads profile several images, or several regions of one image,
// at once. The GIL is never requested while the region's lock is held.
#pragma once

#include "VyrPyConvert.h"
#include "VyrPyImage.h"

#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <memory>
#include <mutex>
#include <string>

/// A region class of the library with its samples in reach: the bindings
/// count and copy them without copying the list first.
template <class TRx> class TVyrPyRx final : public TRx {
public:
  using TRx::TRx;
  TVyrPyRx(const TVyrPyRx&) = default;

  /// The samples, computed first when there are none, as extraction does;
  /// null when the path cannot be sampled.
  const TVyrPhsPointList* EnsureSamples() {
    if (this->m_PhsCoords.GetSize() == 0 && !this->CalcPhsCoords()) {
      return nullptr;
    }
    return &this->m_PhsCoords;
  }
  /// The samples as they are, computed, installed or none.
  const TVyrPhsPointList& GetStoredSamples() const noexcept { return this->m_PhsCoords; }
};

class CVyrPyRegion {
public:
  CVyrPyRegion& operator=(const CVyrPyRegion&) = delete;
  virtual ~CVyrPyRegion();

  /// The samples as an (N, 2) float64 array of x, y; ValueError when the
  /// path cannot be sampled.
  py::array Samples();
  /// The image's values at the samples: (N,) for a 2-D image, (N, channels)
  /// for a 3-D one, of `dtype` (float32 when None).
  py::array Extract(bool interpolate, const py::object& dtype);
  /// Writes `values`, broadcast to the profile's shape, along the path.
  void Inject(const py::object& values);
  /// (left, top, right, bottom), inclusive.
  py::tuple BoundingRect();
  CVyrRoiCoords GetLogicalCoords();
  /// A RoiCoords replaces points and attributes; a list of points the points.
  void SetLogicalCoords(const py::object& coords);
  void Reset();
  /// Installs an (N, 2) array of x, y as the samples; an empty one drops them.
  void SetSamples(const py::object& samples);
  /// A region of the same shape on the same image, with copies of the
  /// coordinates and samples.
  virtual std::unique_ptr<CVyrPyRegion> Copy() = 0;
  /// A region of the same shape on copy.deepcopy(image, memo).
  std::unique_ptr<CVyrPyRegion> DeepCopy(const py::dict& memo);
  const py::object& GetImageObject() const noexcept { return m_ImageObject; }
  std::string Repr();

protected:
  explicit CVyrPyRegion(py::object image);
  /// Bound to the other's image, with a lock of its own.
  CVyrPyRegion(const CVyrPyRegion& other);

  virtual const char* GetName() const noexcept = 0;
  virtual CVyrRxUnidim& Rx() noexcept = 0;
  virtual const TVyrPhsPointList* EnsureSamples() = 0;
  virtual const TVyrPhsPointList& GetStoredSamples() const noexcept = 0;
  /// Why a region of these coordinates has no samples, for the ValueError.
  virtual std::string WhyNoSamples(const CVyrRoiCoords& coords) const = 0;
  /// A region of the same shape on `image`, with `coords`.
  virtual std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const = 0;

  /// Runs `work` (C++ only, no Python object touched) without the GIL and
  /// with the region's lock; the lock is released before the GIL is taken
  /// back.
  template <class F> auto Locked(F&& work) {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(m_Lock);
    return work();
  }
  [[noreturn]] void ThrowNoSamples(const CVyrRoiCoords& coords) const;

  py::object m_ImageObject;
  CVyrPyImage* m_pImage;
  std::mutex m_Lock;
};

/// The shared body of the shapes.
template <class TRx> class TVyrPyRegion : public CVyrPyRegion {
protected:
  TVyrPyRegion(py::object image, const CVyrRoiCoords& coords)
      : CVyrPyRegion(std::move(image)), m_Rx(m_pImage->GetImage(), coords) {}
  TVyrPyRegion(const TVyrPyRegion& other) : CVyrPyRegion(other), m_Rx(other.m_Rx) {}

  CVyrRxUnidim& Rx() noexcept override { return m_Rx; }
  const TVyrPhsPointList* EnsureSamples() override { return m_Rx.EnsureSamples(); }
  const TVyrPhsPointList& GetStoredSamples() const noexcept override { return m_Rx.GetStoredSamples(); }

  TVyrPyRx<TRx> m_Rx;
};

class CVyrPyLine final : public TVyrPyRegion<CVyrRxLine> {
public:
  CVyrPyLine(py::object image, const CVyrRoiCoords& coords) : TVyrPyRegion(std::move(image), coords) {}
  std::unique_ptr<CVyrPyRegion> Copy() override;

protected:
  CVyrPyLine(const CVyrPyLine& other) = default;
  const char* GetName() const noexcept override { return "Line"; }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};

/// An arc of three points, or a full circle of two: the point count decides,
/// as in CVyrRxArc.
class CVyrPyArc : public TVyrPyRegion<CVyrRxArc> {
public:
  CVyrPyArc(py::object image, const CVyrRoiCoords& coords) : TVyrPyRegion(std::move(image), coords) {}
  std::unique_ptr<CVyrPyRegion> Copy() override;

protected:
  CVyrPyArc(const CVyrPyArc& other) = default;
  const char* GetName() const noexcept override { return "Arc"; }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};

/// The Python Circle: an Arc made from a centre and a point on the circle.
class CVyrPyCircle final : public CVyrPyArc {
public:
  CVyrPyCircle(py::object image, const CVyrRoiCoords& coords) : CVyrPyArc(std::move(image), coords) {}
  std::unique_ptr<CVyrPyRegion> Copy() override;

protected:
  CVyrPyCircle(const CVyrPyCircle& other) = default;
  const char* GetName() const noexcept override { return "Circle"; }
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};
