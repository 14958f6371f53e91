#include <vyr/VyrRx.h>

#include <utility>

// m_ImageInfo is filled by GetInfo, not cleared beforehand: GetInfo writes the
// whole record on every call.
CVyrRx::CVyrRx(CVyrImage* image) : m_pImage(image), m_LogCoords() {
  static_cast<void>(m_pImage->GetInfo(&m_ImageInfo));
}

CVyrRx::CVyrRx(CVyrImage* image, const CVyrRoiCoords& coords) : m_pImage(image), m_LogCoords(coords) {
  static_cast<void>(m_pImage->GetInfo(&m_ImageInfo));
}

CVyrRx::CVyrRx(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points) : m_pImage(image), m_LogCoords() {
  static_cast<void>(m_pImage->GetInfo(&m_ImageInfo));
  static_cast<TVyrVector<TVyrPoint<int, 5>, 4101>&>(m_LogCoords) = points;
}

CVyrRx::CVyrRx(const CVyrRx& other)
    : m_pImage(other.m_pImage), m_ImageInfo(other.m_ImageInfo), m_LogCoords(other.m_LogCoords) {}

CVyrRx& CVyrRx::operator=(const CVyrRx& other) {
  // The copy that can fail comes first, so a failure leaves the region bound
  // to its own image with its own coordinates.
  CVyrRoiCoords coords(other.m_LogCoords);
  m_pImage = other.m_pImage;
  m_ImageInfo = other.m_ImageInfo;
  m_LogCoords = std::move(coords);
  return *this;
}

CVyrRx::~CVyrRx() { m_pImage = nullptr; }

void CVyrRx::Reset() {
  m_LogCoords.SetThickness(0.0);
  m_LogCoords.SetLabel(0);
  m_LogCoords.RemoveAll();
}

bool CVyrRx::GetPhysicalCoords(TVyrVector<TVyrPoint<double, 6>, 4100>* /*out*/) { return false; }

bool CVyrRx::SetPhysicalCoords(const TVyrVector<TVyrPoint<double, 6>, 4100>& /*in*/) { return false; }

bool CVyrRx::GetLogicalCoords(CVyrRoiCoords* out) {
  *out = m_LogCoords;
  return true;
}

bool CVyrRx::SetLogicalCoords(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) {
  static_cast<TVyrVector<TVyrPoint<int, 5>, 4101>&>(m_LogCoords) = points;
  LogCoordChanged();
  return true;
}

bool CVyrRx::SetLogicalCoords(const CVyrRoiCoords& coords) {
  m_LogCoords = coords;
  LogCoordChanged();
  return true;
}

void CVyrRx::GetBoundingRect(RECT* rect) {
  rect->left = 0;
  rect->top = 0;
  rect->right = 0;
  rect->bottom = 0;
}
