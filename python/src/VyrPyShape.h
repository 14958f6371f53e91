// VyrPyShape.h: TVyrPyShape, the body the shapes of CVyrPyRegion share: a
// region class of the library (CVyrRxLine, CVyrRxArc) held as a TVyrPyRx on
// the image.
//
//   class CVyrPyLine final : public TVyrPyShape<CVyrRxLine> { ... };
#pragma once

#include "VyrPyRegion.h"
#include "VyrPyRx.h"

#include <cstddef>
#include <utility>

template <class TRx> class TVyrPyShape : public CVyrPyRegion {
protected:
  TVyrPyShape(py::object image, const CVyrRoiCoords& coords)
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
