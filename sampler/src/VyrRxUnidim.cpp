#include <vyr/VyrRxUnidim.h>

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image) : CVyrRx(image) {}

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image, const CVyrRoiCoords& coords) : CVyrRx(image, coords) {}

CVyrRxUnidim::CVyrRxUnidim(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points)
    : CVyrRx(image, points) {}

CVyrRxUnidim::CVyrRxUnidim(const CVyrRxUnidim& other) = default;

CVyrRxUnidim& CVyrRxUnidim::operator=(const CVyrRxUnidim& other) {
  CVyrRx::operator=(other);
  m_PhsCoords = other.m_PhsCoords;
  return *this;
}

CVyrRxUnidim::~CVyrRxUnidim() = default;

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
