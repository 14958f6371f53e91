/*
 * Keeps a thickness and a label together with a point list: the base class handles the points, and
 * copying, moving and comparing extend to both attributes.
 */
#include <vyr/VyrRoiCoords.h>

#include <utility>

CVyrRoiCoords::CVyrRoiCoords() : m_dThickness(1.0), m_nLabel(0) {}

CVyrRoiCoords::CVyrRoiCoords(std::initializer_list<TVyrPoint<int, 5>> points)
    : PointList(points), m_dThickness(1.0), m_nLabel(0) {}

CVyrRoiCoords::CVyrRoiCoords(const CVyrRoiCoords& other) = default;

// The base move receives only the point list part of other, so its attributes can still be read
// afterwards.
CVyrRoiCoords::CVyrRoiCoords(CVyrRoiCoords&& other) noexcept
    : PointList(std::move(other)), m_dThickness(other.m_dThickness), m_nLabel(other.m_nLabel) {}

CVyrRoiCoords::~CVyrRoiCoords() = default;

const CVyrRoiCoords& CVyrRoiCoords::operator=(const CVyrRoiCoords& other) {
  PointList::operator=(other);
  m_dThickness = other.m_dThickness;
  m_nLabel = other.m_nLabel;
  return *this;
}

const CVyrRoiCoords& CVyrRoiCoords::operator=(CVyrRoiCoords&& other) noexcept {
  PointList::operator=(std::move(other));
  m_dThickness = other.m_dThickness;
  m_nLabel = other.m_nLabel;
  return *this;
}

bool operator==(const CVyrRoiCoords& a, const CVyrRoiCoords& b) {
  // The casts select the list comparison; without them this operator would call itself endlessly.
  return static_cast<const CVyrRoiCoords::PointList&>(a) == static_cast<const CVyrRoiCoords::PointList&>(b) &&
         a.m_dThickness == b.m_dThickness && a.m_nLabel == b.m_nLabel;
}
