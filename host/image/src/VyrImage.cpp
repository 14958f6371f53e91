// CVyrImage: the image, its argument checks, and the entry points of the
// point services, whose loops live in VyrImageRead.cpp and VyrImageWrite.cpp
// (GetValueSet and the spline coefficients: VyrImageValues.cpp).
#include <vyr/VyrImage.h>

#include "VyrImagePoints.h"
#include "VyrImageSamples.h"
#include "VyrImageSpan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

using ERR = CVyrImage::ERR_TYPE;
using vyr::image::PhsPointList;
using vyr::image::Store;
using vyr::image::SView;
using vyr::image::ToDouble;

bool IsKnownType(EVyrPixelType type) noexcept { return VyrPixelTypeSize(type) != 0; }

// Stamps are handed out from one counter, so no two images (nor one image
// before and after a change) ever share one.
std::uint64_t NewStamp() noexcept {
  // Counting from 1 leaves 0, the stamp of coefficients never filled, equal to no image's. Relaxed
  // order is enough, as only the uniqueness of each number matters.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Computes width * height * channels * sampleSize (and the row size) in
// 64 bits and checks that it fits in memory addresses.
bool ComputeSizes(int width, int height, int channels, std::size_t sampleSize, std::uint64_t stride,
                  std::uint64_t& rowBytes, std::uint64_t& totalBytes) noexcept {
  // Needs a height of at least 1, which Create checks first: rows is a divisor below, and rows - 1
  // would wrap for 0. A stride of 0 asks for packed rows.
  rowBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) * sampleSize;
  if (stride == 0) {
    stride = rowBytes;
  }
  // rowBytes < 2^31 * 4 * 8; the product below cannot overflow 64 bits unless
  // stride is huge, which the division test catches.
  const auto rows = static_cast<std::uint64_t>(height);
  if (stride > (std::numeric_limits<std::uint64_t>::max() - rowBytes) / rows) {
    return false;
  }
  // The last row ends with its pixels, without the padding a stride may add: two rows of 3 bytes
  // at stride 8 take 8 * 1 + 3 = 11 bytes, not 16.
  totalBytes = stride * (rows - 1) + rowBytes;
  constexpr auto kLimit =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                              static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max()));
  return totalBytes <= kLimit && stride <= kLimit;
}

// Whether the bytes that two images' pixels span share any: an image that
// wraps another's memory, or part of it.
bool Overlap(const CVyrImage& a, const CVyrImage& b) noexcept {
  return vyr::image::Overlap(vyr::image::SpanOf(a), vyr::image::SpanOf(b));
}

ERR CheckFormat(EVyrPixelType type, int channels) noexcept {
  if (!IsKnownType(type)) {
    return CVyrImage::ERR_BAD_PIXEL_TYPE;
  }
  if (channels < 1 || channels > CVyrImage::kMaxChannels) {
    return CVyrImage::ERR_BAD_CHANNELS;
  }
  return CVyrImage::ERR_NONE;
}

// The checks of Attach (pixelStride 0: packed pixels, rows at least a row
// apart) and AttachStrided, in the order their codes take precedence.
ERR CheckWrap(const void* data, int width, int height, std::ptrdiff_t rowStride, std::ptrdiff_t pixelStride,
              EVyrPixelType type, int channels) noexcept {
  if (data == nullptr) {
    return CVyrImage::ERR_NULL_POINTER;
  }
  if (const ERR err = CheckFormat(type, channels); err != CVyrImage::ERR_NONE) {
    return err;
  }
  if (width < 1 || height < 1) {
    return CVyrImage::ERR_BAD_DIMENSION;
  }
  const auto sampleSize = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  const std::ptrdiff_t pixelBytes = sampleSize * channels;
  const bool packed = pixelStride == 0;
  if (packed) {
    pixelStride = pixelBytes;
  }
  // Strides must be whole multiples of the sample size; with the alignment test on data below,
  // that keeps every sample aligned. Three F32 channels take 12 bytes, so a pixel stride of 16
  // passes, while 14 and 8 fail.
  if (rowStride <= 0 || rowStride % sampleSize != 0 || pixelStride < pixelBytes || pixelStride % sampleSize != 0) {
    return CVyrImage::ERR_BAD_STRIDE;
  }
  // The last byte lies (height - 1) rows and (width - 1) pixels on from the
  // first: that span must fit in memory addresses.
  constexpr auto kLimit =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                              static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max()));
  const auto rows = static_cast<std::uint64_t>(height - 1);
  const auto columns = static_cast<std::uint64_t>(width - 1);
  const auto row = static_cast<std::uint64_t>(rowStride);
  const auto pixel = static_cast<std::uint64_t>(pixelStride);
  // The order matters. The first test keeps row * rows from wrapping; the second bounds pixel *
  // width, and as pixelBytes is at most pixel, the subtraction in the third cannot go below zero.
  // A 4 by 3 image of 3-channel U8 pixels with rows 16 bytes apart spans 16 * 2 + 3 * 3 + 3 = 44
  // bytes.
  if ((rows != 0 && row > kLimit / rows) || pixel > kLimit / (columns + 1) ||
      row * rows > kLimit - pixel * columns - static_cast<std::uint64_t>(pixelBytes)) {
    return CVyrImage::ERR_SIZE_OVERFLOW;
  }
  // Only packed images need rows at least a row apart. AttachStrided also takes column-major
  // memory, where the row stride is the smaller one: 3 columns of 2 U8 rows have a row stride of 1
  // and a pixel stride of 2.
  if (packed && rowStride < static_cast<std::ptrdiff_t>(width) * pixelBytes) {
    return CVyrImage::ERR_BAD_STRIDE;
  }
  if (reinterpret_cast<std::uintptr_t>(data) % static_cast<std::uintptr_t>(sampleSize) != 0) {
    return CVyrImage::ERR_BAD_ALIGNMENT;
  }
  return CVyrImage::ERR_NONE;
}

} // namespace

CVyrImage::CVyrImage() noexcept
    : m_pData(nullptr), m_nWidth(0), m_nHeight(0), m_nChannels(1), m_eType(VYR_PIXEL_NONE), m_nStride(0),
      m_nPixelStride(0), m_nStamp(NewStamp()) {}

CVyrImage::CVyrImage(const CVyrImage& other) : CVyrImage() { *this = other; }

// The stamp moves with the pixels, so spline coefficients made from other now fit this image.
// Release then gives other a fresh stamp and clears its pointer, which moving m_pOwned alone would
// leave set.
CVyrImage::CVyrImage(CVyrImage&& other) noexcept
    : m_pOwned(std::move(other.m_pOwned)), m_pData(other.m_pData), m_nWidth(other.m_nWidth), m_nHeight(other.m_nHeight),
      m_nChannels(other.m_nChannels), m_eType(other.m_eType), m_nStride(other.m_nStride),
      m_nPixelStride(other.m_nPixelStride), m_nStamp(other.m_nStamp) {
  other.Release();
}

CVyrImage& CVyrImage::operator=(const CVyrImage& other) {
  if (this == &other) {
    return *this;
  }
  // An empty image may still carry a channel count and a type, which GetPixelSet honours in a
  // destination. Release resets both, so they are set after it.
  if (other.IsEmpty()) {
    Release();
    m_eType = other.m_eType;
    m_nChannels = other.m_nChannels;
    return *this;
  }
  const std::size_t pixelBytes = static_cast<std::size_t>(other.m_nChannels) * VyrPixelTypeSize(other.m_eType);
  const std::size_t rowBytes = static_cast<std::size_t>(other.m_nWidth) * pixelBytes;
  const std::size_t total = rowBytes * static_cast<std::size_t>(other.m_nHeight);
  // Allocated and filled before anything here changes: if the allocation throws, this image keeps
  // its pixels, and if other wraps this image's own buffer, that buffer stays alive until Adopt
  // replaces it.
  auto owned = std::make_unique<std::uint8_t[]>(total);
  const bool packed = other.m_nPixelStride == static_cast<std::ptrdiff_t>(pixelBytes);
  for (int y = 0; y < other.m_nHeight; ++y) {
    std::uint8_t* to = owned.get() + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* from = other.m_pData + y * other.m_nStride;
    if (packed) {
      std::memcpy(to, from, rowBytes);
      continue;
    }
    // A strided view becomes a packed copy.
    for (int x = 0; x < other.m_nWidth; ++x) {
      std::memcpy(to + static_cast<std::size_t>(x) * pixelBytes, from + x * other.m_nPixelStride, pixelBytes);
    }
  }
  // Read before the call, because the order in which arguments are evaluated is not fixed and the
  // move could empty owned first.
  std::uint8_t* data = owned.get();
  Adopt(std::move(owned), data, other.m_nWidth, other.m_nHeight, static_cast<std::ptrdiff_t>(rowBytes), other.m_eType,
        other.m_nChannels);
  return *this;
}

CVyrImage& CVyrImage::operator=(CVyrImage&& other) noexcept {
  // Without this test a self-move would end in Release and lose the pixels.
  if (this != &other) {
    m_pOwned = std::move(other.m_pOwned);
    m_pData = other.m_pData;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nChannels = other.m_nChannels;
    m_eType = other.m_eType;
    m_nStride = other.m_nStride;
    m_nPixelStride = other.m_nPixelStride;
    m_nStamp = other.m_nStamp;
    other.Release();
  }
  return *this;
}

CVyrImage::~CVyrImage() = default;

// Installs pixels for Create, both attaching methods and the copy assignment. It checks nothing,
// so what it is given must already be valid. A null owned means that the memory at data stays the
// caller's. The former buffer is freed here. A pixelStride of 0 stands for packed: 3 channels of
// U16 give 6 bytes.
CVyrImage::ERR_TYPE CVyrImage::Adopt(std::unique_ptr<std::uint8_t[]> owned, std::uint8_t* data, int width, int height,
                                     std::ptrdiff_t stride, EVyrPixelType type, int channels,
                                     std::ptrdiff_t pixelStride) noexcept {
  m_pOwned = std::move(owned);
  m_pData = data;
  m_nWidth = width;
  m_nHeight = height;
  m_nStride = stride;
  m_nPixelStride = pixelStride != 0
                       ? pixelStride
                       : static_cast<std::ptrdiff_t>(channels) * static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  m_nStamp = NewStamp();
  m_eType = type;
  m_nChannels = channels;
  return ERR_NONE;
}

// Yields an owned, packed image whose bytes are all zero, since make_unique value-initialises the
// array. Each failure, a throwing allocation included, comes before Adopt and leaves the image as
// it was.
CVyrImage::ERR_TYPE CVyrImage::Create(int width, int height, EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
  if (width < 1 || height < 1) {
    return ERR_BAD_DIMENSION;
  }
  std::uint64_t rowBytes = 0;
  std::uint64_t total = 0;
  if (!ComputeSizes(width, height, channels, VyrPixelTypeSize(type), 0, rowBytes, total)) {
    return ERR_SIZE_OVERFLOW;
  }
  auto owned = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(total));
  std::uint8_t* data = owned.get();
  return Adopt(std::move(owned), data, width, height, static_cast<std::ptrdiff_t>(rowBytes), type, channels);
}

// Wraps the memory without copying it, so the caller must keep it alive as long as the image uses
// it. The 0 passed as pixel stride selects CheckWrap's rules for packed pixels.
CVyrImage::ERR_TYPE CVyrImage::Attach(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                                      EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckWrap(data, width, height, rowStrideBytes, 0, type, channels); err != ERR_NONE) {
    return err;
  }
  return Adopt(nullptr, static_cast<std::uint8_t*>(data), width, height, rowStrideBytes, type, channels);
}

CVyrImage::ERR_TYPE CVyrImage::AttachStrided(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                                             std::ptrdiff_t pixelStrideBytes, EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckWrap(data, width, height, rowStrideBytes, pixelStrideBytes, type, channels);
      err != ERR_NONE) {
    return err;
  }
  return Adopt(nullptr, static_cast<std::uint8_t*>(data), width, height, rowStrideBytes, type, channels,
               pixelStrideBytes);
}

CVyrImage::ERR_TYPE CVyrImage::SetEmpty(EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
  // Comes first because it resets the type and channel count set below. A bad format returns
  // earlier and leaves the pixels in place.
  Release();
  m_eType = type;
  m_nChannels = channels;
  return ERR_NONE;
}

void CVyrImage::Release() noexcept {
  m_pOwned.reset();
  m_pData = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
  m_nChannels = 1;
  m_eType = VYR_PIXEL_NONE;
  m_nStride = 0;
  m_nPixelStride = 0;
  m_nStamp = NewStamp();
}

// Has to accompany each change of pixel values: CVyrSplineCoefficients::IsFor goes by the stamp,
// so without a new one stale coefficients would still seem to fit.
void CVyrImage::PixelsChanged() noexcept { m_nStamp = NewStamp(); }

CVyrImage::ERR_TYPE CVyrImage::GetInfo(SVyrImageInfo* info) const {
  if (info == nullptr) {
    return ERR_NULL_POINTER;
  }
  *info = SVyrImageInfo{m_nWidth,
                        m_nHeight,
                        static_cast<std::int32_t>(m_eType),
                        m_nChannels,
                        static_cast<std::int32_t>(VyrPixelTypeSize(m_eType)),
                        m_pOwned != nullptr ? 1 : 0,
                        static_cast<std::int64_t>(m_nStride)};
  return ERR_NONE;
}

// Positions outside the image read as 0. An empty image has width 0, so its null pointer is never
// used. In packed 3-channel U16 with a row stride of 60, channel 1 of (2, 1) lies at byte 60 + 12
// + 2 = 74.
double CVyrImage::GetValue(int x, int y, int channel) const noexcept {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || channel < 0 || channel >= m_nChannels) {
    return 0.0;
  }
  const auto size = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType));
  const std::uint8_t* p = m_pData + y * m_nStride + x * m_nPixelStride + channel * size;
  switch (m_eType) {
  case VYR_PIXEL_U8: return ToDouble<std::uint8_t>(p);
  case VYR_PIXEL_U16: return ToDouble<std::uint16_t>(p);
  case VYR_PIXEL_F32: return ToDouble<float>(p);
  case VYR_PIXEL_F64: return ToDouble<double>(p);
  default: return 0.0;
  }
}

CVyrImage::ERR_TYPE CVyrImage::SetValue(int x, int y, double value, int channel) noexcept {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || channel < 0 || channel >= m_nChannels) {
    return ERR_OUT_OF_RANGE;
  }
  const auto size = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType));
  std::uint8_t* p = m_pData + y * m_nStride + x * m_nPixelStride + channel * size;
  switch (m_eType) {
  case VYR_PIXEL_U8: Store<std::uint8_t>(p, value); break;
  case VYR_PIXEL_U16: Store<std::uint16_t>(p, value); break;
  case VYR_PIXEL_F32: Store<float>(p, value); break;
  case VYR_PIXEL_F64: Store<double>(p, value); break;
  default: return ERR_BAD_PIXEL_TYPE;
  }
  PixelsChanged();
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::GetPixelSet(const PhsPointList& points, CVyrImage* dst, bool bilinear) const {
  if (dst == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (dst == this) {
    return ERR_SAME_IMAGE;
  }
  // Two image objects may still share memory, and storing results would then change pixels that
  // later points read.
  if (Overlap(*dst, *this)) {
    return ERR_OVERLAPPING_DESTINATION;
  }
  // An untyped destination takes this image's type; float when neither is typed.
  EVyrPixelType outType = dst->m_eType;
  if (outType == VYR_PIXEL_NONE) {
    outType = m_eType != VYR_PIXEL_NONE ? m_eType : VYR_PIXEL_F32;
  }
  const unsigned int count = points.GetSize();
  if (count == 0) {
    return dst->SetEmpty(outType, m_nChannels);
  }
  if (count > static_cast<unsigned int>(std::numeric_limits<int>::max())) {
    return ERR_SIZE_OVERFLOW;
  }
  const int width = static_cast<int>(count);
  const auto packedOut =
      static_cast<std::ptrdiff_t>(m_nChannels) * static_cast<std::ptrdiff_t>(VyrPixelTypeSize(outType));
  // A destination that already fits keeps its buffer, so repeated calls need no new one and
  // wrapped caller memory receives the values. Otherwise an owned image replaces it, built in
  // fresh first so that a failure leaves dst as it was. The row stride is not compared, as there
  // is just one row.
  if (dst->m_nWidth != width || dst->m_nHeight != 1 || dst->m_nChannels != m_nChannels || dst->m_eType != outType ||
      dst->m_nPixelStride != packedOut) {
    CVyrImage fresh;
    if (const ERR_TYPE err = fresh.Create(width, 1, outType, m_nChannels); err != ERR_NONE) {
      return err;
    }
    *dst = std::move(fresh);
  } else {
    // Written in place: what was made from its pixels before is stale.
    dst->PixelsChanged();
  }
  const SView src{m_pData, m_nStride, m_nWidth, m_nHeight, m_nChannels, m_nPixelStride};
  vyr::image::ReadPixels(m_eType, outType, src, points, dst->m_pData, bilinear);
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::SetPixelSet(const PhsPointList& points, const CVyrImage* src) {
  if (src == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (src == this) {
    return ERR_SAME_IMAGE;
  }
  const unsigned int count = points.GetSize();
  // Comes before the size and channel tests, so an empty point list succeeds even with a source
  // that would fail them.
  if (count == 0) {
    return ERR_NONE;
  }
  // Multiplied in 64 bits, since two int extents can exceed 32. Only the number of pixels counts,
  // not the shape: 6 points can take a 6 by 1 or a 3 by 2 source.
  const auto available = static_cast<std::uint64_t>(src->m_nWidth) * static_cast<std::uint64_t>(src->m_nHeight);
  if (available < count) {
    return ERR_SOURCE_TOO_SMALL;
  }
  if (src->m_nChannels != m_nChannels) {
    return ERR_CHANNEL_MISMATCH;
  }
  if (IsEmpty()) {
    // Every point lies outside an empty image: nothing to write.
    return ERR_NONE;
  }
  // A source that shares this image's memory would change under the writes:
  // its rows that hold the values are copied first, packed.
  CVyrImage copy;
  if (Overlap(*src, *this)) {
    const auto width = static_cast<unsigned int>(src->m_nWidth);
    // Rounds up to whole rows: 10 points from a source 4 wide need 9 / 4 + 1 = 3 rows. For 3
    // points from a source 100 wide, the single row is cut to 3 columns. The width cannot be 0
    // here, as the source holds at least count pixels.
    const auto rows = static_cast<int>((count - 1) / width + 1);
    const int columns = rows == 1 ? static_cast<int>(count) : src->m_nWidth; // at most count + width pixels
    if (const ERR_TYPE err = copy.Create(columns, rows, src->m_eType, src->m_nChannels); err != ERR_NONE) {
      return err;
    }
    const auto pixelBytes = static_cast<std::size_t>(copy.m_nPixelStride);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        std::memcpy(copy.m_pData + y * copy.m_nStride + x * copy.m_nPixelStride,
                    src->m_pData + y * src->m_nStride + x * src->m_nPixelStride, pixelBytes);
      }
    }
    // From here on the copy is the source; it is declared outside this block so that it lives
    // through WritePixels.
    src = &copy;
  }
  const SView in{src->m_pData, src->m_nStride, src->m_nWidth, src->m_nHeight, src->m_nChannels, src->m_nPixelStride};
  const SView out{m_pData, m_nStride, m_nWidth, m_nHeight, m_nChannels, m_nPixelStride};
  // Done before the write, so the stamp is new even when WritePixels returns false.
  PixelsChanged();
  if (!vyr::image::WritePixels(src->m_eType, m_eType, in, points, out)) {
    return ERR_BAD_PIXEL_TYPE;
  }
  return ERR_NONE;
}
