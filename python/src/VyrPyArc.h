// VyrPyArc.h: CVyrPyArc, the Python Arc: an arc of three points, or a full
// circle of two: the point count decides, as in CVyrRxArc.
//
//   CVyrPyArc arc(imageObject, CVyrRoiCoords{{7, 10}, {10, 7}, {13, 10}});
#pragma once

#include "VyrPyShape.h"

#include <vyr/VyrRxArc.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

class CVyrPyArc : public TVyrPyShape<CVyrRxArc> {
public:
  CVyrPyArc(py::object image, const CVyrRoiCoords& coords) : TVyrPyShape(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Arc"; }
  std::size_t CountFromPoints(const CVyrRoiCoords& coords) const override;
  /// An arc's rectangle is that of its samples, computed first when needed.
  std::size_t CountBoundingSamples() const override { return CountSamples(); }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};
