// VyrImage.h: an image of 1 to 4 interleaved channels of 8- or 16-bit
// unsigned integers or 32- or 64-bit floats, with the point services that the
// regions use to extract and inject values along a path.
//
// Coordinates: x runs along the width, y along the height, and the centre of
// pixel (i, j) is at the point (i, j). A point's nearest pixel is decided
// per coordinate from x itself: floor(x), or floor(x) + 1 where
// x - floor(x) >= 0.5 (so 0.49999999999999994 is in pixel 0, 0.5 in pixel 1).
//
//   CVyrImage image;
//   image.Create(640, 480, VYR_PIXEL_U8);
//   TVyrPhsPointList points{{10.5, 20.0}, {11.5, 20.0}};
//   CVyrImage profile;                         // takes the image's pixel type
//   image.GetPixelSet(points, &profile, true); // 2 x 1, bilinear
//
// GetValueSet reads with a choice of interpolation order (nearest, linear,
// cubic B-spline) and border mode, as exact doubles with an inside flag per
// point; the profile layer builds on it.
//
// An image either owns a zero-filled buffer (Create) or wraps caller memory
// without copying (Attach, or AttachStrided for pixels further apart than
// their channels); the caller keeps wrapped memory alive. Copies are deep,
// packed and own their pixels. Every operation that can fail returns an
// ERR_TYPE: ERR_NONE (0) on success, a distinct code for each failure, and a
// failed operation leaves every image as it was.
#pragma once

#include <vyr/VyrImageExport.h>
#include <vyr/VyrImageInfo.h>
#include <vyr/VyrPixelType.h>
#include <vyr/VyrReadOptions.h>
#include <vyr/VyrVector.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class CVyrSplineCoefficients;

class VYRIMAGE_EXPORT CVyrImage {
public:
  /// Most channels an image holds.
  static constexpr int kMaxChannels = 4;

  /// Result of the image operations: 0 is success.
  enum ERR_TYPE : int {
    ERR_NONE = 0,
    ERR_NULL_POINTER = 1,             ///< a pointer argument that must be set is null
    ERR_BAD_DIMENSION = 2,            ///< a width or height below 1
    ERR_BAD_PIXEL_TYPE = 3,           ///< an unknown pixel type, or none where one is needed
    ERR_BAD_CHANNELS = 4,             ///< a channel count outside 1 to 4
    ERR_BAD_STRIDE = 5,               ///< a row stride shorter than a row or not a multiple of the sample size
    ERR_BAD_ALIGNMENT = 6,            ///< wrapped memory not aligned to the sample size, or values to a double
    ERR_SIZE_OVERFLOW = 7,            ///< the byte size of the image does not fit in memory
    ERR_SAME_IMAGE = 8,               ///< the destination or source is this image itself
    ERR_SOURCE_TOO_SMALL = 9,         ///< the source holds fewer pixels than there are points
    ERR_CHANNEL_MISMATCH = 10,        ///< the source's channel count differs from this image's
    ERR_OUT_OF_RANGE = 11,            ///< a pixel or channel outside the image
    ERR_BAD_ORDER = 12,               ///< an interpolation order other than 0, 1 or 3
    ERR_BAD_MODE = 13,                ///< an unknown border mode
    ERR_BUFFER_TOO_SMALL = 14,        ///< an output buffer shorter than the points need
    ERR_STALE_COEFFICIENTS = 15,      ///< spline coefficients not made from this image as it is, for these options
    ERR_OVERLAPPING_DESTINATION = 16, ///< an output over the bytes this image's pixels span, or over another output
  };

  /// An empty, untyped image: width = height = 0, one channel.
  CVyrImage() noexcept;
  /// A deep copy: the copy owns its own pixels, also of a wrapping image,
  /// and has a stamp of its own.
  CVyrImage(const CVyrImage& other);
  /// Takes over the other's pixels and stamp; the other is left empty and
  /// untyped, with a new stamp.
  CVyrImage(CVyrImage&& other) noexcept;
  CVyrImage& operator=(const CVyrImage& other);
  CVyrImage& operator=(CVyrImage&& other) noexcept;
  ~CVyrImage();

  /// Makes this an owned, zero-filled width x height image. On failure the
  /// image is unchanged. Throws std::bad_alloc when memory runs out.
  ERR_TYPE Create(int width, int height, EVyrPixelType type, int channels = 1);
  /// Wraps caller memory of `height` rows, `rowStrideBytes` apart, without
  /// copying. The memory must stay valid while this image uses it.
  ERR_TYPE Attach(void* data, int width, int height, std::ptrdiff_t rowStrideBytes, EVyrPixelType type,
                  int channels = 1);
  /// Wraps caller memory whose pixels lie `pixelStrideBytes` apart within a
  /// row (at least a pixel's size) and whose rows lie `rowStrideBytes` apart,
  /// both positive multiples of the sample size: a view of some columns or of
  /// one channel of a larger array, or a transposed one (rows may interleave
  /// with pixels). The point services read and write such an image one point
  /// at a time, with the same results as for a packed copy.
  ERR_TYPE AttachStrided(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                         std::ptrdiff_t pixelStrideBytes, EVyrPixelType type, int channels = 1);
  /// Empties the image but gives it a format, for example a float
  /// destination that GetPixelSet fills with exact interpolated values.
  ERR_TYPE SetEmpty(EVyrPixelType type, int channels = 1);
  /// Releases the pixels: the image becomes empty and untyped.
  void Release() noexcept;

  int GetWidth() const noexcept { return m_nWidth; }
  int GetHeight() const noexcept { return m_nHeight; }
  int GetChannels() const noexcept { return m_nChannels; }
  EVyrPixelType GetPixelType() const noexcept { return m_eType; }
  /// Bytes from one row to the next.
  std::ptrdiff_t GetStride() const noexcept { return m_nStride; }
  /// Bytes from one pixel to the next in a row: channels x sample size,
  /// unless the image wraps strided memory (AttachStrided); 0 when empty.
  std::ptrdiff_t GetPixelStride() const noexcept { return m_nPixelStride; }
  /// The first byte of row 0, or null for an empty image. The writable form
  /// counts as a change of the pixels (see GetStamp).
  void* GetData() noexcept {
    PixelsChanged();
    return m_pData;
  }
  const void* GetData() const noexcept { return m_pData; }
  bool IsEmpty() const noexcept { return m_nWidth == 0 || m_nHeight == 0; }
  /// True when the image owns its buffer, false when it wraps caller memory.
  bool OwnsPixels() const noexcept { return m_pOwned != nullptr; }

  /// A number that stands for the pixels as they are: every operation that
  /// may write or re-bind the pixels through this image gives it a new one
  /// (Create, Attach, AttachStrided, SetEmpty, Release, assignment, SetValue,
  /// SetPixelSet on it, GetPixelSet into it, the writable GetData), and so
  /// does PixelsChanged; an operation that fails keeps it. No two images
  /// ever share one. Writes through other images or pointers over the same
  /// memory are not seen: call PixelsChanged after them. Caches of derived
  /// data (spline coefficients) compare it.
  std::uint64_t GetStamp() const noexcept { return m_nStamp; }
  /// Gives the image a new stamp: call it after writing the pixels from
  /// outside, through wrapped memory or a pointer kept from GetData.
  void PixelsChanged() noexcept;

  /// Writes the whole record on every call. Fails only for a null `info`.
  ERR_TYPE GetInfo(SVyrImageInfo* info) const;

  /// The sample at pixel (x, y) in `channel` as a double; 0.0 outside the image.
  double GetValue(int x, int y, int channel = 0) const noexcept;
  /// Writes `value` to the sample, rounded to nearest (halves up) and
  /// saturated for integer types; NaN becomes 0 there.
  ERR_TYPE SetValue(int x, int y, double value, int channel = 0) noexcept;

  /// Reads the values at `points` into `dst`, which becomes a 1-row image of
  /// one pixel per point with this image's channel count. `bilinear` true
  /// interpolates between the four pixels around a point (taps clamped to the
  /// image), false takes the nearest pixel. Next to infinite pixels a
  /// bilinear value is the IEEE weighted sum of the taps of positive weight
  /// (infinite, or NaN for infinities of both signs); taps of zero weight do
  /// not count, and a NaN tap gives NaN. A point whose nearest pixel lies
  /// outside the image (NaN and infinite coordinates included) gives 0 in every
  /// channel. A typed `dst` keeps its pixel type, an untyped one takes this
  /// image's (float when this image is untyped too); integer results are
  /// rounded to nearest (halves up) and saturated. A `dst`
  /// that already has the right shape is written in place (wrapped memory
  /// included); otherwise it gets an owned buffer; either way it gets a new
  /// stamp. A `dst` that wraps memory overlapping the bytes this image's
  /// pixels span (from its first byte to its last, row padding included),
  /// whatever its shape, is refused with ERR_OVERLAPPING_DESTINATION and left
  /// as it was, stamp included: writing it would change this image while
  /// reading it.
  ERR_TYPE GetPixelSet(const TVyrVector<TVyrPoint<double, 6>, 4100>& points, CVyrImage* dst, bool bilinear) const;

  /// Writes pixel i of `src` (row-major) into the nearest pixel of point i,
  /// converted with rounding and saturation. Points outside the image are
  /// skipped; where two points share a pixel the later one wins. Fails, writing
  /// nothing, when `src` holds fewer pixels than there are points or another
  /// channel count (or is null, or this image). A `src` whose memory
  /// overlaps the bytes this image's pixels span (one that wraps all of them
  /// or part of them) is first copied, its rows that hold the pixels the
  /// points take, so the result is that of an unshared copy of the source;
  /// that copy throws std::bad_alloc when memory runs out, leaving this
  /// image unchanged.
  ERR_TYPE SetPixelSet(const TVyrVector<TVyrPoint<double, 6>, 4100>& points, const CVyrImage* src);

  /// Reads the values at `points` as exact doubles, with the interpolation
  /// order, border mode and fill value of `options`: values[i * channels + c]
  /// for point i and channel c. inside[i] (when `inside` is not null) is 1
  /// where point i's nearest pixel lies in the image, 0 elsewhere. A point
  /// with a NaN or infinite coordinate reads cval and is outside. An empty
  /// image reads cval everywhere. Order 1 treats infinite pixels (and an
  /// infinite cval) as GetPixelSet's bilinear reading does.
  ///
  /// For order 3, `coefficients` are this image's spline coefficients for
  /// `options` (GetSplineCoefficients); null makes them for this call only,
  /// which costs GetSplineByteSize bytes and two passes over the image.
  /// Fails, writing nothing, for an order or mode outside the lists above,
  /// buffers shorter than the points need (`valueCount` doubles,
  /// `insideCount` bytes), a null `values` where there are points,
  /// `values` not aligned to a double (ERR_BAD_ALIGNMENT), outputs over the
  /// bytes this image's pixels span or over each other
  /// (ERR_OVERLAPPING_DESTINATION), more points than an int counts at
  /// orders 0 and 1 (ERR_SIZE_OVERFLOW) or coefficients not made for this
  /// image as it is (ERR_STALE_COEFFICIENTS).
  ERR_TYPE GetValueSet(const TVyrVector<TVyrPoint<double, 6>, 4100>& points, const SVyrReadOptions& options,
                       double* values, std::size_t valueCount, std::uint8_t* inside, std::size_t insideCount,
                       const CVyrSplineCoefficients* coefficients = nullptr) const;

  /// Makes the cubic B-spline coefficients of this image for the border
  /// mode (and fill value) of `options` into `*out`, replacing what it held.
  /// Coefficients beyond memory addresses, or a padded side beyond an int,
  /// fail with ERR_SIZE_OVERFLOW before anything is read. Throws
  /// std::bad_alloc when memory runs out. On failure `*out` is unchanged.
  ERR_TYPE GetSplineCoefficients(const SVyrReadOptions& options, CVyrSplineCoefficients* out) const;
  /// Bytes that the spline coefficients of this image take for `mode`;
  /// UINT64_MAX for an unknown mode or a size beyond 64 bits.
  std::uint64_t GetSplineByteSize(EVyrBorderMode mode) const noexcept;

private:
  ERR_TYPE Adopt(std::unique_ptr<std::uint8_t[]> owned, std::uint8_t* data, int width, int height,
                 std::ptrdiff_t stride, EVyrPixelType type, int channels, std::ptrdiff_t pixelStride = 0) noexcept;

  std::unique_ptr<std::uint8_t[]> m_pOwned;
  std::uint8_t* m_pData;
  int m_nWidth;
  int m_nHeight;
  int m_nChannels;
  EVyrPixelType m_eType;
  std::ptrdiff_t m_nStride;
  std::ptrdiff_t m_nPixelStride;
  std::uint64_t m_nStamp;
};
