// Reading an image at points with a choice of interpolation order and border
// mode (GetValueSet), and the cubic B-spline coefficients it reads for
// order 3 (GetSplineCoefficients).
//
// The rules are those of the usual spline interpolation of images: a
// coordinate beyond the border is first folded back into the image by the
// border mode (reflect, mirror and wrap are periodic), the order + 1 taps
// around it are found, and taps that still fall outside are folded once more
// (constant mode instead reads the fill value there). Cubic reading works on
// coefficients prefiltered so that the spline passes through every pixel;
// for the nearest and constant modes the image is first padded by
// kSplinePad pixels of the border or fill value, so that the spline sees the
// extension rather than a mirror of it.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using ERR = CVyrImage::ERR_TYPE;

constexpr int kSplinePad = 12;
// The pole of the cubic B-spline prefilter, sqrt(3) - 2.
constexpr double kPole = -0.267949192431122706472553658494127633;

int PadFor(EVyrBorderMode mode) noexcept {
  return mode == VYR_BORDER_NEAREST || mode == VYR_BORDER_CONSTANT ? kSplinePad : 0;
}

// z^n by repeated squaring, the same on every platform (no libm pow).
double PowInt(double z, long long n) noexcept {
  double result = 1.0;
  double base = z;
  while (n > 0) {
    if ((n & 1) != 0) {
      result *= base;
    }
    base *= base;
    n >>= 1;
  }
  return result;
}

// Folds a coordinate beyond the border back into the image. Reflect, mirror
// and wrap are periodic; the whole periods are removed with exact remainders
// (std::fmod, std::trunc), so that any finite coordinate is defined.
double FoldCoordinate(double in, double len, EVyrBorderMode mode) noexcept {
  if (len <= 1.0) {
    return 0.0;
  }
  if (in < 0.0) {
    switch (mode) {
    case VYR_BORDER_MIRROR: {
      const double period = 2.0 * len - 2.0;
      in = std::fmod(in, period);
      return in <= 1.0 - len ? in + period : -in;
    }
    case VYR_BORDER_REFLECT: {
      const double period = 2.0 * len;
      if (in < -period) {
        in = std::fmod(in, period);
      }
      // A coordinate just below 0 would fold to -1 exactly, outside every
      // tap; keep it a hair inside.
      return in < -len ? in + period : (in > -1e-15 ? 1e-15 : -in) - 1.0;
    }
    case VYR_BORDER_WRAP: return in + len * (std::trunc((-1.0 - in) / len) + 1.0);
    default: return in;
    }
  }
  if (in > len - 1.0) {
    switch (mode) {
    case VYR_BORDER_MIRROR: {
      const double period = 2.0 * len - 2.0;
      in = std::fmod(in, period);
      return in >= len ? period - in : in;
    }
    case VYR_BORDER_REFLECT: {
      const double period = 2.0 * len;
      in = std::fmod(in, period);
      return in >= len ? period - in - 1.0 : in;
    }
    case VYR_BORDER_WRAP: return std::fmod(in, len);
    default: return in;
    }
  }
  return in;
}

// Folds a tap index outside 0..len-1 back into it.
long long FoldTap(long long idx, long long len, EVyrBorderMode mode) noexcept {
  if (len <= 1) {
    return 0;
  }
  if (idx >= 0 && idx < len) {
    return idx;
  }
  switch (mode) {
  case VYR_BORDER_NEAREST: return idx < 0 ? 0 : len - 1;
  case VYR_BORDER_REFLECT: {
    const long long period = 2 * len;
    idx %= period;
    if (idx < 0) {
      idx += period;
    }
    return idx >= len ? period - 1 - idx : idx;
  }
  case VYR_BORDER_WRAP: {
    idx %= len;
    return idx < 0 ? idx + len : idx;
  }
  default: { // mirror, and the constant mode's spline taps
    const long long period = 2 * len - 2;
    idx %= period;
    if (idx < 0) {
      idx += period;
    }
    return idx >= len ? period - idx : idx;
  }
  }
}

// The taps of one axis: their indices (-1 for a tap that reads the fill
// value) and weights.
struct SAxis {
  long long index[4];
  double weight[4];
};

// Sets up the taps of coordinate `c` on an axis of `len` samples (the padded
// length for cubic reading; `pad` is added to the coordinate).
void SetUpAxis(double c, long long len, int pad, int order, EVyrBorderMode mode, SAxis& axis) noexcept {
  double cc = c + static_cast<double>(pad);
  const auto flen = static_cast<double>(len);
  if (mode == VYR_BORDER_CONSTANT || mode == VYR_BORDER_NEAREST) {
    // Not folded: far beyond the border every tap reads the fill value or
    // the border pixel, so the coordinate can be held within reach of it.
    cc = std::clamp(cc, -8.0, flen + 8.0);
  } else {
    cc = FoldCoordinate(cc, flen, mode);
  }
  const double base = order == 0 ? std::floor(cc + 0.5) : std::floor(cc);
  const long long start = static_cast<long long>(base) - order / 2;
  for (int k = 0; k <= order; ++k) {
    const long long idx = start + k;
    if (mode == VYR_BORDER_CONSTANT) {
      axis.index[k] = idx < 0 || idx >= len ? -1 : idx;
    } else {
      axis.index[k] = FoldTap(idx, len, mode);
    }
  }
  const double x = cc - base;
  if (order == 1) {
    axis.weight[0] = x; // the fraction; linear reading interpolates by differences
  } else if (order == 3) {
    const double y = x;
    const double z = 1.0 - x;
    axis.weight[1] = (y * y * (y - 2.0) * 3.0 + 4.0) / 6.0;
    axis.weight[2] = (z * z * (z - 2.0) * 3.0 + 4.0) / 6.0;
    axis.weight[0] = z * z * z / 6.0;
    axis.weight[3] = 1.0 - axis.weight[0] - axis.weight[1] - axis.weight[2];
  }
}

template <class T> double Sample(const std::uint8_t* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return static_cast<double>(value);
}

using SampleFn = double (*)(const std::uint8_t*) noexcept;

SampleFn SampleFor(EVyrPixelType type) noexcept {
  switch (type) {
  case VYR_PIXEL_U8: return &Sample<std::uint8_t>;
  case VYR_PIXEL_U16: return &Sample<std::uint16_t>;
  case VYR_PIXEL_F32: return &Sample<float>;
  case VYR_PIXEL_F64: return &Sample<double>;
  default: return nullptr;
  }
}

// The image as the reads see it.
struct SSource {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixelBytes;
  std::ptrdiff_t sampleBytes;
  int width;
  int height;
  int channels;
  SampleFn sample;
};

// Orders 0 and 1, channel by channel, from the pixels.
void ReadDirect(const SSource& src, const SAxis& ax, const SAxis& ay, const SVyrReadOptions& options,
                double* out) noexcept {
  auto tap = [&](long long x, long long y, int c) noexcept {
    if (x < 0 || y < 0) {
      return options.cval;
    }
    return src.sample(src.data + static_cast<std::ptrdiff_t>(y) * src.stride +
                      static_cast<std::ptrdiff_t>(x) * src.pixelBytes + c * src.sampleBytes);
  };
  for (int c = 0; c < src.channels; ++c) {
    if (options.order == 0) {
      out[c] = tap(ax.index[0], ay.index[0], c);
      continue;
    }
    const double fx = ax.weight[0];
    const double fy = ay.weight[0];
    const double p00 = tap(ax.index[0], ay.index[0], c);
    const double p10 = tap(ax.index[1], ay.index[0], c);
    const double p01 = tap(ax.index[0], ay.index[1], c);
    const double p11 = tap(ax.index[1], ay.index[1], c);
    // By differences, as the point services' bilinear reading: a flat
    // neighbourhood and a linear ramp are read exactly.
    const double top = p00 + fx * (p10 - p00);
    const double bottom = p01 + fx * (p11 - p01);
    out[c] = top + fy * (bottom - top);
  }
}

// Order 3, channel by channel, from the coefficients: the sum over the 4 x 4
// taps, row by row, of coefficient x row weight x column weight.
void ReadCubic(const double* data, int width, int height, int channels, const SAxis& ax, const SAxis& ay, double cval,
               double* out) noexcept {
  const auto plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (int c = 0; c < channels; ++c) {
    const double* p = data + static_cast<std::size_t>(c) * plane;
    double t = 0.0;
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        double coeff = cval;
        if (ax.index[i] >= 0 && ay.index[j] >= 0) {
          coeff = p[static_cast<std::size_t>(ay.index[j]) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(ax.index[i])];
        }
        t += coeff * ay.weight[j] * ax.weight[i];
      }
    }
    out[c] = t;
  }
}

// One line of the prefilter, in place: n values `step` apart. The initial
// values of the two recursions follow from the border mode's extension.
void FilterLine(double* c, std::ptrdiff_t n, std::ptrdiff_t step, EVyrBorderMode mode) noexcept {
  const double z = kPole;
  const double gain = (1.0 - z) * (1.0 - 1.0 / z);
  auto at = [&](std::ptrdiff_t i) noexcept -> double& { return c[i * step]; };
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    at(i) *= gain;
  }
  // The extension the spline continues: constant mode's padded image is
  // mirrored, the nearest mode's reflected.
  const EVyrBorderMode init = mode == VYR_BORDER_CONSTANT  ? VYR_BORDER_MIRROR
                              : mode == VYR_BORDER_NEAREST ? VYR_BORDER_REFLECT
                                                           : mode;
  if (init == VYR_BORDER_MIRROR) {
    double zi = z;
    const double zn1 = PowInt(z, n - 1);
    double c0 = at(0) + zn1 * at(n - 1);
    for (std::ptrdiff_t i = 1; i < n - 1; ++i) {
      c0 += zi * (at(i) + zn1 * at(n - 1 - i));
      zi *= z;
    }
    at(0) = c0 / (1.0 - zn1 * zn1);
  } else if (init == VYR_BORDER_REFLECT) {
    double zi = z;
    const double zn = PowInt(z, n);
    const double first = at(0);
    double c0 = at(0) + zn * at(n - 1);
    for (std::ptrdiff_t i = 1; i < n; ++i) {
      c0 += zi * (at(i) + zn * at(n - 1 - i));
      zi *= z;
    }
    at(0) = c0 * (z / (1.0 - zn * zn)) + first;
  } else { // wrap
    double zi = z;
    double c0 = at(0);
    for (std::ptrdiff_t i = 1; i < n; ++i) {
      c0 += zi * at(n - i);
      zi *= z;
    }
    at(0) = c0 / (1.0 - zi);
  }
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    at(i) += z * at(i - 1);
  }
  if (init == VYR_BORDER_MIRROR) {
    at(n - 1) = (z * at(n - 2) + at(n - 1)) * z / (z * z - 1.0);
  } else if (init == VYR_BORDER_REFLECT) {
    at(n - 1) *= z / (z - 1.0);
  } else {
    double zi = z;
    double last = at(n - 1);
    for (std::ptrdiff_t i = 0; i < n - 1; ++i) {
      last += zi * at(i);
      zi *= z;
    }
    at(n - 1) = last * (z / (zi - 1.0));
  }
  for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
    at(i) = z * (at(i + 1) - at(i));
  }
}

// Folds a padded index back into the image for the nearest mode's padding.
long long Clamp(long long v, long long len) noexcept { return v < 0 ? 0 : (v >= len ? len - 1 : v); }

} // namespace

CVyrSplineCoefficients::CVyrSplineCoefficients() noexcept = default;
CVyrSplineCoefficients::CVyrSplineCoefficients(CVyrSplineCoefficients&& other) noexcept = default;
CVyrSplineCoefficients& CVyrSplineCoefficients::operator=(CVyrSplineCoefficients&& other) noexcept = default;
CVyrSplineCoefficients::~CVyrSplineCoefficients() = default;

bool CVyrSplineCoefficients::IsFor(const CVyrImage& image, const SVyrReadOptions& options) const noexcept {
  if (m_pData == nullptr || m_nStamp != image.GetStamp() || m_eMode != options.mode) {
    return false;
  }
  // Only the constant mode's padding holds the fill value (NaN never matches).
  return m_eMode != VYR_BORDER_CONSTANT || m_dCval == options.cval;
}

std::size_t CVyrSplineCoefficients::GetByteSize() const noexcept {
  return m_pData == nullptr ? 0
                            : static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight) *
                                  static_cast<std::size_t>(m_nChannels) * sizeof(double);
}

void CVyrSplineCoefficients::Release() noexcept {
  m_pData.reset();
  m_nWidth = m_nHeight = m_nChannels = m_nPad = 0;
  m_nStamp = 0;
}

std::uint64_t CVyrImage::GetSplineByteSize(EVyrBorderMode mode) const noexcept {
  if (!VyrIsBorderMode(mode)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  if (IsEmpty()) {
    return 0;
  }
  const auto pad = static_cast<std::uint64_t>(2 * PadFor(mode));
  return (static_cast<std::uint64_t>(m_nWidth) + pad) * (static_cast<std::uint64_t>(m_nHeight) + pad) *
         static_cast<std::uint64_t>(m_nChannels) * sizeof(double);
}

CVyrImage::ERR_TYPE CVyrImage::GetSplineCoefficients(const SVyrReadOptions& options,
                                                     CVyrSplineCoefficients* out) const {
  if (out == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (!VyrIsBorderMode(options.mode)) {
    return ERR_BAD_MODE;
  }
  if (IsEmpty() || m_eType == VYR_PIXEL_NONE) {
    out->Release();
    return ERR_NONE;
  }
  const std::uint64_t bytes = GetSplineByteSize(options.mode);
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
    return ERR_SIZE_OVERFLOW;
  }
  const int pad = PadFor(options.mode);
  const int width = m_nWidth + 2 * pad;
  const int height = m_nHeight + 2 * pad;
  const auto w = static_cast<std::ptrdiff_t>(width);
  const auto h = static_cast<std::ptrdiff_t>(height);
  auto data = std::make_unique<double[]>(static_cast<std::size_t>(bytes / sizeof(double)));
  const SampleFn sample = SampleFor(m_eType);
  const auto sampleBytes = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType));
  const std::ptrdiff_t pixelBytes = sampleBytes * m_nChannels;
  for (int c = 0; c < m_nChannels; ++c) {
    double* plane = data.get() + static_cast<std::ptrdiff_t>(c) * w * h;
    for (std::ptrdiff_t y = 0; y < h; ++y) {
      for (std::ptrdiff_t x = 0; x < w; ++x) {
        const long long sx = x - pad;
        const long long sy = y - pad;
        double v;
        if (sx >= 0 && sy >= 0 && sx < m_nWidth && sy < m_nHeight) {
          v = sample(m_pData + sy * m_nStride + sx * pixelBytes + c * sampleBytes);
        } else if (options.mode == VYR_BORDER_CONSTANT) {
          v = options.cval;
        } else {
          v = sample(m_pData + Clamp(sy, m_nHeight) * m_nStride + Clamp(sx, m_nWidth) * pixelBytes + c * sampleBytes);
        }
        plane[y * w + x] = v;
      }
    }
    // Along the columns first, then along the rows.
    if (h > 1) {
      for (std::ptrdiff_t x = 0; x < w; ++x) {
        FilterLine(plane + x, h, w, options.mode);
      }
    }
    if (w > 1) {
      for (std::ptrdiff_t y = 0; y < h; ++y) {
        FilterLine(plane + y * w, w, 1, options.mode);
      }
    }
  }
  out->m_pData = std::move(data);
  out->m_nWidth = width;
  out->m_nHeight = height;
  out->m_nChannels = m_nChannels;
  out->m_nPad = pad;
  out->m_eMode = options.mode;
  out->m_dCval = options.cval;
  out->m_nStamp = m_nStamp;
  return ERR_NONE;
}

CVyrImage::ERR_TYPE CVyrImage::GetValueSet(const TVyrPhsPointList& points, const SVyrReadOptions& options,
                                           double* values, std::size_t valueCount, std::uint8_t* inside,
                                           std::size_t insideCount, const CVyrSplineCoefficients* coefficients) const {
  if (options.order != 0 && options.order != 1 && options.order != 3) {
    return ERR_BAD_ORDER;
  }
  if (!VyrIsBorderMode(options.mode)) {
    return ERR_BAD_MODE;
  }
  const unsigned int count = points.GetSize();
  const std::uint64_t needed = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(m_nChannels);
  if (static_cast<std::uint64_t>(valueCount) < needed || (inside != nullptr && insideCount < count)) {
    return ERR_BUFFER_TOO_SMALL;
  }
  if (count == 0) {
    return ERR_NONE;
  }
  if (values == nullptr) {
    return ERR_NULL_POINTER;
  }
  const bool empty = IsEmpty() || m_eType == VYR_PIXEL_NONE;
  CVyrSplineCoefficients local;
  const CVyrSplineCoefficients* spline = coefficients;
  if (options.order == 3 && !empty) {
    if (spline == nullptr) {
      if (const ERR err = GetSplineCoefficients(options, &local); err != ERR_NONE) {
        return err;
      }
      spline = &local;
    } else if (!spline->IsFor(*this, options)) {
      return ERR_STALE_COEFFICIENTS;
    }
  }
  const SSource src{m_pData,
                    m_nStride,
                    static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType)) * m_nChannels,
                    static_cast<std::ptrdiff_t>(VyrPixelTypeSize(m_eType)),
                    m_nWidth,
                    m_nHeight,
                    m_nChannels,
                    SampleFor(m_eType)};
  const TVyrPhsPoint* p = points.GetStorage();
  for (unsigned int i = 0; i < count; ++i) {
    double* out = values + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_nChannels);
    const double x = p[i].x;
    const double y = p[i].y;
    const double rx = std::floor(x + 0.5);
    const double ry = std::floor(y + 0.5);
    if (inside != nullptr) {
      inside[i] = rx >= 0.0 && rx < static_cast<double>(m_nWidth) && ry >= 0.0 && ry < static_cast<double>(m_nHeight);
    }
    if (empty || !std::isfinite(x) || !std::isfinite(y)) {
      std::fill(out, out + m_nChannels, options.cval);
      continue;
    }
    SAxis ax;
    SAxis ay;
    if (options.order == 3) {
      SetUpAxis(x, spline->m_nWidth, spline->m_nPad, 3, options.mode, ax);
      SetUpAxis(y, spline->m_nHeight, spline->m_nPad, 3, options.mode, ay);
      ReadCubic(spline->m_pData.get(), spline->m_nWidth, spline->m_nHeight, m_nChannels, ax, ay, options.cval, out);
    } else {
      SetUpAxis(x, m_nWidth, 0, options.order, options.mode, ax);
      SetUpAxis(y, m_nHeight, 0, options.order, options.mode, ay);
      ReadDirect(src, ax, ay, options, out);
    }
  }
  return ERR_NONE;
}
