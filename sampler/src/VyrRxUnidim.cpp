/*
 * Caches a region's samples in m_PhsCoords and computes them on demand. An empty list means not
 * computed, so reading, extracting and injecting first pass through EnsurePhsCoords, which runs
 * CalcPhsCoords if needed. Reset and LogCoordChanged empty the list, which makes the next use
 * compute it again.
 */
#include <vyr/VyrRxUnidim.h>

#include <utility>

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image) : CVyrRx(image) {}

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image, const CVyrRoiCoords& coords) : CVyrRx(image, coords) {}

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points)
    : CVyrRx(image, points) {}

CVyrRxUnidim::CVyrRxUnidim(const CVyrRxUnidim& other) = default;

CVyrRxUnidim& CVyrRxUnidim::operator=(const CVyrRxUnidim& other) {
  // Copy the samples before anything changes: if the copy runs out of memory
  // the region keeps its own path and samples, never new points with old
  // samples.
  TVyrVector<TVyrPoint<double, 6>, 4100> samples(other.m_PhsCoords);
  CVyrRx::operator=(other);
  m_PhsCoords = std::move(samples);
  return *this;
}

CVyrRxUnidim::~CVyrRxUnidim() = default;

// Failure is not remembered: a line with one point leaves the list empty and returns false, so
// each later call tries again.
bool CVyrRxUnidim::EnsurePhsCoords() { return m_PhsCoords.GetSize() != 0 || CalcPhsCoords(); }

void CVyrRxUnidim::Reset() {
  CVyrRx::Reset();
  m_PhsCoords.RemoveAll();
}

bool CVyrRxUnidim::GetPhysicalCoords(TVyrVector<TVyrPoint<double, 6>, 4100>* out) {
  if (!EnsurePhsCoords()) {
    return false;
  }
  *out = m_PhsCoords;
  return true;
}

bool CVyrRxUnidim::SetPhysicalCoords(const TVyrVector<TVyrPoint<double, 6>, 4100>& in) {
  // Taken as given, unchecked against the points, and used until Reset or LogCoordChanged empties
  // the list; an empty `in` makes the next use compute samples.
  m_PhsCoords = in;
  return true;
}

bool CVyrRxUnidim::GetLogicalCoords(CVyrRoiCoords* out) { return CVyrRx::GetLogicalCoords(out); }

bool CVyrRxUnidim::SetLogicalCoords(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) {
  return CVyrRx::SetLogicalCoords(points);
}

bool CVyrRxUnidim::SetLogicalCoords(const CVyrRoiCoords& coords) { return CVyrRx::SetLogicalCoords(coords); }

bool CVyrRxUnidim::ExtractImg(CVyrImage* dst, bool bilinear) {
  if (!EnsurePhsCoords()) {
    return false;
  }
  return m_pImage->GetPixelSet(m_PhsCoords, dst, bilinear) == CVyrImage::ERR_NONE;
}

bool CVyrRxUnidim::InjectImg(CVyrImage* src) {
  if (!EnsurePhsCoords()) {
    return false;
  }
  return m_pImage->SetPixelSet(m_PhsCoords, src) == CVyrImage::ERR_NONE;
}

void CVyrRxUnidim::LogCoordChanged() { m_PhsCoords.RemoveAll(); }
