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

#include "VyrImageBlock.h"
#include "VyrImageSamples.h"
#include "VyrImageSpan.h"

#include <algorithm>
#include <bit>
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

// The cubic weights of the taps around a point at fraction x past the second.
inline void CubicWeights(double x, double* w) noexcept {
  const double y = x;
  const double z = 1.0 - x;
  w[1] = (y * y * (y - 2.0) * 3.0 + 4.0) / 6.0;
  w[2] = (z * z * (z - 2.0) * 3.0 + 4.0) / 6.0;
  w[0] = z * z * z / 6.0;
  w[3] = 1.0 - w[0] - w[1] - w[2];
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
  const double base = order == 0 ? vyr::image::NearestPixel(cc) : std::floor(cc);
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
    CubicWeights(x, axis.weight);
  }
}

// The image as the reads see it.
struct SSource {
  const std::uint8_t* data;
  std::ptrdiff_t stride;
  std::ptrdiff_t pixel;
  int width;
  int height;
  int channels;
};

template <class T> double At(const SSource& src, long long x, long long y, int c) noexcept {
  T value;
  std::memcpy(&value,
              src.data + static_cast<std::ptrdiff_t>(y) * src.stride + static_cast<std::ptrdiff_t>(x) * src.pixel +
                  c * static_cast<std::ptrdiff_t>(sizeof(T)),
              sizeof(T));
  return static_cast<double>(value);
}

// Orders 0 and 1 at one point whose taps are set up, channel by channel.
template <class T>
void ReadTaps(const SSource& src, const SAxis& ax, const SAxis& ay, const SVyrReadOptions& options,
              double* out) noexcept {
  auto tap = [&](long long x, long long y, int c) noexcept {
    return x < 0 || y < 0 ? options.cval : At<T>(src, x, y, c);
  };
  for (int c = 0; c < src.channels; ++c) {
    if (options.order == 0) {
      out[c] = tap(ax.index[0], ay.index[0], c);
    } else {
      // As the point services' bilinear reading; the fill value may be infinite.
      out[c] = vyr::image::Bilinear(tap(ax.index[0], ay.index[0], c), tap(ax.index[1], ay.index[0], c),
                                    tap(ax.index[0], ay.index[1], c), tap(ax.index[1], ay.index[1], c), ax.weight[0],
                                    ay.weight[0]);
    }
  }
}

// Orders 0 and 1 at the points that the point services' reading would not
// give as this one does: those with a tap outside the image, or which a
// border mode folds (order 1: outside 0 <= x < width - 1; order 0: outside
// 0 <= x <= width - 1; the same for y), and those with a NaN coordinate.
template <class T>
void ReadBorderPoints(const SSource& src, const TVyrPhsPoint* p, unsigned int count, const SVyrReadOptions& options,
                      double* values) noexcept {
  const int ch = src.channels;
  const double endX = static_cast<double>(src.width - 1);
  const double endY = static_cast<double>(src.height - 1);
  const bool linear = options.order == 1;
  for (unsigned int i = 0; i < count; ++i) {
    const double x = p[i].x;
    const double y = p[i].y;
    const bool interior =
        linear ? (x >= 0.0 && x < endX && y >= 0.0 && y < endY) : (x >= 0.0 && x <= endX && y >= 0.0 && y <= endY);
    if (interior) {
      continue;
    }
    double* out = values + static_cast<std::size_t>(i) * static_cast<std::size_t>(ch);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      std::fill(out, out + ch, options.cval);
      continue;
    }
    SAxis ax{};
    SAxis ay{};
    SetUpAxis(x, src.width, 0, options.order, options.mode, ax);
    SetUpAxis(y, src.height, 0, options.order, options.mode, ay);
    ReadTaps<T>(src, ax, ay, options, out);
  }
}

// The cubic value of one channel: the 4 x 4 taps, each row's weighted sum
// weighted by the row (a tap outside the constant mode's padding reads the
// fill value). kInterior: every tap lies in the coefficients, in a row.
template <bool kInterior>
double Cubic(const double* coefficients, std::size_t width, const SAxis& ax, const SAxis& ay, double cval) noexcept {
  double t = 0.0;
  for (int j = 0; j < 4; ++j) {
    double row = 0.0;
    if constexpr (kInterior) {
      const double* r =
          coefficients + static_cast<std::size_t>(ay.index[j]) * width + static_cast<std::size_t>(ax.index[0]);
      row = r[0] * ax.weight[0] + r[1] * ax.weight[1] + r[2] * ax.weight[2] + r[3] * ax.weight[3];
    } else {
      for (int k = 0; k < 4; ++k) {
        const double coeff =
            ax.index[k] < 0 || ay.index[j] < 0
                ? cval
                : coefficients[static_cast<std::size_t>(ay.index[j]) * width + static_cast<std::size_t>(ax.index[k])];
        row += coeff * ax.weight[k];
      }
    }
    t += row * ay.weight[j];
  }
  return t;
}

// Order 3 at every point, channel by channel, from the coefficients.
void ReadCubic(const double* data, int width, int height, int pad, int channels, const TVyrPhsPoint* p,
               unsigned int count, const SVyrReadOptions& options, double* values) noexcept {
  const auto plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const auto w = static_cast<std::size_t>(width);
  const double lastX = static_cast<double>(width - 3);
  const double lastY = static_cast<double>(height - 3);
  for (unsigned int i = 0; i < count; ++i) {
    double* out = values + static_cast<std::size_t>(i) * static_cast<std::size_t>(channels);
    const double x = p[i].x + pad;
    const double y = p[i].y + pad;
    const double bx = std::floor(x);
    const double by = std::floor(y);
    SAxis ax{};
    SAxis ay{};
    if (bx >= 1.0 && bx <= lastX && by >= 1.0 && by <= lastY) {
      for (int k = 0; k < 4; ++k) {
        ax.index[k] = static_cast<long long>(bx) - 1 + k;
        ay.index[k] = static_cast<long long>(by) - 1 + k;
      }
      CubicWeights(x - bx, ax.weight);
      CubicWeights(y - by, ay.weight);
      for (int c = 0; c < channels; ++c) {
        out[c] = Cubic<true>(data + static_cast<std::size_t>(c) * plane, w, ax, ay, options.cval);
      }
      continue;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
      std::fill(out, out + channels, options.cval);
      continue;
    }
    SetUpAxis(p[i].x, width, pad, 3, options.mode, ax);
    SetUpAxis(p[i].y, height, pad, 3, options.mode, ay);
    for (int c = 0; c < channels; ++c) {
      out[c] = Cubic<false>(data + static_cast<std::size_t>(c) * plane, w, ax, ay, options.cval);
    }
  }
}

// The prefilter, in place, on `lanes` lines side by side: element i of lane
// l at c[i * step + l], n elements a line. The columns of a plane are its
// lanes (step = the row length), so that every pass runs along the rows of
// memory; a row is one lane. Each lane gets exactly the operations of a
// single line, in the same order. The initial values of the two recursions
// follow from the border mode's extension; their sums stop where the powers
// of the pole reach zero, beyond which every term adds nothing.
void FilterLines(double* c, std::ptrdiff_t n, std::ptrdiff_t step, std::ptrdiff_t lanes, EVyrBorderMode mode,
                 std::vector<double>& scratch) {
  const double z = kPole;
  const double gain = (1.0 - z) * (1.0 - 1.0 / z);
  auto row = [&](std::ptrdiff_t i) noexcept { return c + i * step; };
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] *= gain;
    }
  }
  // The extension the spline continues: the constant mode's padded image is
  // mirrored, the nearest mode's reflected.
  const EVyrBorderMode init = mode == VYR_BORDER_CONSTANT  ? VYR_BORDER_MIRROR
                              : mode == VYR_BORDER_NEAREST ? VYR_BORDER_REFLECT
                                                           : mode;
  scratch.assign(static_cast<std::size_t>(lanes), 0.0);
  double* acc = scratch.data();
  double* first = row(0);
  const double* last = row(n - 1);
  if (init == VYR_BORDER_MIRROR) {
    const double zn1 = PowInt(z, n - 1);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l] + zn1 * last[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n - 1 && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      const double* b = row(n - 1 - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * (a[l] + zn1 * b[l]);
      }
    }
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] / (1.0 - zn1 * zn1);
    }
  } else if (init == VYR_BORDER_REFLECT) {
    const double zn = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l] + zn * last[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      const double* b = row(n - 1 - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * (a[l] + zn * b[l]);
      }
    }
    const double factor = z / (1.0 - zn * zn);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] * factor + first[l];
    }
  } else { // wrap
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = first[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 1; i < n && zi != 0.0; ++i, zi *= z) {
      const double* a = row(n - i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * a[l];
      }
    }
    const double zN = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      first[l] = acc[l] / (1.0 - zN);
    }
  }
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    const double* before = row(i - 1);
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] += z * before[l];
    }
  }
  double* end = row(n - 1);
  if (init == VYR_BORDER_MIRROR) {
    const double* before = row(n - 2);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] = (z * before[l] + end[l]) * z / (z * z - 1.0);
    }
  } else if (init == VYR_BORDER_REFLECT) {
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] *= z / (z - 1.0);
    }
  } else {
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      acc[l] = end[l];
    }
    double zi = z;
    for (std::ptrdiff_t i = 0; i < n - 1 && zi != 0.0; ++i, zi *= z) {
      const double* a = row(i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l) {
        acc[l] += zi * a[l];
      }
    }
    const double zN = PowInt(z, n);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      end[l] = acc[l] * (z / (zN - 1.0));
    }
  }
  for (std::ptrdiff_t i = n - 2; i >= 0; --i) {
    const double* after = row(i + 1);
    double* r = row(i);
    for (std::ptrdiff_t l = 0; l < lanes; ++l) {
      r[l] = z * (after[l] - r[l]);
    }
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
  // Only the constant mode's padding holds the fill value; compared bit for
  // bit, so that a NaN fill value finds its own coefficients.
  return m_eMode != VYR_BORDER_CONSTANT ||
         std::bit_cast<std::uint64_t>(m_dCval) == std::bit_cast<std::uint64_t>(options.cval);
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
  // Below 2^32 each; a product beyond 64 bits saturates rather than wraps.
  const std::uint64_t width = static_cast<std::uint64_t>(m_nWidth) + pad;
  const std::uint64_t height = static_cast<std::uint64_t>(m_nHeight) + pad;
  const std::uint64_t plane = static_cast<std::uint64_t>(m_nChannels) * sizeof(double);
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  if (width * height > limit / plane) {
    return limit;
  }
  return width * height * plane;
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
  const int pad = PadFor(options.mode);
  // The padded sides are ints too.
  if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) ||
      m_nWidth > std::numeric_limits<int>::max() - 2 * pad || m_nHeight > std::numeric_limits<int>::max() - 2 * pad) {
    return ERR_SIZE_OVERFLOW;
  }
  const int width = m_nWidth + 2 * pad;
  const int height = m_nHeight + 2 * pad;
  const auto w = static_cast<std::ptrdiff_t>(width);
  const auto h = static_cast<std::ptrdiff_t>(height);
  auto data = std::make_unique<double[]>(static_cast<std::size_t>(bytes / sizeof(double)));
  double (*sample)(const SSource&, long long, long long, int) noexcept = nullptr;
  switch (m_eType) {
  case VYR_PIXEL_U8: sample = &At<std::uint8_t>; break;
  case VYR_PIXEL_U16: sample = &At<std::uint16_t>; break;
  case VYR_PIXEL_F32: sample = &At<float>; break;
  default: sample = &At<double>; break;
  }
  const SSource src{m_pData, m_nStride, m_nPixelStride, m_nWidth, m_nHeight, m_nChannels};
  std::vector<double> scratch;
  for (int c = 0; c < m_nChannels; ++c) {
    double* plane = data.get() + static_cast<std::ptrdiff_t>(c) * w * h;
    for (std::ptrdiff_t y = 0; y < h; ++y) {
      for (std::ptrdiff_t x = 0; x < w; ++x) {
        const long long sx = x - pad;
        const long long sy = y - pad;
        double v;
        if (sx >= 0 && sy >= 0 && sx < m_nWidth && sy < m_nHeight) {
          v = sample(src, sx, sy, c);
        } else if (options.mode == VYR_BORDER_CONSTANT) {
          v = options.cval;
        } else {
          v = sample(src, Clamp(sx, m_nWidth), Clamp(sy, m_nHeight), c);
        }
        plane[y * w + x] = v;
      }
    }
    // Along the columns first (all of them at once), then along the rows.
    if (h > 1) {
      FilterLines(plane, h, w, w, options.mode, scratch);
    }
    if (w > 1) {
      for (std::ptrdiff_t y = 0; y < h; ++y) {
        FilterLines(plane + y * w, w, 1, 1, options.mode, scratch);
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
  // Every argument is checked before anything is written.
  const bool empty = IsEmpty() || m_eType == VYR_PIXEL_NONE;
  if (needed > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(double) ||
      (!empty && options.order != 3 && count > static_cast<unsigned int>(std::numeric_limits<int>::max()))) {
    return ERR_SIZE_OVERFLOW;
  }
  if (reinterpret_cast<std::uintptr_t>(values) % sizeof(double) != 0) {
    return ERR_BAD_ALIGNMENT;
  }
  // Outputs over the pixels would change the image while it is read (and
  // behind its stamp); outputs over each other would spoil one another.
  const vyr::image::SSpan pixels = vyr::image::SpanOf(*this);
  const vyr::image::SSpan valueBytes = vyr::image::SpanOf(values, static_cast<std::size_t>(needed) * sizeof(double));
  const vyr::image::SSpan insideBytes = vyr::image::SpanOf(inside, inside != nullptr ? count : 0u);
  if (vyr::image::Overlap(valueBytes, pixels) || vyr::image::Overlap(insideBytes, pixels) ||
      vyr::image::Overlap(insideBytes, valueBytes)) {
    return ERR_OVERLAPPING_DESTINATION;
  }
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
  const TVyrPhsPoint* p = points.GetStorage();
  if (inside != nullptr) {
    const auto width = static_cast<double>(m_nWidth);
    const auto height = static_cast<double>(m_nHeight);
    // The nearest pixel (NearestPixel) lies in 0..width-1 exactly when
    // -0.5 <= x < width - 0.5 (and NaN fails both).
    const double maxX = width - 0.5;
    const double maxY = height - 0.5;
    for (unsigned int i = 0; i < count; ++i) {
      inside[i] = p[i].x >= -0.5 && p[i].x < maxX && p[i].y >= -0.5 && p[i].y < maxY;
    }
  }
  if (empty) {
    std::fill(values, values + needed, options.cval);
    return ERR_NONE;
  }
  if (options.order == 3) {
    ReadCubic(spline->m_pData.get(), spline->m_nWidth, spline->m_nHeight, spline->m_nPad, m_nChannels, p, count,
              options, values);
    return ERR_NONE;
  }
  // Every point through the point services' fast reading, written straight
  // into `values`: where every tap lies in the image it is this reading, bit
  // for bit. The points near and beyond the border are then read again. The
  // checks above leave this nothing to refuse.
  CVyrImage direct;
  const std::uint64_t rowBytes = needed * sizeof(double);
  if (count > static_cast<unsigned int>(std::numeric_limits<int>::max()) ||
      rowBytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) ||
      direct.Attach(values, static_cast<int>(count), 1, static_cast<std::ptrdiff_t>(rowBytes), VYR_PIXEL_F64,
                    m_nChannels) != ERR_NONE ||
      GetPixelSet(points, &direct, options.order == 1) != ERR_NONE || direct.GetData() != values) {
    return ERR_SIZE_OVERFLOW;
  }
  const SSource src{m_pData, m_nStride, m_nPixelStride, m_nWidth, m_nHeight, m_nChannels};
  switch (m_eType) {
  case VYR_PIXEL_U8: ReadBorderPoints<std::uint8_t>(src, p, count, options, values); break;
  case VYR_PIXEL_U16: ReadBorderPoints<std::uint16_t>(src, p, count, options, values); break;
  case VYR_PIXEL_F32: ReadBorderPoints<float>(src, p, count, options, values); break;
  default: ReadBorderPoints<double>(src, p, count, options, values); break;
  }
  return ERR_NONE;
}
