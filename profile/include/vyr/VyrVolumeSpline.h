// VyrVolumeSpline.h: CVyrVolumeSpline, the cubic B-spline coefficients of a
// volume for one border mode, made by CVyrVolume::GetSplineCoefficients and
// read by CVyrVolume::GetValueSet. Making them costs three passes over the
// whole volume; keep them for every cubic read of the same view.
//
//   CVyrVolumeSpline spline;
//   if (!spline.IsFor(volume, options)) volume.GetSplineCoefficients(options, &spline);
//   volume.GetValueSet(points, count, options, values, nullptr, &spline);
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrReadOptions.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CVyrVolume;

class VYRPROFILE_EXPORT CVyrVolumeSpline {
public:
  CVyrVolumeSpline() noexcept = default;
  CVyrVolumeSpline(const CVyrVolumeSpline&) = delete;
  CVyrVolumeSpline& operator=(const CVyrVolumeSpline&) = delete;
  CVyrVolumeSpline(CVyrVolumeSpline&&) noexcept = default;
  CVyrVolumeSpline& operator=(CVyrVolumeSpline&&) noexcept = default;

  /// True when these were made from `volume` as attached now for the mode
  /// of `options`, and for its fill value (the same bits) in the constant mode.
  bool IsFor(const CVyrVolume& volume, const SVyrReadOptions& options) const noexcept;
  bool IsEmpty() const noexcept { return m_pData == nullptr; }
  /// Bytes held.
  std::size_t GetByteSize() const noexcept;
  void Release() noexcept;

  /// The coefficients, [z][y][x] over the padded sides. Internal.
  const double* GetData() const noexcept { return m_pData.get(); }
  int GetPad() const noexcept { return m_nPad; }
  int GetDepth() const noexcept { return m_nDepth; }
  int GetHeight() const noexcept { return m_nHeight; }
  int GetWidth() const noexcept { return m_nWidth; }

private:
  friend class CVyrVolume;

  std::unique_ptr<double[]> m_pData;
  int m_nDepth = 0; ///< padded sides
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nPad = 0;
  EVyrBorderMode m_eMode = VYR_BORDER_CONSTANT;
  double m_dCval = 0.0;
  std::uint64_t m_nStamp = 0;
};
