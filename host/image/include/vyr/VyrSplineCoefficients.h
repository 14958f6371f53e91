// VyrSplineCoefficients.h: CVyrSplineCoefficients, the cubic B-spline
// coefficients of an image for one border mode, made by
// CVyrImage::GetSplineCoefficients and read by CVyrImage::GetValueSet.
//
// Making them costs two passes over the whole image; keep them and hand
// them to every cubic read of the same image while it is unchanged:
//
//   CVyrSplineCoefficients spline;
//   if (!spline.IsFor(image, options)) {
//     image.GetSplineCoefficients(options, &spline);
//   }
//   image.GetValueSet(points, options, values, count, nullptr, 0, &spline);
#pragma once

#include <vyr/VyrImageExport.h>
#include <vyr/VyrReadOptions.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CVyrImage;

class VYRIMAGE_EXPORT CVyrSplineCoefficients {
public:
  /// No coefficients: IsFor is false for every image.
  CVyrSplineCoefficients() noexcept;
  CVyrSplineCoefficients(const CVyrSplineCoefficients&) = delete;
  CVyrSplineCoefficients& operator=(const CVyrSplineCoefficients&) = delete;
  CVyrSplineCoefficients(CVyrSplineCoefficients&& other) noexcept;
  CVyrSplineCoefficients& operator=(CVyrSplineCoefficients&& other) noexcept;
  ~CVyrSplineCoefficients();

  /// True when these were made from `image` as it is now (its stamp has not
  /// changed since) for the border mode of `options`, and for its fill value
  /// (the same bits) where the mode uses one.
  bool IsFor(const CVyrImage& image, const SVyrReadOptions& options) const noexcept;
  bool IsEmpty() const noexcept { return m_pData == nullptr; }
  /// Bytes held.
  std::size_t GetByteSize() const noexcept;
  /// Drops the coefficients.
  void Release() noexcept;

private:
  friend class CVyrImage;

  std::unique_ptr<double[]> m_pData;
  int m_nWidth = 0;  ///< columns, the image's width plus twice the padding
  int m_nHeight = 0; ///< rows, the image's height plus twice the padding
  int m_nChannels = 0;
  int m_nPad = 0; ///< pixels of padding on each side
  EVyrBorderMode m_eMode = VYR_BORDER_CONSTANT;
  double m_dCval = 0.0;
  std::uint64_t m_nStamp = 0;
};
