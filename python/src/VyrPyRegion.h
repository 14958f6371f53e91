// VyrPyRegion.h: CVyrPyRegion, the Python Region: a region of the library
// (a line, arc or circle of integer points) bound to the image of a
// CVyrPyImage, kept alive by the region. Its shapes are CVyrPyLine,
// CVyrPyArc and CVyrPyCircle, on the body TVyrPyShape.
//
//   CVyrPyLine line(imageObject, CVyrRoiCoords{{0, 0}, {9, 0}});
//   py::object profile = line.Extract(true, py::none(), request);   // (10,) float32
//
// Threads: every operation on the region holds the region's lock; reading
// pixels holds the image's pixel lock shared, writing them exclusively (see
// CVyrPyPixelLock: one lock per memory, whatever the wrapper). Work of
// CVyrPyGil::GetThreshold() samples or more runs without the GIL, smaller
// work keeps it, and no call waits for a lock with the GIL held.
#pragma once

#include "VyrPyGil.h"
#include "VyrPySampled.h"

#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxUnidim.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class CVyrPyRegion : public CVyrPySampled {
public:
  ~CVyrPyRegion() override;

  py::array Samples() override;
  py::object Extract(bool interpolate, const py::object& dtype, const vyrpy::SProfileRequest& request) override;
  void Inject(const py::object& values) override;
  py::tuple BoundingRect() override;
  CVyrRoiCoords GetLogicalCoords();
  /// A RoiCoords replaces points and attributes; a list of points the points.
  void SetLogicalCoords(const py::object& coords);
  void Reset();
  /// Installs an (N, 2) array of x, y as the samples; an empty one drops them.
  void SetSamples(const py::object& samples);
  /// A region of the same shape on the same image, with copies of the
  /// coordinates and samples.
  std::unique_ptr<CVyrPySampled> Copy() override;
  /// A region of the same shape on copy.deepcopy(image, memo).
  std::unique_ptr<CVyrPySampled> DeepCopy(const py::dict& memo) override;
  /// What a pickle keeps: (image, RoiCoords, (N, 2) float64 samples or None
  /// when none are stored).
  py::tuple GetState();
  /// Installs the samples of a state made by GetState on a new region.
  void SetState(const py::handle& samples);
  std::string Repr() override;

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

/// "(1, 2), (3, 4)": the points as the messages and reprs write them.
std::string FormatPoints(const TVyrLogPointList& points);

} // namespace vyrpy
