// VyrPyLine.h: CVyrPyLine, the Python Line: a CVyrRxLine between two pixels.
//
//   CVyrPyLine line(imageObject, CVyrRoiCoords{{0, 0}, {9, 0}});
#pragma once

#include "VyrPyShape.h"

#include <vyr/VyrRxLine.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

class CVyrPyLine final : public TVyrPyShape<CVyrRxLine> {
public:
  CVyrPyLine(py::object image, const CVyrRoiCoords& coords) : TVyrPyShape(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Line"; }
  std::size_t CountFromPoints(const CVyrRoiCoords& coords) const override;
  /// A line's rectangle is that of its end points.
  std::size_t CountBoundingSamples() const override { return 0; }
  std::string WhyNoSamples(const CVyrRoiCoords& coords) const override;
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};
