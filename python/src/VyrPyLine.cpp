/*
 * Tells the shared shape code what is particular to a line: a sample count judged from the end
 * points alone, the reason why a line has no samples, and a new line of the same class.
 */
#include "VyrPyLine.h"

#include "VyrLineBounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

std::unique_ptr<CVyrPyRegion> CVyrPyLine::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyLine>(std::move(image), coords);
}

std::size_t CVyrPyLine::CountFromPoints(const CVyrRoiCoords& coords) const {
  if (coords.GetSize() < 2) {
    return 0;
  }
  // Widened to 64 bits before subtracting: from -2147483648 to 2147483647 the distance is
  // 4294967295, too large for 32 bits.
  const std::int64_t dx = std::llabs(std::int64_t{coords[1].x} - coords[0].x);
  const std::int64_t dy = std::llabs(std::int64_t{coords[1].y} - coords[0].y);
  // Along an axis the count is exact: (0, 0) to (9, 0) gives 10, two equal points give 1. The
  // diagonal (0, 0) to (3, 4) gives hypot(4, 5) = 6.40, cut to 6, plus 1 = 7.
  if (dx == 0 || dy == 0) {
    return static_cast<std::size_t>(std::max(dx, dy) + 1);
  }
  // ceil(hypot(|dx| + 1, |dy| + 1)), near enough for a decision.
  return static_cast<std::size_t>(std::hypot(static_cast<double>(dx + 1), static_cast<double>(dy + 1))) + 1;
}

std::string CVyrPyLine::WhyNoSamples(const CVyrRoiCoords& coords) const {
  if (coords.GetSize() < 2) {
    return "a line needs two end points, this one has " + std::to_string(coords.GetSize());
  }
  const TVyrLogPoint& a = coords[0];
  const TVyrLogPoint& b = coords[1];
  const int width = m_pImage->GetWidth();
  const int height = m_pImage->GetHeight();
  return "the line from " + vyrpy::Format(a) + " to " + vyrpy::Format(b) + " lies outside the " +
         std::to_string(width) + " x " + std::to_string(height) +
         " image: " + vyr::line::Bounds(a, b, width, height).Describe();
}
