#include <vyr/VyrRxLine.h>

#include "VyrLineBounds.h"
#include "VyrLineSampling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

CVyrRxLine::CVyrRxLine(CVyrImage* image) : CVyrRxUnidim(image) {}

CVyrRxLine::CVyrRxLine(CVyrImage* image, const CVyrRoiCoords& coords) : CVyrRxUnidim(image, coords) {}

CVyrRxLine::CVyrRxLine(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points)
    : CVyrRxUnidim(image, points) {}

CVyrRxLine::CVyrRxLine(const CVyrRxLine& other) = default;

CVyrRxLine& CVyrRxLine::operator=(const CVyrRxLine& other) {
  CVyrRxUnidim::operator=(other);
  return *this;
}

CVyrRxLine::~CVyrRxLine() = default;

void CVyrRxLine::GetBoundingRect(RECT* rect) {
  const unsigned int count = m_LogCoords.GetSize();
  if (count == 0) {
    CVyrRx::GetBoundingRect(rect);
    return;
  }
  const TVyrPoint<int, 5>& a = m_LogCoords[0];
  const TVyrPoint<int, 5>& b = count > 1 ? m_LogCoords[1] : a;
  rect->left = std::min(a.x, b.x);
  rect->top = std::min(a.y, b.y);
  rect->right = std::max(a.x, b.x);
  rect->bottom = std::max(a.y, b.y);
}

bool CVyrRxLine::CalcPhsCoords() {
  m_PhsCoords.RemoveAll();
  if (m_LogCoords.GetSize() < 2) {
    return false;
  }
  const TVyrPoint<int, 5>& a = m_LogCoords[0];
  const TVyrPoint<int, 5>& b = m_LogCoords[1];
  const TVyrPoint<double, 6> p0(a.x, a.y);
  const TVyrPoint<double, 6> p1(b.x, b.y);

  // A coordinate that changes counts the pixels from end to end, both
  // included; one that does not change counts 0.
  const double dx = p0.x != p1.x ? std::fabs(p1.x - p0.x) + 1.0 : 0.0;
  const double dy = p0.y != p1.y ? std::fabs(p1.y - p0.y) + 1.0 : 0.0;
  double length = vyr::line::Length(dx, dy);
  if (length < DBL_EPSILON) {
    length = 1.0;
  }

  const vyr::line::SBounds bounds = vyr::line::Bounds(a, b, m_ImageInfo.width, m_ImageInfo.height);
  if (!bounds.Contains(a) || !bounds.Contains(b)) {
    return false;
  }

  // One entry more than any case writes; the count is taken modulo 2^32,
  // which restores it for lengths beyond 2^31.
  const auto n = static_cast<std::uint32_t>(vyr::line::RoundCount(length));
  m_PhsCoords.SetSize(n + 2);
  const unsigned int m = vyr::line::WriteSamples(p0, p1, length, m_PhsCoords.GetStorage());
  // Keep exactly the samples written: an entry past them is not on the line.
  m_PhsCoords.SetSize(m);
  return true;
}
