// VyrPyInclusiveLine.h: CVyrPyInclusiveLine, the Python InclusiveLine: the
// path from `start` to `end`, both included, of ceil(length + 1) samples.
//
//   CVyrPyInclusiveLine line(imageObject, {0.5, 1.0}, {3.5, 1.0});   // 4 samples
#pragma once

#include "VyrPyPath.h"

#include <memory>
#include <string>

class CVyrPyInclusiveLine final : public CVyrPyPath {
public:
  CVyrPyInclusiveLine(py::object image, const TVyrPhsPoint& start, const TVyrPhsPoint& end);
  py::tuple GetStart() const { return py::make_tuple(m_Vertices[0].x, m_Vertices[0].y); }
  py::tuple GetEnd() const { return py::make_tuple(m_Vertices[1].x, m_Vertices[1].y); }
  std::string Repr() override;

protected:
  const char* GetName() const noexcept override { return "InclusiveLine"; }
  std::unique_ptr<CVyrPyPath> Create(py::object image, TVyrPhsPointList vertices) const override;
};
