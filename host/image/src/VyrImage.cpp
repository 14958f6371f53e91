#include <vyr/VyrImage.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

using ERR = CVyrImage::ERR_TYPE;
using PhsPointList = TVyrVector<TVyrPoint<double, 6>, 4100>;

bool IsKnownType(EVyrPixelType type) noexcept { return VyrPixelTypeSize(type) != 0; }

// Rounds half up and saturates to [0, maxValue]; NaN gives 0. The fraction
// v - trunc(v) is exact for v below 2^52, so no halfway case is misjudged.
template <class T> T RoundSaturate(double v) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  if (!(v > 0.0)) {
    return 0;
  }
  if (v >= kMax) {
    return std::numeric_limits<T>::max();
  }
  const auto whole = static_cast<unsigned int>(v);
  const bool up = v - static_cast<double>(whole) >= 0.5;
  return static_cast<T>(whole + (up ? 1u : 0u));
}

template <class T> T FromDouble(double v) noexcept {
  if constexpr (std::is_integral_v<T>) {
    return RoundSaturate<T>(v);
  } else {
    return static_cast<T>(v);
  }
}

template <class T> double ToDouble(const std::uint8_t* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return static_cast<double>(value);
}

template <class T> void Store(std::uint8_t* p, double v) noexcept {
  const T value = FromDouble<T>(v);
  std::memcpy(p, &value, sizeof(T));
}

// Computes width * height * channels * sampleSize (and the row size) in
// 64 bits and checks that it fits in memory addresses.
bool ComputeSizes(int width, int height, int channels, std::size_t sampleSize, std::uint64_t stride,
                  std::uint64_t& rowBytes, std::uint64_t& totalBytes) noexcept {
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
  totalBytes = stride * (rows - 1) + rowBytes;
  constexpr auto kLimit =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()),
                              static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max()));
  return totalBytes <= kLimit && stride <= kLimit;
}

ERR CheckFormat(EVyrPixelType type, int channels) noexcept {
  if (!IsKnownType(type)) {
    return CVyrImage::ERR_BAD_PIXEL_TYPE;
  }
  if (channels < 1 || channels > 4) {
    return CVyrImage::ERR_BAD_CHANNELS;
  }
  return CVyrImage::ERR_NONE;
}

// Where a point falls: its nearest pixel, and whether that pixel is inside.
struct SNearest {
  bool inside;
  int x;
  int y;
};

SNearest Locate(double x, double y, int width, int height) noexcept {
  const double rx = std::floor(x + 0.5);
  const double ry = std::floor(y + 0.5);
  // Written so that NaN fails every comparison.
  if (rx >= 0.0 && rx < static_cast<double>(width) && ry >= 0.0 && ry < static_cast<double>(height)) {
    return {true, static_cast<int>(rx), static_cast<int>(ry)};
  }
  return {false, 0, 0};
}

struct SView {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  int width;
  int height;
  int channels;
};

template <class S, class D>
void ReadPoints(const SView& src, const PhsPointList& points, std::uint8_t* out, bool bilinear) noexcept {
  const int ch = src.channels;
  const auto pixelBytes = static_cast<std::size_t>(ch) * sizeof(S);
  const unsigned int count = points.GetSize();
  const TVyrPoint<double, 6>* p = points.GetStorage();
  for (unsigned int i = 0; i < count; ++i, out += static_cast<std::size_t>(ch) * sizeof(D)) {
    const double x = p[i].x;
    const double y = p[i].y;
    const SNearest near = Locate(x, y, src.width, src.height);
    if (!near.inside) {
      for (int c = 0; c < ch; ++c) {
        Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), 0.0);
      }
      continue;
    }
    if (!bilinear) {
      const std::uint8_t* px = src.data + near.y * src.stride +
                               static_cast<std::ptrdiff_t>(near.x) * static_cast<std::ptrdiff_t>(pixelBytes);
      for (int c = 0; c < ch; ++c) {
        Store<D>(out + static_cast<std::size_t>(c) * sizeof(D),
                 ToDouble<S>(px + static_cast<std::size_t>(c) * sizeof(S)));
      }
      continue;
    }
    // The four taps around the point, clamped to the image: a point in the
    // outer half pixel reads the border pixel on that side.
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const double fx = x - fx0;
    const double fy = y - fy0;
    int x0 = static_cast<int>(fx0);
    int y0 = static_cast<int>(fy0);
    int x1 = x0 + 1;
    int y1 = y0 + 1;
    if (x0 < 0)
      x0 = 0;
    if (y0 < 0)
      y0 = 0;
    if (x1 > src.width - 1)
      x1 = src.width - 1;
    if (y1 > src.height - 1)
      y1 = src.height - 1;
    const std::uint8_t* r0 = src.data + y0 * src.stride;
    const std::uint8_t* r1 = src.data + y1 * src.stride;
    const auto o0 = static_cast<std::ptrdiff_t>(x0) * static_cast<std::ptrdiff_t>(pixelBytes);
    const auto o1 = static_cast<std::ptrdiff_t>(x1) * static_cast<std::ptrdiff_t>(pixelBytes);
    for (int c = 0; c < ch; ++c) {
      const auto oc = static_cast<std::ptrdiff_t>(c) * static_cast<std::ptrdiff_t>(sizeof(S));
      const double p00 = ToDouble<S>(r0 + o0 + oc);
      const double p10 = ToDouble<S>(r0 + o1 + oc);
      const double p01 = ToDouble<S>(r1 + o0 + oc);
      const double p11 = ToDouble<S>(r1 + o1 + oc);
      // Interpolating by differences keeps a flat neighbourhood exact.
      const double top = p00 + fx * (p10 - p00);
      const double bottom = p01 + fx * (p11 - p01);
      Store<D>(out + static_cast<std::size_t>(c) * sizeof(D), top + fy * (bottom - top));
    }
  }
}

template <class S>
void ReadPointsTo(EVyrPixelType dstType, const SView& src, const PhsPointList& points, std::uint8_t* out,
                  bool bilinear) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: ReadPoints<S, std::uint8_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPoints<S, std::uint16_t>(src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPoints<S, float>(src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPoints<S, double>(src, points, out, bilinear); break;
  default: break;
  }
}

template <class S, class D>
void WritePoints(const SView& src, const PhsPointList& points, std::uint8_t* data, std::ptrdiff_t stride, int width,
                 int height) noexcept {
  const int ch = src.channels;
  const unsigned int count = points.GetSize();
  const TVyrPoint<double, 6>* p = points.GetStorage();
  const auto srcWidth = static_cast<unsigned int>(src.width);
  for (unsigned int i = 0; i < count; ++i) {
    const SNearest near = Locate(p[i].x, p[i].y, width, height);
    if (!near.inside) {
      continue;
    }
    const std::uint8_t* in = src.data + static_cast<std::ptrdiff_t>(i / srcWidth) * src.stride +
                             static_cast<std::ptrdiff_t>(i % srcWidth) * ch * static_cast<std::ptrdiff_t>(sizeof(S));
    std::uint8_t* px =
        data + near.y * stride + static_cast<std::ptrdiff_t>(near.x) * ch * static_cast<std::ptrdiff_t>(sizeof(D));
    for (int c = 0; c < ch; ++c) {
      Store<D>(px + static_cast<std::size_t>(c) * sizeof(D), ToDouble<S>(in + static_cast<std::size_t>(c) * sizeof(S)));
    }
  }
}

template <class S>
void WritePointsFrom(EVyrPixelType dstType, const SView& src, const PhsPointList& points, std::uint8_t* data,
                     std::ptrdiff_t stride, int width, int height) noexcept {
  switch (dstType) {
  case VYR_PIXEL_U8: WritePoints<S, std::uint8_t>(src, points, data, stride, width, height); break;
  case VYR_PIXEL_U16: WritePoints<S, std::uint16_t>(src, points, data, stride, width, height); break;
  case VYR_PIXEL_F32: WritePoints<S, float>(src, points, data, stride, width, height); break;
  case VYR_PIXEL_F64: WritePoints<S, double>(src, points, data, stride, width, height); break;
  default: break;
  }
}

} // namespace

CVyrImage::CVyrImage() noexcept
    : m_pData(nullptr), m_nWidth(0), m_nHeight(0), m_nChannels(1), m_eType(VYR_PIXEL_NONE), m_nStride(0) {}

CVyrImage::CVyrImage(const CVyrImage& other) : CVyrImage() { *this = other; }

CVyrImage::CVyrImage(CVyrImage&& other) noexcept
    : m_pOwned(std::move(other.m_pOwned)), m_pData(other.m_pData), m_nWidth(other.m_nWidth), m_nHeight(other.m_nHeight),
      m_nChannels(other.m_nChannels), m_eType(other.m_eType), m_nStride(other.m_nStride) {
  other.Release();
}

CVyrImage& CVyrImage::operator=(const CVyrImage& other) {
  if (this == &other) {
    return *this;
  }
  if (other.IsEmpty()) {
    Release();
    m_eType = other.m_eType;
    m_nChannels = other.m_nChannels;
    return *this;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(other.m_nWidth) * static_cast<std::size_t>(other.m_nChannels) *
                               VyrPixelTypeSize(other.m_eType);
  const std::size_t total = rowBytes * static_cast<std::size_t>(other.m_nHeight);
  auto owned = std::make_unique<std::uint8_t[]>(total);
  for (int y = 0; y < other.m_nHeight; ++y) {
    std::memcpy(owned.get() + static_cast<std::size_t>(y) * rowBytes, other.m_pData + y * other.m_nStride, rowBytes);
  }
  std::uint8_t* data = owned.get();
  Adopt(std::move(owned), data, other.m_nWidth, other.m_nHeight, static_cast<std::ptrdiff_t>(rowBytes), other.m_eType,
        other.m_nChannels);
  return *this;
}

CVyrImage& CVyrImage::operator=(CVyrImage&& other) noexcept {
  if (this != &other) {
    m_pOwned = std::move(other.m_pOwned);
    m_pData = other.m_pData;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nChannels = other.m_nChannels;
    m_eType = other.m_eType;
    m_nStride = other.m_nStride;
    other.Release();
  }
  return *this;
}

CVyrImage::~CVyrImage() = default;

CVyrImage::ERR_TYPE CVyrImage::Adopt(std::unique_ptr<std::uint8_t[]> owned, std::uint8_t* data, int width, int height,
                                     std::ptrdiff_t stride, EVyrPixelType type, int channels) noexcept {
  m_pOwned = std::move(owned);
  m_pData = data;
  m_nWidth = width;
  m_nHeight = height;
  m_nStride = stride;
  m_eType = type;
  m_nChannels = channels;
  return ERR_NONE;
}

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

CVyrImage::ERR_TYPE CVyrImage::Attach(void* data, int width, int height, std::ptrdiff_t rowStrideBytes,
                                      EVyrPixelType type, int channels) {
  if (data == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
  if (width < 1 || height < 1) {
    return ERR_BAD_DIMENSION;
  }
  const std::size_t sampleSize = VyrPixelTypeSize(type);
  if (rowStrideBytes <= 0 || static_cast<std::size_t>(rowStrideBytes) % sampleSize != 0) {
    return ERR_BAD_STRIDE;
  }
  std::uint64_t rowBytes = 0;
  std::uint64_t total = 0;
  if (!ComputeSizes(width, height, channels, sampleSize, static_cast<std::uint64_t>(rowStrideBytes), rowBytes, total)) {
    return ERR_SIZE_OVERFLOW;
  }
  if (static_cast<std::uint64_t>(rowStrideBytes) < rowBytes) {
    return ERR_BAD_STRIDE;
  }
  if (reinterpret_cast<std::uintptr_t>(data) % sampleSize != 0) {
    return ERR_BAD_ALIGNMENT;
  }
  return Adopt(nullptr, static_cast<std::uint8_t*>(data), width, height, rowStrideBytes, type, channels);
}

CVyrImage::ERR_TYPE CVyrImage::SetEmpty(EVyrPixelType type, int channels) {
  if (const ERR_TYPE err = CheckFormat(type, channels); err != ERR_NONE) {
    return err;
  }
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
}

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

double CVyrImage::GetValue(int x, int y, int channel) const noexcept {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || channel < 0 || channel >= m_nChannels) {
    return 0.0;
  }
  const std::size_t size = VyrPixelTypeSize(m_eType);
  const std::uint8_t* p =
      m_pData + y * m_nStride +
      static_cast<std::ptrdiff_t>(
          (static_cast<std::size_t>(x) * static_cast<std::size_t>(m_nChannels) + static_cast<std::size_t>(channel)) *
          size);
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
  const std::size_t size = VyrPixelTypeSize(m_eType);
  std::uint8_t* p = m_pData + y * m_nStride +
                    static_cast<std::ptrdiff_t>((static_cast<std::size_t>(x) * static_cast<std::size_t>(m_nChannels) +
                                                 static_cast<std::size_t>(channel)) *
                                                size);
  switch (m_eType) {
  case VYR_PIXEL_U8: Store<std::uint8_t>(p, value); break;
  case VYR_PIXEL_U16: Store<std::uint16_t>(p, value); break;
  case VYR_PIXEL_F32: Store<float>(p, value); break;
  case VYR_PIXEL_F64: Store<double>(p, value); break;
  default: return ERR_BAD_PIXEL_TYPE;
  }
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::GetPixelSet(const PhsPointList& points, CVyrImage* dst, bool bilinear) const {
  if (dst == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (dst == this) {
    return ERR_SAME_IMAGE;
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
  if (dst->m_nWidth != width || dst->m_nHeight != 1 || dst->m_nChannels != m_nChannels || dst->m_eType != outType) {
    CVyrImage fresh;
    if (const ERR_TYPE err = fresh.Create(width, 1, outType, m_nChannels); err != ERR_NONE) {
      return err;
    }
    *dst = std::move(fresh);
  }
  const SView src{m_pData, m_nStride, m_nWidth, m_nHeight, m_nChannels};
  std::uint8_t* out = dst->m_pData;
  switch (m_eType) {
  case VYR_PIXEL_U8: ReadPointsTo<std::uint8_t>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_U16: ReadPointsTo<std::uint16_t>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_F32: ReadPointsTo<float>(outType, src, points, out, bilinear); break;
  case VYR_PIXEL_F64: ReadPointsTo<double>(outType, src, points, out, bilinear); break;
  default: {
    // An empty, untyped image: every point lies outside it.
    const SView none{nullptr, 0, 0, 0, m_nChannels};
    ReadPointsTo<std::uint8_t>(outType, none, points, out, bilinear);
    break;
  }
  }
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
  if (count == 0) {
    return ERR_NONE;
  }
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
  const SView in{src->m_pData, src->m_nStride, src->m_nWidth, src->m_nHeight, src->m_nChannels};
  switch (src->m_eType) {
  case VYR_PIXEL_U8: WritePointsFrom<std::uint8_t>(m_eType, in, points, m_pData, m_nStride, m_nWidth, m_nHeight); break;
  case VYR_PIXEL_U16:
    WritePointsFrom<std::uint16_t>(m_eType, in, points, m_pData, m_nStride, m_nWidth, m_nHeight);
    break;
  case VYR_PIXEL_F32: WritePointsFrom<float>(m_eType, in, points, m_pData, m_nStride, m_nWidth, m_nHeight); break;
  case VYR_PIXEL_F64: WritePointsFrom<double>(m_eType, in, points, m_pData, m_nStride, m_nWidth, m_nHeight); break;
  default: return ERR_BAD_PIXEL_TYPE;
  }
  return ERR_NONE;
}
