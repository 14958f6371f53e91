// VyrPyRx.h: TVyrPyRx, a region class of the library with its samples and
// points in reach: the bindings count, copy and move them without copying
// the list first.
//
//   TVyrPyRx<CVyrRxLine> line(image, coords);
//   const TVyrPhsPointList* samples = line.EnsureSamples();   // null: none
#pragma once

#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrVector.h>

#include <utility>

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
