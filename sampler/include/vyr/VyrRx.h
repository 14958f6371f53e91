// VyrRx.h: CVyrRx, the abstract root of every region.
//
// A region is bound to one image from birth, keeps a snapshot of the image's
// information taken when it is constructed, and holds its logical coordinates:
// the integer points that define it. The region does not own the image: the
// caller keeps the image alive while the region uses it. Copies share the
// image. No operation catches an exception: what the point lists or the image
// throw (std::bad_alloc) reaches the caller. No pointer argument is tested for
// null.
//
//   CVyrRxLine line(&image, CVyrRoiCoords{{0, 0}, {9, 0}});
//   CVyrRx& region = line;
//   RECT rect;
//   region.GetBoundingRect(&rect);
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrImageInfo.h>
#include <vyr/VyrPoint.h>
#include <vyr/VyrRect.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrSamplerExport.h>
#include <vyr/VyrVector.h>

class VYRSAMPLER_EXPORT CVyrRx {
public:
  /// Bound to `image` (which must be live), with no logical points.
  explicit CVyrRx(CVyrImage* image);
  /// Bound to `image`, with the points and both attributes of `coords`.
  CVyrRx(CVyrImage* image, const CVyrRoiCoords& coords);
  /// Bound to `image`, with the given points and the default attributes.
  CVyrRx(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points);
  /// Bound to the other's image, with copies of its snapshot and coordinates;
  /// the image is not asked again.
  CVyrRx(const CVyrRx& other);
  /// Rebinds to the other's image and copies its snapshot and coordinates.
  CVyrRx& operator=(const CVyrRx& other);
  virtual ~CVyrRx();

  /// Clears the logical points and sets both attributes to zero.
  virtual void Reset() = 0;
  /// Copies the physical coordinates into `*out`; false when the region has
  /// none (this body: always false, `*out` untouched).
  virtual bool GetPhysicalCoords(TVyrVector<TVyrPoint<double, 6>, 4100>* out) = 0;
  /// Installs physical coordinates; false when the region has none (this body:
  /// always false).
  virtual bool SetPhysicalCoords(const TVyrVector<TVyrPoint<double, 6>, 4100>& in) = 0;
  /// Copies the logical coordinates (points and attributes) into `*out`; true.
  virtual bool GetLogicalCoords(CVyrRoiCoords* out) = 0;
  /// Replaces the logical points, keeping both attributes; true.
  virtual bool SetLogicalCoords(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) = 0;
  /// Replaces the logical points and both attributes; true.
  virtual bool SetLogicalCoords(const CVyrRoiCoords& coords) = 0;
  /// Reads the bound image's values along the region into `dst`; true on success.
  virtual bool ExtractImg(CVyrImage* dst, bool bilinear) = 0;
  /// Writes the values of `src` into the bound image along the region; true on success.
  virtual bool InjectImg(CVyrImage* src) = 0;
  /// Writes the region's inclusive bounding rectangle (this body: all zero).
  virtual void GetBoundingRect(RECT* rect);

protected:
  /// Called after every replacement of the logical coordinates.
  virtual void LogCoordChanged() = 0;

  CVyrImage* m_pImage;
  SVyrImageInfo m_ImageInfo;
  CVyrRoiCoords m_LogCoords;
};
