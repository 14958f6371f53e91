// VyrPyCircle.h: CVyrPyCircle, the Python Circle: an Arc made from a centre
// and a point on the circle.
//
//   CVyrPyCircle circle(imageObject, CVyrRoiCoords{{20, 15}, {25, 15}});
#pragma once

#include "VyrPyArc.h"

#include <memory>
#include <utility>

class CVyrPyCircle final : public CVyrPyArc {
public:
  CVyrPyCircle(py::object image, const CVyrRoiCoords& coords) : CVyrPyArc(std::move(image), coords) {}

protected:
  const char* GetName() const noexcept override { return "Circle"; }
  std::unique_ptr<CVyrPyRegion> Create(py::object image, const CVyrRoiCoords& coords) const override;
};
