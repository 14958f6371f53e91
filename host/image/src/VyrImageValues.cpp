// Reading an image at points with a choice of interpolation order and border
// mode (GetValueSet). The cubic B-spline coefficients it reads for order 3
// are made in VyrImageSpline.cpp.
//
// The rules are those of the usual spline interpolation of images: a
// coordinate beyond the border is first folded back into the image by the
// border mode (reflect, mirror and wrap are periodic), the order + 1 taps
// around it are found, and taps that still fall outside are folded once more
// (constant mode instead reads the fill value there). Cubic reading works on
// coefficients prefiltered so that the spline passes through every pixel,
// padded for the nearest and constant modes (VyrImageSpline.cpp). The rules
// of one axis are in VyrImageAxis.h, shared with the volume's reading.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include "VyrImageAxis.h"
#include "VyrImageBlock.h"
#include "VyrImageKernels.h"
#include "VyrImageSamples.h"
#include "VyrImageSpan.h"
#include "VyrImageValueSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

using ERR = CVyrImage::ERR_TYPE;
using vyr::image::At;
using vyr::image::CubicWeights;
using vyr::image::SAxis;
using vyr::image::SetUpAxis;
using vyr::image::SSource;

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

// Order 3 at one point, channel by channel, from the coefficients.
inline void ReadCubicPoint(const double* data, int width, int height, int pad, int channels, const TVyrPhsPoint& p,
                           const SVyrReadOptions& options, double* out) noexcept {
  const auto plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const auto w = static_cast<std::size_t>(width);
  const double lastX = static_cast<double>(width - 3);
  const double lastY = static_cast<double>(height - 3);
  const double x = p.x + pad;
  const double y = p.y + pad;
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
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) {
    std::fill(out, out + channels, options.cval);
    return;
  }
  SetUpAxis(p.x, width, pad, 3, options.mode, ax);
  SetUpAxis(p.y, height, pad, 3, options.mode, ay);
  for (int c = 0; c < channels; ++c) {
    out[c] = Cubic<false>(data + static_cast<std::size_t>(c) * plane, w, ax, ay, options.cval);
  }
}

// Order 3 at every point: four at a time by the kernel where it has one
// (interior points), the others one by one.
void ReadCubic(const double* data, int width, int height, int pad, int channels, const TVyrPhsPoint* p,
               unsigned int count, const SVyrReadOptions& options, double* values) noexcept {
  const auto ch = static_cast<std::size_t>(channels);
  const vyr::image::CubicKernel kernel = vyr::image::Kernels().cubicInterior;
  if (kernel == nullptr) {
    for (unsigned int i = 0; i < count; ++i) {
      ReadCubicPoint(data, width, height, pad, channels, p[i], options, values + i * ch);
    }
    return;
  }
  const vyr::image::SCubicPlanes planes{data,
                                        static_cast<std::size_t>(width),
                                        static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                        channels,
                                        static_cast<double>(pad),
                                        static_cast<double>(width - 3),
                                        static_cast<double>(height - 3)};
  constexpr unsigned int kRun = 256;
  unsigned int rest[kRun / 4 + 1];
  for (unsigned int first = 0; first < count; first += kRun) {
    const unsigned int n = std::min(kRun, count - first);
    double* out = values + first * ch;
    const unsigned int left = kernel(planes, p + first, n, out, rest);
    for (unsigned int k = 0; k < left; ++k) {
      const unsigned int end = std::min(rest[k] + 4, n);
      for (unsigned int i = rest[k]; i < end; ++i) {
        ReadCubicPoint(data, width, height, pad, channels, p[first + i], options, out + i * ch);
      }
    }
  }
}

// Whether each point is inside (where `inside` is not null), and whether
// each run of kValueRun points has one that needs its border reading
// (outside 0 <= x < interiorX, 0 <= y < interiorY, or NaN).
void ScanPoints(const TVyrPhsPoint* p, unsigned int count, const vyr::image::SValueBounds& bounds, std::uint8_t* inside,
                std::uint8_t* border) noexcept {
  if (const vyr::image::ValueScanKernel kernel = vyr::image::Kernels().valueScan; kernel != nullptr) {
    kernel(p, count, bounds, inside, border);
    return;
  }
  for (unsigned int first = 0, run = 0; first < count; first += vyr::image::kValueRun, ++run) {
    const unsigned int end = std::min(first + vyr::image::kValueRun, count);
    bool outside = false;
    for (unsigned int i = first; i < end; ++i) {
      const double x = p[i].x;
      const double y = p[i].y;
      if (inside != nullptr) {
        inside[i] = (x >= -0.5) & (x < bounds.insideX) & (y >= -0.5) & (y < bounds.insideY);
      }
      outside = outside || !(x >= 0.0 && x < bounds.interiorX && y >= 0.0 && y < bounds.interiorY);
    }
    border[run] = outside ? 1 : 0;
  }
}

} // namespace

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
  // The nearest pixel (NearestPixel) lies in 0..width-1 exactly when
  // -0.5 <= x < width - 0.5 (and NaN fails both). The points that the point
  // services' reading would not give as this one does: those with a tap
  // outside the image, or which a border mode folds (order 1: outside
  // 0 <= x < width - 1; order 0: outside 0 <= x <= width - 1; the same for y).
  const auto width = static_cast<double>(m_nWidth);
  const auto height = static_cast<double>(m_nHeight);
  const double inf = std::numeric_limits<double>::infinity();
  const vyr::image::SValueBounds bounds{width - 0.5, height - 0.5,
                                        options.order == 1 ? width - 1.0 : std::nextafter(width - 1.0, inf),
                                        options.order == 1 ? height - 1.0 : std::nextafter(height - 1.0, inf)};
  // Scans the points a part at a time: marks them inside, and where `read`,
  // reads the runs with a border point again (after the fast reading).
  constexpr unsigned int kPart = 64 * vyr::image::kValueRun;
  const auto scan = [&](bool read) noexcept {
    const auto ch = static_cast<std::size_t>(m_nChannels);
    const SSource src{m_pData, m_nStride, m_nPixelStride, m_nWidth, m_nHeight, m_nChannels};
    for (unsigned int part = 0; part < count; part += kPart) {
      const unsigned int partCount = std::min(kPart, count - part);
      std::uint8_t border[kPart / vyr::image::kValueRun];
      ScanPoints(p + part, partCount, bounds, inside != nullptr ? inside + part : nullptr, border);
      for (unsigned int first = 0, run = 0; read && first < partCount; first += vyr::image::kValueRun, ++run) {
        if (border[run] == 0) {
          continue;
        }
        const unsigned int n = std::min(vyr::image::kValueRun, partCount - first);
        const TVyrPhsPoint* q = p + part + first;
        double* out = values + (part + first) * ch;
        switch (m_eType) {
        case VYR_PIXEL_U8: ReadBorderPoints<std::uint8_t>(src, q, n, options, out); break;
        case VYR_PIXEL_U16: ReadBorderPoints<std::uint16_t>(src, q, n, options, out); break;
        case VYR_PIXEL_F32: ReadBorderPoints<float>(src, q, n, options, out); break;
        default: ReadBorderPoints<double>(src, q, n, options, out); break;
        }
      }
    }
  };
  if (empty || options.order == 3) {
    if (inside != nullptr) {
      scan(false);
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
  // The points near and beyond the border, a run at a time.
  scan(true);
  return ERR_NONE;
}
