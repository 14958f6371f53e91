// VyrVolume.h: CVyrVolume, a view of a volume of one channel (P planes of
// M rows of N voxels, u8, u16, f32 or f64) over equal pages or one block of
// memory, and its reading at (z, y, x) points with the orders and border
// modes of the image's GetValueSet, as exact doubles.
//
//   std::vector<const CVyrImage*> pages = ...;      // one size, one type
//   CVyrVolume volume;
//   if (volume.AttachPages(pages.data(), pages.size()) != CVyrVolume::ERR_NONE) ...
//   std::vector<SVyrVolumePoint> points{{1.5, 2.0, 3.25}};
//   std::vector<double> values(points.size());
//   volume.GetValueSet(points.data(), points.size(), {3, VYR_BORDER_REFLECT, 0.0}, values.data(), nullptr);
//
// Coordinates: z runs along the planes, y along the rows, x along a row;
// the centre of voxel (k, j, i) is at the point (k, j, i). Each axis is read
// by the image's rules: a coordinate beyond the border folded back by the
// mode, the order + 1 taps around it, taps still outside folded once more
// (the constant mode reads the fill value there); order 1 interpolates by
// differences along x, then y, then z; order 3 reads cubic B-spline
// coefficients prefiltered along the three axes (CVyrVolumeSpline), padded
// by 12 voxels of the border or fill value for the nearest and constant
// modes. A point read at a whole z gives, at orders 0 and 1, the value the
// image of that plane gives to the bit.
//
// The view owns nothing: the pages or the memory stay alive and unchanged
// while it is read. Reading may run from several threads at once.
#pragma once

#include <vyr/VyrPixelType.h>
#include <vyr/VyrProfileExport.h>
#include <vyr/VyrReadOptions.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CVyrImage;
class CVyrVolumeSpline;

/// A point of a volume: plane, row, column coordinates.
struct SVyrVolumePoint {
  double z = 0.0;
  double y = 0.0;
  double x = 0.0;
};

class VYRPROFILE_EXPORT CVyrVolume {
public:
  enum ERR_TYPE : int {
    ERR_NONE = 0,
    ERR_NULL_POINTER = 1,       ///< no pages, a null page, or null memory or output
    ERR_BAD_DIMENSION = 2,      ///< a side below 1, or pages of different sizes
    ERR_BAD_PIXEL_TYPE = 3,     ///< a type other than u8, u16, f32 and f64, or pages of different types
    ERR_BAD_CHANNELS = 4,       ///< pages of more than one channel
    ERR_BAD_STRIDE = 5,         ///< a stride that is not a positive multiple of the sample size
    ERR_BAD_ORDER = 6,          ///< an order other than 0, 1 or 3
    ERR_BAD_MODE = 7,           ///< an unknown border mode
    ERR_STALE_COEFFICIENTS = 8, ///< coefficients not made from this view for these options
    ERR_TOO_LARGE = 9,          ///< coefficients above the limit, or beyond memory
  };

  /// An empty view: every side 0; reads cval everywhere.
  CVyrVolume() noexcept = default;

  /// Views `count` pages as the planes z = 0 ... count - 1: images of one
  /// width, height and type, one channel each (strided pages too). On
  /// failure the view is unchanged.
  ERR_TYPE AttachPages(const CVyrImage* const* pages, std::size_t count);
  /// Views `depth` x `height` x `width` samples of `type` at `data`, voxel
  /// (z, y, x) at byte z * zStride + y * yStride + x * xStride. On failure
  /// the view is unchanged.
  ERR_TYPE Attach(const void* data, int depth, int height, int width, std::ptrdiff_t zStride, std::ptrdiff_t yStride,
                  std::ptrdiff_t xStride, EVyrPixelType type);

  int GetDepth() const noexcept { return m_nDepth; }
  int GetHeight() const noexcept { return m_nHeight; }
  int GetWidth() const noexcept { return m_nWidth; }
  EVyrPixelType GetPixelType() const noexcept { return m_eType; }
  bool IsEmpty() const noexcept { return m_nDepth == 0; }
  /// A number that changes with every successful Attach: what spline
  /// coefficients made from the view are checked against. Writes to the
  /// viewed memory are not seen; re-attach after them.
  std::uint64_t GetStamp() const noexcept { return m_nStamp; }

  /// The voxel (z, y, x) as a double; 0.0 outside the volume.
  double GetValue(int z, int y, int x) const noexcept;

  /// Reads the `count` points with the order, mode and fill value of
  /// `options` into values[0 .. count); inside[i] (when not null) is 1 where
  /// point i's nearest voxel lies in the volume. A point with a NaN or
  /// infinite coordinate reads cval and is outside. For order 3,
  /// `coefficients` are this view's for the mode (and fill value); null
  /// makes them for this call, which costs GetSplineByteSize bytes (limited
  /// by `coefficientLimit`). Checks everything before it writes; on failure
  /// writes nothing.
  ERR_TYPE GetValueSet(const SVyrVolumePoint* points, std::size_t count, const SVyrReadOptions& options, double* values,
                       std::uint8_t* inside, const CVyrVolumeSpline* coefficients = nullptr,
                       std::uint64_t coefficientLimit = kDefaultCoefficientLimit) const;

  /// Makes the cubic B-spline coefficients of this view for the mode (and
  /// fill value) of `options` into `*out`: ERR_TOO_LARGE, before anything is
  /// allocated, where they would take more than `limit` bytes. Throws
  /// std::bad_alloc when memory runs out. On failure `*out` is unchanged.
  ERR_TYPE GetSplineCoefficients(const SVyrReadOptions& options, CVyrVolumeSpline* out,
                                 std::uint64_t limit = kDefaultCoefficientLimit) const;
  /// Bytes of the coefficients for `mode`: 8 a voxel of the volume padded
  /// for the mode; UINT64_MAX for an unknown mode.
  std::uint64_t GetSplineByteSize(EVyrBorderMode mode) const noexcept;

  /// Default limit of the bytes of one set of coefficients (2 GiB), as for
  /// an image's profile.
  static constexpr std::uint64_t kDefaultCoefficientLimit = std::uint64_t{2} << 30;

  static const char* Describe(ERR_TYPE err) noexcept;

  /// One plane as the reads see it. Internal.
  struct SPlane {
    const std::uint8_t* data;
    std::ptrdiff_t row;
    std::ptrdiff_t pixel;
  };

private:
  std::vector<SPlane> m_Planes;
  int m_nDepth = 0;
  int m_nHeight = 0;
  int m_nWidth = 0;
  EVyrPixelType m_eType = VYR_PIXEL_NONE;
  std::uint64_t m_nStamp = 0;
};
