// The cubic B-spline coefficients that GetValueSet reads for order 3
// (GetSplineCoefficients), and their container.
//
// The coefficients are prefiltered so that the spline passes through every
// pixel; for the nearest and constant modes the image is first padded by
// kSplinePad pixels of the border or fill value, so that the spline sees the
// extension rather than a mirror of it. The prefilter of the lines and the
// padding are the rules of one axis (VyrImageAxis.h), which volumes share.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include "VyrImageAxis.h"
#include "VyrImageSpan.h"
#include "VyrImageValueSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using ERR = CVyrImage::ERR_TYPE;
using vyr::image::At;
using vyr::image::ClampIndex;
using vyr::image::FilterLines;
using vyr::image::SplinePad;
using vyr::image::SSource;

} // namespace

CVyrSplineCoefficients::CVyrSplineCoefficients() noexcept = default;
CVyrSplineCoefficients::CVyrSplineCoefficients(CVyrSplineCoefficients&& other) noexcept = default;
CVyrSplineCoefficients& CVyrSplineCoefficients::operator=(CVyrSplineCoefficients&& other) noexcept = default;
CVyrSplineCoefficients::~CVyrSplineCoefficients() = default;

bool CVyrSplineCoefficients::IsFor(const CVyrImage& image, const SVyrReadOptions& options) const noexcept {
  if (m_pData == nullptr || m_nStamp != image.GetStamp() || m_eMode != options.mode) {
    return false;
  }
  return vyr::image::SplineFillServes(m_eMode, m_dCval, options.cval);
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
  const auto pad = static_cast<std::uint64_t>(2 * SplinePad(mode));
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
  const int pad = SplinePad(options.mode);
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
          v = sample(src, ClampIndex(sx, m_nWidth), ClampIndex(sy, m_nHeight), c);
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
