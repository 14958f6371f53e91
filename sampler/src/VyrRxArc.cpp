/*
 * Turns two or three logical points into circle or arc samples and derives the bounding rectangle
 * from them. Both go through m_PhsCoords, which the base class keeps until the logical points
 * change, so extraction, injection and the rectangle share one list.
 */
#include <vyr/VyrRxArc.h>

#include <vyr/VyrCircleCalc.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Truncation toward zero, defined for every double: beyond the 32-bit range
// the value saturates. NaN is the caller's to skip.
std::int32_t TruncateSaturate(double v) noexcept {
  if (v >= 2147483647.0) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (v <= -2147483648.0) {
    return std::numeric_limits<std::int32_t>::min();
  }
  // Only values strictly between the two limits get here, so the cast is defined: 9.7 gives 9,
  // -0.5 gives 0. A NaN would fail both tests above and reach it.
  return static_cast<std::int32_t>(v);
}

} // namespace

CVyrRxArc::CVyrRxArc(CVyrImage* image) : CVyrRxUnidim(image) {}

CVyrRxArc::CVyrRxArc(CVyrImage* image, const CVyrRoiCoords& coords) : CVyrRxUnidim(image, coords) {}

CVyrRxArc::CVyrRxArc(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points)
    : CVyrRxUnidim(image, points) {}

CVyrRxArc::CVyrRxArc(const CVyrRxArc& other) = default;

CVyrRxArc& CVyrRxArc::operator=(const CVyrRxArc& other) {
  CVyrRxUnidim::operator=(other);
  return *this;
}

CVyrRxArc::~CVyrRxArc() = default;

bool CVyrRxArc::CalcPhsCoords() {
  // Emptied before the points are judged, so a refusal leaves no samples of an earlier shape
  // behind.
  m_PhsCoords.RemoveAll();
  CVyrCircleCalc calc;
  const unsigned int count = m_LogCoords.GetSize();
  bool accepted = false;
  if (count == 3) {
    accepted = calc.Set3ArcPts(m_LogCoords);
  } else if (count == 2) {
    accepted = calc.Set2CirclePts(m_LogCoords);
  }
  if (!accepted) {
    return false;
  }
  calc.Arc2Points(&m_PhsCoords);
  return true;
}

void CVyrRxArc::GetBoundingRect(RECT* rect) {
  // Samples installed by SetPhysicalCoords are measured as they stand. After a refusal the list
  // stays empty, so the next call tries again.
  if (m_PhsCoords.GetSize() == 0) {
    static_cast<void>(CalcPhsCoords());
  }
  // Inverted extremes let the first usable sample replace all four edges.
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  std::int32_t top = std::numeric_limits<std::int32_t>::max();
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
  std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
  const unsigned int count = m_PhsCoords.GetSize();
  const TVyrPoint<double, 6>* samples = m_PhsCoords.GetStorage();
  for (unsigned int i = 0; i < count; ++i) {
    const double sx = samples[i].x;
    const double sy = samples[i].y;
    if (sx != sx || sy != sy) {
      continue; // a NaN sample has no place in the image
    }
    const std::int32_t x = TruncateSaturate(sx);
    const std::int32_t y = TruncateSaturate(sy);
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}
