// The volume view, its reading at points (orders 0, 1 and 3) and its cubic
// B-spline coefficients.
#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeSpline.h>

#include <vyr/VyrImage.h>

#include "VyrImageAxis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Each axis is read by the image's rules of one axis (VyrImageAxis.h), so
// that a read at a whole plane index gives what the plane itself gives.
using vyr::image::ClampIndex;
using vyr::image::CubicWeights;
using vyr::image::SAxis;
using vyr::image::SetUpAxis;
using vyr::image::SplinePad;
using Plane = CVyrVolume::SPlane;

// Counts up from 1 across the whole process, so 0, which a released spline carries, is never
// handed to an attached volume. Relaxed order is enough because only the uniqueness of the number
// matters.
std::uint64_t NewStamp() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Both attach calls admit a type through this test. The switches on the type read whatever is not
// u8, u16 or f32 as double, so a type added here needs its own case in each of them.
bool IsVolumeType(EVyrPixelType type) noexcept {
  return type == VYR_PIXEL_U8 || type == VYR_PIXEL_U16 || type == VYR_PIXEL_F32 || type == VYR_PIXEL_F64;
}

// Does no range check, so the caller must pass indices inside the volume. The copy through memcpy
// allows a sample at an unaligned address, since attaching checks the strides but not the
// alignment of the base pointer.
template <class T> double Sample(const Plane* planes, long long z, long long y, long long x) noexcept {
  const Plane& p = planes[z];
  T value;
  std::memcpy(&value, p.data + static_cast<std::ptrdiff_t>(y) * p.row + static_cast<std::ptrdiff_t>(x) * p.pixel,
              sizeof(T));
  return static_cast<double>(value);
}

// The volume as the reads see it.
struct SGrid {
  const Plane* planes;
  long long depth;
  long long height;
  long long width;
};

// Gives a exactly at f = 0 for finite values. The difference can overflow: 1e308 and -1e308 at f =
// 0.5 give minus infinity here, which the callers catch and send to LinearNotFinite, where the
// weighted sum gives 0.
inline double Lerp(double a, double b, double f) noexcept { return a + f * (b - a); }

// The value of a linear read that came out infinite or NaN: NaN where a tap
// of positive weight is NaN, else the IEEE weighted sum of the taps of
// positive weight (infinite, or NaN for infinities of both signs), since
// differences of infinities and zero weights times them would give NaN.
double LinearNotFinite(const double* taps, double fx, double fy, double fz) noexcept {
  const double wx[2] = {1.0 - fx, fx};
  const double wy[2] = {1.0 - fy, fy};
  const double wz[2] = {1.0 - fz, fz};
  double sum = 0.0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        const double w = wz[k] * wy[j] * wx[i];
        // With taps 5 and infinity at fx = 0, the lerp computes 5 + 0 * infinity, which is NaN.
        // Leaving out the tap of zero weight gives 5 instead.
        if (w > 0.0) {
          // The taps lie with x fastest, then y, then z: k = 1, j = 0, i = 1 is tap 5. ReadLow
          // fills its array by the same formula, so the two must change together.
          sum += w * taps[(k * 2 + j) * 2 + i];
        }
      }
    }
  }
  return sum;
}

// Orders 0 and 1 at one finite point.
template <class T> double ReadLow(const SGrid& g, const SVyrVolumePoint& p, const SVyrReadOptions& o) noexcept {
  // The upper bounds are strict because the second tap is at floor + 1. On a width of 5, x = 3.9
  // reads samples 3 and 4, while x = 4.0 goes to the general path. An axis of one sample can't
  // pass this test, so such volumes also take the general path.
  if (o.order == 1 && p.x >= 0.0 && p.y >= 0.0 && p.z >= 0.0 && p.x < static_cast<double>(g.width - 1) &&
      p.y < static_cast<double>(g.height - 1) && p.z < static_cast<double>(g.depth - 1)) {
    // Every tap inside: no folding.
    const double bx = std::floor(p.x);
    const double by = std::floor(p.y);
    const double bz = std::floor(p.z);
    const auto ix = static_cast<long long>(bx);
    const auto iy = static_cast<long long>(by);
    const auto iz = static_cast<long long>(bz);
    const double fx = p.x - bx;
    const double fy = p.y - by;
    const double fz = p.z - bz;
    double taps[8];
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          taps[(k * 2 + j) * 2 + i] = Sample<T>(g.planes, iz + k, iy + j, ix + i);
        }
      }
    }
    // Reduced along x, then y, then z, in the same order as the general path below, because
    // another order could round differently.
    const double v = Lerp(Lerp(Lerp(taps[0], taps[1], fx), Lerp(taps[2], taps[3], fx), fy),
                          Lerp(Lerp(taps[4], taps[5], fx), Lerp(taps[6], taps[7], fx), fy), fz);
    return std::isfinite(v) ? v : LinearNotFinite(taps, fx, fy, fz);
  }
  SAxis ax{};
  SAxis ay{};
  SAxis az{};
  // The pad is 0 on the three axes because these orders read the samples themselves, not the
  // padded coefficients.
  SetUpAxis(p.x, g.width, 0, o.order, o.mode, ax);
  SetUpAxis(p.y, g.height, 0, o.order, o.mode, ay);
  SetUpAxis(p.z, g.depth, 0, o.order, o.mode, az);
  auto tap = [&](long long z, long long y, long long x) noexcept {
    // A negative index on any one axis is enough to make the tap read the fill value, and it must
    // be caught before Sample, which would use it as an offset.
    return x < 0 || y < 0 || z < 0 ? o.cval : Sample<T>(g.planes, z, y, x);
  };
  if (o.order == 0) {
    // Order 0 takes the first index of each axis and does no arithmetic on the sample, so an
    // infinity or a NaN comes back unchanged.
    return tap(az.index[0], ay.index[0], ax.index[0]);
  }
  double taps[8];
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        taps[(k * 2 + j) * 2 + i] = tap(az.index[k], ay.index[j], ax.index[i]);
      }
    }
  }
  // For order 1 the first weight is the fraction towards the second tap, not the weight of the
  // first tap. It goes straight into Lerp as f.
  const double fx = ax.weight[0];
  const double fy = ay.weight[0];
  const double fz = az.weight[0];
  const double v = Lerp(Lerp(Lerp(taps[0], taps[1], fx), Lerp(taps[2], taps[3], fx), fy),
                        Lerp(Lerp(taps[4], taps[5], fx), Lerp(taps[6], taps[7], fx), fy), fz);
  return std::isfinite(v) ? v : LinearNotFinite(taps, fx, fy, fz);
}

// Order 3 at one finite point from the padded coefficients: each row's
// weighted sum along x, weighted along y, then along z.
double ReadCubic(const CVyrVolumeSpline& s, const SVyrVolumePoint& p, const SVyrReadOptions& o) noexcept {
  // The sides from the spline already include the pad, so the point is moved into the padded grid
  // first: with a pad of 12, x = 3.25 becomes 15.25.
  const int pad = s.GetPad();
  const long long width = s.GetWidth();
  const long long height = s.GetHeight();
  const long long depth = s.GetDepth();
  const double* c = s.GetData();
  const double x = p.x + pad;
  const double y = p.y + pad;
  const double z = p.z + pad;
  const double bx = std::floor(x);
  const double by = std::floor(y);
  const double bz = std::floor(z);
  SAxis ax{};
  SAxis ay{};
  SAxis az{};
  // The four taps run from floor - 1 to floor + 2. On a padded width of 10, a floor of 7 reads 6
  // to 9, the last that fit. The comparison is made on doubles, before the casts, because
  // converting a huge coordinate to an integer would be undefined.
  if (bx >= 1.0 && bx <= static_cast<double>(width - 3) && by >= 1.0 && by <= static_cast<double>(height - 3) &&
      bz >= 1.0 && bz <= static_cast<double>(depth - 3)) {
    for (int k = 0; k < 4; ++k) {
      ax.index[k] = static_cast<long long>(bx) - 1 + k;
      ay.index[k] = static_cast<long long>(by) - 1 + k;
      az.index[k] = static_cast<long long>(bz) - 1 + k;
    }
    CubicWeights(x - bx, ax.weight);
    CubicWeights(y - by, ay.weight);
    CubicWeights(z - bz, az.weight);
  } else {
    // The axis setup gets the coordinate without the pad, and the pad as its own argument. Passing
    // the shifted x here would count the pad twice.
    SetUpAxis(p.x, width, pad, 3, o.mode, ax);
    SetUpAxis(p.y, height, pad, 3, o.mode, ay);
    SetUpAxis(p.z, depth, pad, 3, o.mode, az);
  }
  double t = 0.0;
  for (int k = 0; k < 4; ++k) {
    double plane = 0.0;
    for (int j = 0; j < 4; ++j) {
      double row = 0.0;
      for (int i = 0; i < 4; ++i) {
        // The fill value can stand in for a coefficient because the cubic weights sum to 1: a
        // constant signal has that same constant as its B-spline coefficients.
        const double coeff = ax.index[i] < 0 || ay.index[j] < 0 || az.index[k] < 0
                                 ? o.cval
                                 : c[(static_cast<std::size_t>(az.index[k]) * static_cast<std::size_t>(height) +
                                      static_cast<std::size_t>(ay.index[j])) *
                                         static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(ax.index[i])];
        row += coeff * ax.weight[i];
      }
      plane += row * ay.weight[j];
    }
    t += plane * az.weight[k];
  }
  return t;
}

// Reads the points one by one. Non-finite coordinates get the fill value here, so that the readers
// can take floors and cast to integers. For order 3 the spline must not be null, which GetValueSet
// ensures before it calls this.
template <class T>
void ReadAll(const SGrid& g, const SVyrVolumePoint* points, std::size_t count, const SVyrReadOptions& o,
             const CVyrVolumeSpline* spline, double* values) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    const SVyrVolumePoint& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      values[i] = o.cval;
    } else if (o.order == 3) {
      values[i] = ReadCubic(*spline, p, o);
    } else {
      values[i] = ReadLow<T>(g, p, o);
    }
  }
}

// `rows` x `cols` doubles at `in` (rows `inStride` apart) into `cols` x
// `rows` at `out` (rows `outStride` apart), in tiles that stay in cache.
void Transpose(const double* in, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t inStride, double* out,
               std::ptrdiff_t outStride) noexcept {
  constexpr std::ptrdiff_t kTile = 16;
  for (std::ptrdiff_t r0 = 0; r0 < rows; r0 += kTile) {
    const std::ptrdiff_t r1 = std::min(rows, r0 + kTile);
    for (std::ptrdiff_t c0 = 0; c0 < cols; c0 += kTile) {
      const std::ptrdiff_t c1 = std::min(cols, c0 + kTile);
      for (std::ptrdiff_t r = r0; r < r1; ++r) {
        for (std::ptrdiff_t c = c0; c < c1; ++c) {
          // The output stride must be at least the number of input rows, or the output rows would
          // overlap. Any elements beyond that are left unwritten.
          out[c * outStride + r] = in[r * inStride + c];
        }
      }
    }
  }
}

// The prefilter of `lanes` lines side by side, a tile of lanes at a time so
// that the tile's lines stay in cache over the filter's passes; each lane
// gets the same operations as in one call over all of them.
void FilterTiled(double* c, std::ptrdiff_t n, std::ptrdiff_t step, std::ptrdiff_t lanes, EVyrBorderMode mode,
                 std::vector<double>& scratch) {
  constexpr std::ptrdiff_t kTile = 128;
  for (std::ptrdiff_t l0 = 0; l0 < lanes; l0 += kTile) {
    // The last tile may be narrower: 300 lanes are filtered as 128, 128 and 44. The scratch vector
    // is passed on from tile to tile, so its memory can be reused.
    vyr::image::FilterLines(c + l0, n, step, std::min(kTile, lanes - l0), mode, scratch);
  }
}

// Copies the volume into the middle of a padded block of doubles and fills the margin from the
// border mode. With a pad of 0 there is no margin, and the two border branches are never reached.
template <class T>
void FillPadded(const Plane* planes, long long depth, long long height, long long width, int pad,
                const SVyrReadOptions& o, double* out) noexcept {
  const long long w = width + 2 * pad;
  const long long h = height + 2 * pad;
  const long long d = depth + 2 * pad;
  for (long long z = 0; z < d; ++z) {
    for (long long y = 0; y < h; ++y) {
      // The block is contiguous with x fastest, then y, then z. ReadCubic and the filter passes
      // compute their offsets from this same layout.
      double* row = out + (z * h + y) * w;
      for (long long x = 0; x < w; ++x) {
        const long long sx = x - pad;
        const long long sy = y - pad;
        const long long sz = z - pad;
        // With a width of 4 and a pad of 2 the padded row has 8 elements: 2 to 5 hold samples 0 to
        // 3, and 0, 1, 6 and 7 belong to the margin.
        if (sx >= 0 && sy >= 0 && sz >= 0 && sx < width && sy < height && sz < depth) {
          row[x] = Sample<T>(planes, sz, sy, sx);
        } else if (o.mode == VYR_BORDER_CONSTANT) {
          row[x] = o.cval;
        } else {
          row[x] = Sample<T>(planes, ClampIndex(sz, depth), ClampIndex(sy, height), ClampIndex(sx, width));
        }
      }
    }
  }
}

} // namespace

// Ties coefficients to one attachment through its stamp. Attaching again, even to the same memory,
// takes a new stamp and makes older coefficients unusable. Writing to the viewed samples does not
// renew the stamp, so after such a write the caller must make the coefficients again.
bool CVyrVolumeSpline::IsFor(const CVyrVolume& volume, const SVyrReadOptions& options) const noexcept {
  if (m_pData == nullptr || m_nStamp != volume.GetStamp() || m_eMode != options.mode) {
    return false;
  }
  return vyr::image::SplineFillServes(m_eMode, m_dCval, options.cval);
}

// Counts the padded sides, since those are what is stored. They are widened before the product,
// which could overflow an int.
std::size_t CVyrVolumeSpline::GetByteSize() const noexcept {
  return m_pData == nullptr ? 0
                            : static_cast<std::size_t>(m_nDepth) * static_cast<std::size_t>(m_nHeight) *
                                  static_cast<std::size_t>(m_nWidth) * sizeof(double);
}

// The mode and fill value keep their old contents, which does no harm because IsFor tests the data
// pointer first.
void CVyrVolumeSpline::Release() noexcept {
  m_pData.reset();
  m_nDepth = m_nHeight = m_nWidth = m_nPad = 0;
  m_nStamp = 0;
}

// Builds a view, not a copy: the planes point into the pages' pixels, so the pages must stay alive
// and keep their buffers while the volume is read. The checks come before any member is changed,
// so a failed call leaves the earlier view in place.
CVyrVolume::ERR_TYPE CVyrVolume::AttachPages(const CVyrImage* const* pages, std::size_t count) {
  if (pages == nullptr || count == 0) {
    return ERR_NULL_POINTER;
  }
  // The depth is kept as an int, so a larger count could not be represented.
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return ERR_BAD_DIMENSION;
  }
  const CVyrImage* first = pages[0];
  if (first == nullptr) {
    return ERR_NULL_POINTER;
  }
  for (std::size_t z = 0; z < count; ++z) {
    const CVyrImage* page = pages[z];
    if (page == nullptr) {
      return ERR_NULL_POINTER;
    }
    if (page->IsEmpty() || page->GetWidth() != first->GetWidth() || page->GetHeight() != first->GetHeight()) {
      return ERR_BAD_DIMENSION;
    }
    if (!IsVolumeType(page->GetPixelType()) || page->GetPixelType() != first->GetPixelType()) {
      return ERR_BAD_PIXEL_TYPE;
    }
    if (page->GetChannels() != 1) {
      return ERR_BAD_CHANNELS;
    }
  }
  std::vector<SPlane> planes(count);
  for (std::size_t z = 0; z < count; ++z) {
    // Each plane keeps its own row and pixel strides, so pages of the same size may differ in row
    // padding.
    planes[z] = {static_cast<const std::uint8_t*>(pages[z]->GetData()), pages[z]->GetStride(),
                 pages[z]->GetPixelStride()};
  }
  m_Planes = std::move(planes);
  m_nDepth = static_cast<int>(count);
  m_nHeight = first->GetHeight();
  m_nWidth = first->GetWidth();
  m_eType = first->GetPixelType();
  m_nStamp = NewStamp();
  return ERR_NONE;
}

// The strides are in bytes. A contiguous u16 volume 640 wide and 480 high has an x stride of 2, a
// y stride of 1280 and a z stride of 614400. The memory is not copied and must outlive the view.
// As with pages, an error leaves the earlier view unchanged.
CVyrVolume::ERR_TYPE CVyrVolume::Attach(const void* data, int depth, int height, int width, std::ptrdiff_t zStride,
                                        std::ptrdiff_t yStride, std::ptrdiff_t xStride, EVyrPixelType type) {
  if (data == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (depth < 1 || height < 1 || width < 1) {
    return ERR_BAD_DIMENSION;
  }
  if (!IsVolumeType(type)) {
    return ERR_BAD_PIXEL_TYPE;
  }
  const auto size = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  for (const std::ptrdiff_t s : {zStride, yStride, xStride}) {
    // An f32 volume with a stride of 6 is refused, since 6 is not a multiple of 4. Zero and
    // negative strides are refused too, so flipped or repeated axes can't be expressed.
    if (s <= 0 || s % size != 0) {
      return ERR_BAD_STRIDE;
    }
  }
  std::vector<SPlane> planes(static_cast<std::size_t>(depth));
  const auto* base = static_cast<const std::uint8_t*>(data);
  for (int z = 0; z < depth; ++z) {
    planes[static_cast<std::size_t>(z)] = {base + static_cast<std::ptrdiff_t>(z) * zStride, yStride, xStride};
  }
  m_Planes = std::move(planes);
  m_nDepth = depth;
  m_nHeight = height;
  m_nWidth = width;
  m_eType = type;
  m_nStamp = NewStamp();
  return ERR_NONE;
}

// No border mode applies here: an index outside the volume gives 0.0, which the caller can't tell
// from a sample that is 0.
double CVyrVolume::GetValue(int z, int y, int x) const noexcept {
  if (z < 0 || y < 0 || x < 0 || z >= m_nDepth || y >= m_nHeight || x >= m_nWidth) {
    return 0.0;
  }
  switch (m_eType) {
  case VYR_PIXEL_U8: return Sample<std::uint8_t>(m_Planes.data(), z, y, x);
  case VYR_PIXEL_U16: return Sample<std::uint16_t>(m_Planes.data(), z, y, x);
  case VYR_PIXEL_F32: return Sample<float>(m_Planes.data(), z, y, x);
  default: return Sample<double>(m_Planes.data(), z, y, x);
  }
}

// Gives the padded size in bytes, held at the largest 64-bit value instead of wrapping round. An
// unknown mode gives that same value. For sides of 100, 200 and 300 with a pad of 12 at each end,
// it is 124 * 224 * 324 * 8 = 71995392.
std::uint64_t CVyrVolume::GetSplineByteSize(EVyrBorderMode mode) const noexcept {
  if (!VyrIsBorderMode(mode)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  if (IsEmpty()) {
    return 0;
  }
  // Each side below 2^31 + 24: the product of the three and 8 fits in
  // 64 bits only when checked.
  const auto pad = static_cast<std::uint64_t>(2 * SplinePad(mode));
  const std::uint64_t sides[3] = {static_cast<std::uint64_t>(m_nDepth) + pad,
                                  static_cast<std::uint64_t>(m_nHeight) + pad,
                                  static_cast<std::uint64_t>(m_nWidth) + pad};
  std::uint64_t bytes = sizeof(double);
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  for (const std::uint64_t s : sides) {
    // Dividing the limit tests the product before it is formed. No side is 0 here, because empty
    // volumes have already returned.
    if (bytes > limit / s) {
      return limit;
    }
    bytes *= s;
  }
  return bytes;
}

// Copies the samples into a padded block of doubles, then prefilters that block in place along the
// three axes. The output is touched only at the end, or released when the volume is empty, so an
// error leaves its old coefficients there.
CVyrVolume::ERR_TYPE CVyrVolume::GetSplineCoefficients(const SVyrReadOptions& options, CVyrVolumeSpline* out,
                                                       std::uint64_t limit) const {
  if (out == nullptr) {
    return ERR_NULL_POINTER;
  }
  if (!VyrIsBorderMode(options.mode)) {
    return ERR_BAD_MODE;
  }
  if (IsEmpty()) {
    out->Release();
    return ERR_NONE;
  }
  const std::uint64_t bytes = GetSplineByteSize(options.mode);
  const int pad = SplinePad(options.mode);
  // Besides the caller's limit, the size must fit the signed offsets used to walk the block, and
  // each padded side must fit an int. The pad is subtracted from the maximum because adding it to
  // the side could overflow. The int sums that follow rely on this check.
  if (bytes > limit || bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) ||
      m_nDepth > std::numeric_limits<int>::max() - 2 * pad || m_nHeight > std::numeric_limits<int>::max() - 2 * pad ||
      m_nWidth > std::numeric_limits<int>::max() - 2 * pad) {
    return ERR_TOO_LARGE;
  }
  const std::ptrdiff_t d = m_nDepth + 2 * pad;
  const std::ptrdiff_t h = m_nHeight + 2 * pad;
  const std::ptrdiff_t w = m_nWidth + 2 * pad;
  // Every coefficient is written below: no zero fill first.
  auto data = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(bytes / sizeof(double)));
  switch (m_eType) {
  case VYR_PIXEL_U8:
    FillPadded<std::uint8_t>(m_Planes.data(), m_nDepth, m_nHeight, m_nWidth, pad, options, data.get());
    break;
  case VYR_PIXEL_U16:
    FillPadded<std::uint16_t>(m_Planes.data(), m_nDepth, m_nHeight, m_nWidth, pad, options, data.get());
    break;
  case VYR_PIXEL_F32:
    FillPadded<float>(m_Planes.data(), m_nDepth, m_nHeight, m_nWidth, pad, options, data.get());
    break;
  default: FillPadded<double>(m_Planes.data(), m_nDepth, m_nHeight, m_nWidth, pad, options, data.get()); break;
  }
  // Along z (each plane's voxels as the lanes), then y, then x, every pass
  // along the rows of memory.
  std::vector<double> scratch;
  double* c = data.get();
  const std::ptrdiff_t plane = h * w;
  // An axis of one element, possible only without padding, is left unfiltered, here and in the two
  // passes below. Its sample already serves as the coefficient, as the weights sum to 1.
  if (d > 1) {
    FilterTiled(c, d, plane, plane, options.mode, scratch);
  }
  if (h > 1) {
    for (std::ptrdiff_t z = 0; z < d; ++z) {
      // Within one plane the columns are the lanes: h elements per lane, a row of w doubles apart.
      FilterTiled(c + z * plane, h, w, w, options.mode, scratch);
    }
  }
  if (w > 1) {
    // Each plane transposed, so that its rows are filtered side by side as
    // lanes (each lane gets the operations of a single row, in order: the
    // same bits as row by row, without a serial recursion along memory).
    // Rows of the transposed plane a little longer than its columns are
    // tall: sides of a power of two would map a tile's rows onto the same
    // cache sets.
    const std::ptrdiff_t turnedStride = h + 8;
    std::vector<double> turned(static_cast<std::size_t>(w * turnedStride));
    for (std::ptrdiff_t z = 0; z < d; ++z) {
      double* p = c + z * plane;
      Transpose(p, h, w, w, turned.data(), turnedStride);
      FilterTiled(turned.data(), w, turnedStride, h, options.mode, scratch);
      // Turned back with the strides exchanged, which drops the 8 spare elements of each row.
      Transpose(turned.data(), w, h, turnedStride, p, w);
    }
  }
  // Ownership passes over only after the passes are done, so an allocation that throws earlier
  // leaves the output intact. The stamp, mode and fill value stored with the data are what IsFor
  // later compares.
  out->m_pData = std::move(data);
  out->m_nDepth = static_cast<int>(d);
  out->m_nHeight = static_cast<int>(h);
  out->m_nWidth = static_cast<int>(w);
  out->m_nPad = pad;
  out->m_eMode = options.mode;
  out->m_dCval = options.cval;
  out->m_nStamp = m_nStamp;
  return ERR_NONE;
}

// Options are checked before the count, so a bad order is reported even for no points, while null
// pointers are accepted when the count is 0. Errors return before anything is written to the
// values or the inside flags. Without given coefficients, an order 3 read prefilters the whole
// volume on each call, so repeated reads gain from making them once with GetSplineCoefficients.
CVyrVolume::ERR_TYPE CVyrVolume::GetValueSet(const SVyrVolumePoint* points, std::size_t count,
                                             const SVyrReadOptions& options, double* values, std::uint8_t* inside,
                                             const CVyrVolumeSpline* coefficients,
                                             std::uint64_t coefficientLimit) const {
  if (options.order != 0 && options.order != 1 && options.order != 3) {
    return ERR_BAD_ORDER;
  }
  if (!VyrIsBorderMode(options.mode)) {
    return ERR_BAD_MODE;
  }
  if (count == 0) {
    return ERR_NONE;
  }
  if (points == nullptr || values == nullptr) {
    return ERR_NULL_POINTER;
  }
  CVyrVolumeSpline local;
  const CVyrVolumeSpline* spline = coefficients;
  // Orders 0 and 1 ignore the coefficients passed in, even stale ones.
  if (options.order == 3 && !IsEmpty()) {
    if (spline == nullptr) {
      if (const ERR_TYPE err = GetSplineCoefficients(options, &local, coefficientLimit); err != ERR_NONE) {
        return err;
      }
      spline = &local;
    } else if (!spline->IsFor(*this, options)) {
      return ERR_STALE_COEFFICIENTS;
    }
  }
  if (inside != nullptr) {
    const double maxX = static_cast<double>(m_nWidth) - 0.5;
    const double maxY = static_cast<double>(m_nHeight) - 0.5;
    const double maxZ = static_cast<double>(m_nDepth) - 0.5;
    for (std::size_t i = 0; i < count; ++i) {
      const SVyrVolumePoint& p = points[i];
      // A voxel reaches half a step to either side of its centre: on a width of 5, x counts as
      // inside from -0.5 up to but not including 4.5. NaN fails the comparisons and gives 0. The
      // border mode plays no part.
      inside[i] = p.x >= -0.5 && p.x < maxX && p.y >= -0.5 && p.y < maxY && p.z >= -0.5 && p.z < maxZ;
    }
  }
  // An empty volume is not an error: the points read as the fill value, whatever the order.
  if (IsEmpty()) {
    std::fill(values, values + count, options.cval);
    return ERR_NONE;
  }
  const SGrid g{m_Planes.data(), m_nDepth, m_nHeight, m_nWidth};
  // The sample type is resolved once for the whole set, so the loop over the points runs without a
  // switch.
  switch (m_eType) {
  case VYR_PIXEL_U8: ReadAll<std::uint8_t>(g, points, count, options, spline, values); break;
  case VYR_PIXEL_U16: ReadAll<std::uint16_t>(g, points, count, options, spline, values); break;
  case VYR_PIXEL_F32: ReadAll<float>(g, points, count, options, spline, values); break;
  default: ReadAll<double>(g, points, count, options, spline, values); break;
  }
  return ERR_NONE;
}

// Returns string literals, which the caller must not free. The switch has no default, so a
// compiler can warn about an error code left out, and a value outside the enumeration still
// reaches the final return.
const char* CVyrVolume::Describe(ERR_TYPE err) noexcept {
  switch (err) {
  case ERR_NONE: return "no error";
  case ERR_NULL_POINTER: return "no pages, a null page, or null memory or output";
  case ERR_BAD_DIMENSION: return "the volume's sides must be 1 or more, and its pages of one size";
  case ERR_BAD_PIXEL_TYPE: return "the volume must be of one type: u8, u16, f32 or f64";
  case ERR_BAD_CHANNELS: return "the pages of a volume must have one channel";
  case ERR_BAD_STRIDE: return "the strides must be positive multiples of the sample size";
  case ERR_BAD_ORDER: return "the interpolation order must be 0, 1 or 3";
  case ERR_BAD_MODE: return "unknown border mode";
  case ERR_STALE_COEFFICIENTS: return "the spline coefficients were not made from this volume for these options";
  case ERR_TOO_LARGE: return "the spline coefficients would take more memory than allowed";
  }
  return "unknown error";
}
