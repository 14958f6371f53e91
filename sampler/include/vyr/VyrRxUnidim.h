// VyrRxUnidim.h: CVyrRxUnidim, the abstract base of regions that are a path.
//
// It keeps the physical coordinates: the double-precision sample points along
// the path, computed by the subclass's CalcPhsCoords the first time they are
// needed and reused until the logical coordinates change. Extraction and
// injection hand them to the bound image. A subclass implements
// CalcPhsCoords and GetBoundingRect.
//
//   TVyrPhsPointList samples;
//   if (line.GetPhysicalCoords(&samples)) { ... }   // computed once
//   CVyrImage profile;
//   line.ExtractImg(&profile, true);                // reuses the samples
#pragma once

#include <vyr/VyrRx.h>

class VYRSAMPLER_EXPORT CVyrRxUnidim : public CVyrRx {
public:
  explicit CVyrRxUnidim(CVyrImage* image);
  CVyrRxUnidim(CVyrImage* image, const CVyrRoiCoords& coords);
  CVyrRxUnidim(CVyrImage* image, const TVyrVector<TVyrPoint<int, 5>, 4101>& points);
  /// Also copies the physical coordinates, computed or installed.
  CVyrRxUnidim(const CVyrRxUnidim& other);
  /// Copies image binding, snapshot, logical and physical coordinates.
  CVyrRxUnidim& operator=(const CVyrRxUnidim& other);
  ~CVyrRxUnidim() override;

  /// Clears the logical and the physical coordinates.
  void Reset() override;
  /// Copies the samples into `*out`, computing them first when there are none;
  /// false, with `*out` untouched, when the path cannot be sampled.
  bool GetPhysicalCoords(TVyrVector<TVyrPoint<double, 6>, 4100>* out) override;
  /// Installs `in` as the samples, used as they are until the logical
  /// coordinates change; an empty list means "compute again". True.
  bool SetPhysicalCoords(const TVyrVector<TVyrPoint<double, 6>, 4100>& in) override;
  bool GetLogicalCoords(CVyrRoiCoords* out) override;
  /// Replaces the points and drops the samples; true.
  bool SetLogicalCoords(const TVyrVector<TVyrPoint<int, 5>, 4101>& points) override;
  /// Replaces points and attributes and drops the samples; true.
  bool SetLogicalCoords(const CVyrRoiCoords& coords) override;
  /// Reads the bound image at the samples into `dst` (see
  /// CVyrImage::GetPixelSet); false when the path cannot be sampled, without
  /// touching any image, or when the image refuses.
  bool ExtractImg(CVyrImage* dst, bool bilinear) override;
  /// Writes `src` into the bound image at the samples (see
  /// CVyrImage::SetPixelSet); false when the path cannot be sampled or the
  /// image refuses, and then no pixel is written.
  bool InjectImg(CVyrImage* src) override;

protected:
  /// Drops the samples.
  void LogCoordChanged() override;
  /// Empties m_PhsCoords, then fills it from m_LogCoords; false, with the list
  /// empty, when the points do not define a path that can be sampled.
  virtual bool CalcPhsCoords() = 0;

  TVyrVector<TVyrPoint<double, 6>, 4100> m_PhsCoords;

private:
  bool EnsurePhsCoords();
};
