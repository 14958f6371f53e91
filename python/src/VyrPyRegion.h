// VyrPyRegion.h: CVyrPyRegion, the Python Region, and its shapes CVyrPyLine,
// CVyrPyArc and CVyrPyCircle: a region of the library bound to the image of
// a CVyrPyImage, kept alive by the region.
//
//   CVyrPyLine line(imageObject, CVyrRoiCoords{{0, 0}, {9, 0}});
//   py::array profile = line.Extract(true, py::none());   // (10,) float32
//
// Threads: every operation on the region holds the region's lock; reading
// pixels holds the image's pixel lock shared, writing them exclusively (see
// CVyrPyPixelLock: one lock per memory, whatever the wrapper). Work of
// CVyrPyGil::GetThreshold() samples or more runs without the GIL, smaller
// work keeps it, and no call waits for a lock with the GIL held.
#pragma once

#include "VyrPyConvert.h"
#include "VyrPyGil.h"
#include "VyrPyImage.h"
#include "VyrPyProfile.h"

#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

/// A region class of the library with its samples and points in reach: the
/// bindings count, copy and move them without copying the list first.
template <class TRx> class TVyrPyRx final : public TRx {
public:
  using TRx::TRx;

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
  /// Installs `samples`, as SetPhysicalCoords does, without copying them.
  void InstallSamples(TVyrPhsPointList&& samples) noexcept { this->m_PhsCoords = std::move(samples); }
  /// Makes the samples the `count` points of `xy` (x and y in turn), written
  /// into the list the region has: no list in between, and no allocation
  /// when the list has room. Throws std::bad_alloc (the samples unchanged).
  void FillSamples(const double* xy, unsigned int count) {
    this->m_PhsCoords.SetSize(count);
    for (TVyrPhsPoint& p : this->m_PhsCoords) {
      p.x = xy[0];
      p.y = xy[1];
      xy += 2;
    }
  }
  const CVyrRoiCoords& GetCoords() const noexcept { return this->m_LogCoords; }
};

class CVyrPyRegion {
public:
  CVyrPyRegion(const CVyrPyRegion&) = delete;
  CVyrPyRegion& operator=(const CVyrPyRegion&) = delete;
  virtual ~CVyrPyRegion();

  /// The samples as an (N, 2) float64 array of x, y; ValueError when the
  /// path cannot be sampled.
  py::array Samples();
  /// The image's values at the samples: (N,) for a 2-D image, (N, channels)
  /// for a 3-D one, of `dtype` (None: float64 for a float64 image, float32
  /// for the others). With a profile request (see vyrpy::SProfileRequest)
  /// the profile layer reads them; with m_bReturnInside the result is the
  /// tuple (values, inside).
  py::object Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request);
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
  std::unique_ptr<CVyrPyRegion> Copy();
  /// A region of the same shape on copy.deepcopy(image, memo).
  std::unique_ptr<CVyrPyRegion> DeepCopy(const py::dict& memo);
  /// What a pickle keeps: (image, RoiCoords, (N, 2) float64 samples or None
  /// when none are stored).
  py::tuple GetState();
  /// Installs the samples of a state made by GetState on a new region.
  void SetState(const py::handle& samples);
  const py::object& GetImageObject() const noexcept { return m_ImageObject; }
  std::string Repr();

protected:
  explicit CVyrPyRegion(py::object image);

  virtual const char* GetName() const noexcept = 0;
  virtual CVyrRxUnidim& Rx() noexcept = 0;
  virtual const TVyrPhsPointList* EnsureSamples() = 0;
  virtual const TVyrPhsPointList& GetStoredSamples() const noexcept = 0;
  virtual void InstallSamples(TVyrPhsPointList&& samples) noexcept = 0;
  /// See TVyrPyRx::FillSamples.
  virtual void FillSamples(const double* xy, unsigned int count) = 0;
  /// How many samples the next extraction uses: the stored ones, or the
  /// number the shape computes from its points (0 when it cannot).
  virtual std::size_t CountSamples() const = 0;
  /// How many samples the bounding rectangle walks.
  virtual std::size_t CountBoundingSamples() const = 0;
  /// Why a region of these coordinates has no samples, for the ValueError.
  virtual std::string WhyNoSamples(const CVyrRoiCoords& coords) const = 0;
  /// A region of the same shape on `image`, with `coords`.
  virtual std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const = 0;

  /// Runs `work(gil)` (C++ only, no Python object touched) with the region's
  /// lock; `gil` is the call's CVyrPyGil, which `work` may release and use
  /// to take pixel locks. The locks are let go before the GIL comes back.
  template <class F> auto Locked(F&& work) {
    CVyrPyGil gil;
    std::unique_lock<std::mutex> lock(m_Lock, std::defer_lock);
    gil.Acquire(lock);
    return work(gil);
  }
  [[noreturn]] void ThrowNoSamples(const CVyrRoiCoords& coords) const;

  py::object m_ImageObject;
  CVyrPyImage* m_pImage;
  std::mutex m_Lock;

private:
  py::object ExtractProfile(const py::object& dtype, const vyrpy::SProfileRequest& request);

  struct SSnapshot {
    CVyrRoiCoords m_Coords;
    TVyrPhsPointList m_Samples;
  };
  /// The coordinates and stored samples, under the region's lock.
  SSnapshot Snapshot();
  std::unique_ptr<CVyrPyRegion> Rebuild(py::object image, SSnapshot&& snapshot) const;
};

namespace vyrpy {

/// A profile image (one row, one pixel per sample) as an (N,) or, with
/// `channelAxis`, (N, channels) array that owns it.
py::array ProfileArray(std::unique_ptr<CVyrImage> profile, bool channelAxis);

/// `values` as float64 in the shape of a profile of `count` samples of
/// `image`, broadcast: a scalar fills the path, a (channels,) row gives
/// every sample the same colour. TypeError for None, ValueError naming
/// `name` for values that do not fit.
py::array_t<double, py::array::c_style | py::array::forcecast> FitValues(const py::object& values, unsigned int count,
                                                                         const CVyrPyImage& image, const char* name);

/// A one-row image on `values` (from FitValues), for SetPixelSet.
CVyrImage ValueRow(const py::array_t<double, py::array::c_style | py::array::forcecast>& values, unsigned int count,
                   int channels);

} // namespace vyrpy

/// The shared body of the shapes.
template <class TRx> class TVyrPyRegion : public CVyrPyRegion {
protected:
  TVyrPyRegion(py::object image, const CVyrRoiCoords& coords)
      : CVyrPyRegion(std::move(image)), m_Rx(m_pImage->GetImage(), coords) {}

  CVyrRxUnidim& Rx() noexcept override { return m_Rx; }
  const TVyrPhsPointList* EnsureSamples() override { return m_Rx.EnsureSamples(); }
  const TVyrPhsPointList& GetStoredSamples() const noexcept override { return m_Rx.GetStoredSamples(); }
  void InstallSamples(TVyrPhsPointList&& samples) noexcept override { m_Rx.InstallSamples(std::move(samples)); }
  void FillSamples(const double* xy, unsigned int count) override { m_Rx.FillSamples(xy, count); }
  std::size_t CountSamples() const override {
    const std::size_t stored = m_Rx.GetStoredSamples().GetSize();
    return stored != 0 ? stored : CountFromPoints(m_Rx.GetCoords());
  }
  /// The number of samples the shape computes from `coords`.
  virtual std::size_t CountFromPoints(const CVyrRoiCoords& coords) const = 0;

  TVyrPyRx<TRx> m_Rx;
};

class CVyrPyLine final : public TVyrPyRegion<CVyrRxLine> {
public:
  CVyrPyLine(py::object image, const CVyrRoiCoords& coords) : TVyrPyRegion(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Line"; }
  std::size_t CountFromPoints(const CVyrRoiCoords& coords) const override;
  /// A line's rectangle is that of its end points.
  std::size_t CountBoundingSamples() const override { return 0; }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};

/// An arc of three points, or a full circle of two: the point count decides,
/// as in CVyrRxArc.
class CVyrPyArc : public TVyrPyRegion<CVyrRxArc> {
public:
  CVyrPyArc(py::object image, const CVyrRoiCoords& coords) : TVyrPyRegion(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Arc"; }
  std::size_t CountFromPoints(const CVyrRoiCoords& coords) const override;
  /// An arc's rectangle is that of its samples, computed first when needed.
  std::size_t CountBoundingSamples() const override { return CountSamples(); }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};

/// The Python Circle: an Arc made from a centre and a point on the circle.
class CVyrPyCircle final : public CVyrPyArc {
public:
  CVyrPyCircle(py::object image, const CVyrRoiCoords& coords) : CVyrPyArc(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Circle"; }
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};
