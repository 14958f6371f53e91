// The cubic B-spline coefficients that GetValueSet reads for order 3
// (GetSplineCoefficients), and their container.
//
// The coefficients are prefiltered so that the spline passes through every
// pixel; for the nearest and constant modes the image is first padded by
// kSplinePad pixels of the border or fill value, so that the spline sees the
// extension rather than a mirror of it.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include "VyrImageSpan.h"
#include "VyrImageValueSource.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using ERR = CVyrImage::ERR_TYPE;
using vyr::image::At;
using vyr::image::SSource;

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
