// Line profiles through a volume (see VyrVolumeProfiler.h for the rules).
#include <vyr/VyrVolumeProfiler.h>

#include <vyr/VyrVolumeSpline.h>

#include "VyrLinspace.h"
#include "VyrProfileCheck.h"
#include "VyrProfileReduce.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using vyr::profile::Linspace;

// Tests each coordinate by itself, so one NaN or infinite component refuses the whole point.
bool Finite(const SVyrVolumePoint& p) noexcept {
  return std::isfinite(p.z) && std::isfinite(p.y) && std::isfinite(p.x);
}

// The spacing scaled so that its smallest side is 1; false for a side that
// is not positive and finite.
bool Relative(const SVyrVolumePoint& spacing, SVyrVolumePoint& s) noexcept {
  // The negated comparison also catches NaN, for which v > 0.0 is false.
  for (const double v : {spacing.z, spacing.y, spacing.x}) {
    if (!(v > 0.0) || !std::isfinite(v)) {
      return false;
    }
  }
  // Spacing {3, 1.5, 1.5} becomes {2, 1, 1}: one unit of scaled length is then one voxel along the
  // finest axis, and only the ratios of the sides matter.
  const double least = std::min({spacing.z, spacing.y, spacing.x});
  s = {spacing.z / least, spacing.y / least, spacing.x / least};
  return true;
}

// The components run z, y, x, and the product is right-handed in that order: z cross y gives +x.
// Swapping the arguments flips the sign of the result.
SVyrVolumePoint Cross(const SVyrVolumePoint& a, const SVyrVolumePoint& b) noexcept {
  return {a.y * b.x - a.x * b.y, a.x * b.z - a.z * b.x, a.z * b.y - a.y * b.z};
}

double Norm(const SVyrVolumePoint& a) noexcept { return std::sqrt((a.z * a.z + a.y * a.y) + a.x * a.x); }

} // namespace

// ProfileLine calls this first, so a bad option is reported ahead of a missing volume or output.
CVyrVolumeProfiler::ERR_TYPE CVyrVolumeProfiler::Check(const SVyrProfileOptions& options) noexcept {
  return vyr::profile::CheckOptions<CVyrVolumeProfiler>(options);
}

// Returns 0 for input that has no length to measure. Otherwise the count is at least 1, since a
// line of one point has length 0 and ceil(0 + 1) = 1. From {0, 0, 0} to {2, 0, 3} with spacing {2,
// 1, 1} the scaled difference is {4, 0, 3}, the length 5 and the count 6.
std::uint64_t CVyrVolumeProfiler::CountSamples(const SVyrVolumePoint& start, const SVyrVolumePoint& end,
                                               const SVyrVolumePoint& spacing) noexcept {
  SVyrVolumePoint s;
  if (!Finite(start) || !Finite(end) || !Relative(spacing, s)) {
    return 0;
  }
  const double length = Norm({(end.z - start.z) * s.z, (end.y - start.y) * s.y, (end.x - start.x) * s.x});
  const double count = std::ceil(length + 1.0);
  // Beyond 2^62 the count is of no use to anyone: report it so, without
  // a conversion that overflows.
  if (!std::isfinite(count) || count > 4.6e18) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(count);
}

// Builds the whole profile in a local result and moves it into *out as the last step, so every
// error return leaves the caller's values untouched.
CVyrVolumeProfiler::ERR_TYPE CVyrVolumeProfiler::ProfileLine(const SVyrVolumePoint& start, const SVyrVolumePoint& end,
                                                             const SVyrProfileOptions& options,
                                                             CVyrVolumeProfileValues* out,
                                                             const SVyrVolumePoint& spacing) const {
  if (const ERR_TYPE err = Check(options); err != ERR_NONE) {
    return err;
  }
  if (m_pVolume == nullptr) {
    return ERR_NO_VOLUME;
  }
  if (out == nullptr) {
    return ERR_NO_OUTPUT;
  }
  if (!Finite(start) || !Finite(end)) {
    return ERR_NOT_FINITE;
  }
  SVyrVolumePoint s;
  if (!Relative(spacing, s)) {
    return ERR_BAD_SPACING;
  }
  const SVyrVolumePoint delta{(end.z - start.z) * s.z, (end.y - start.y) * s.y, (end.x - start.x) * s.x};
  const double length = Norm(delta);
  // Finite end points can still give an infinite length, because the differences or their squares
  // may overflow.
  if (!std::isfinite(length)) {
    return ERR_NOT_FINITE;
  }
  const std::uint64_t count = CountSamples(start, end, spacing);
  const auto w = static_cast<std::uint64_t>(options.width);
  // A sample takes width * width points: 6 samples at width 3 need 54. Each factor is held to the
  // limit before the full product is formed, and all of this comes before anything is allocated.
  if (count > m_nPointLimit || w * w > m_nPointLimit || count * w * w > m_nPointLimit) {
    return ERR_TOO_LARGE;
  }
  // Only order 3 needs spline coefficients, whose size depends on the border mode, so their memory
  // has a limit of its own.
  if (options.order == 3 && m_pVolume->GetSplineByteSize(options.mode) > m_nCoefficientLimit) {
    return ERR_TOO_LARGE;
  }
  const auto n = static_cast<unsigned int>(count);
  const auto rows = static_cast<std::size_t>(w * w);
  const std::size_t total = static_cast<std::size_t>(count) * rows;

  CVyrVolumeProfileValues result;
  // The cross-section's axes.
  SVyrVolumePoint d = length > 0.0 ? SVyrVolumePoint{delta.z / length, delta.y / length, delta.x / length}
                                   : SVyrVolumePoint{0.0, 0.0, 1.0};
  // The helper axis e is the one along which d is smallest, with ties going to z, then y. It can't
  // be parallel to d, so the norm un below is never near zero.
  const double az = std::fabs(d.z);
  const double ay = std::fabs(d.y);
  const double ax = std::fabs(d.x);
  const SVyrVolumePoint e = az <= ay && az <= ax ? SVyrVolumePoint{1.0, 0.0, 0.0}
                            : ay <= ax           ? SVyrVolumePoint{0.0, 1.0, 0.0}
                                                 : SVyrVolumePoint{0.0, 0.0, 1.0};
  // For a line along +x, or one of zero length, which is given that direction, e is the z axis, u
  // comes out as +y and v as -z.
  SVyrVolumePoint u = Cross(d, e);
  const double un = Norm(u);
  u = {u.z / un, u.y / un, u.x / un};
  // Needs no scaling to unit length: d and u are already unit vectors at right angles.
  const SVyrVolumePoint v = Cross(d, u);
  result.m_U = u;
  result.m_V = v;

  result.m_Points.resize(total);
  SVyrVolumePoint* points = result.m_Points.data();
  const int width = options.width;
  // Offsets are centred on the line: width 4 gives -1.5, -0.5, 0.5, 1.5, and an odd width has a
  // tap on the line itself.
  const double half = static_cast<double>(width - 1) / 2.0;
  std::vector<double> offsets(static_cast<std::size_t>(width));
  for (int j = 0; j < width; ++j) {
    offsets[static_cast<std::size_t>(j)] =
        Linspace(-half, half, static_cast<unsigned int>(width), static_cast<unsigned int>(j));
  }
  for (unsigned int i = 0; i < n; ++i) {
    // Interpolated in voxel coordinates without the spacing: equal fractions of the line are equal
    // steps in either space.
    const SVyrVolumePoint p{Linspace(start.z, end.z, n, i), Linspace(start.y, end.y, n, i),
                            Linspace(start.x, end.x, n, i)};
    if (width == 1) {
      points[i] = p;
      continue;
    }
    for (int j = 0; j < width; ++j) {
      const double a = offsets[static_cast<std::size_t>(j)];
      for (int k = 0; k < width; ++k) {
        const double b = offsets[static_cast<std::size_t>(k)];
        const std::size_t r =
            static_cast<std::size_t>(j) * static_cast<std::size_t>(width) + static_cast<std::size_t>(k);
        // Row r holds one (j, k) offset for all n samples, so the taps of one sample lie n apart.
        // The offsets are in scaled units; dividing by s turns them into voxels, so with s.z = 2 a
        // unit step along z moves half a voxel.
        points[r * n + i] = {p.z + (a * u.z + b * v.z) / s.z, p.y + (a * u.y + b * v.y) / s.y,
                             p.x + (a * u.x + b * v.x) / s.x};
      }
    }
  }

  std::vector<double> taps(total);
  std::vector<std::uint8_t> inside(total);
  const SVyrReadOptions read{options.order, options.mode, options.cval};
  if (m_pVolume->GetValueSet(points, total, read, taps.data(), inside.data(), nullptr, m_nCoefficientLimit) !=
      CVyrVolume::ERR_NONE) {
    return ERR_TOO_LARGE;
  }
  // Rounding comes before the reduction, which therefore works on values as the tap type holds
  // them.
  vyr::profile::RoundTaps(options.tapType, taps.data(), taps.size());

  result.m_nSamples = n;
  result.m_nWidth = width;
  // Without a reduction all width * width rows are kept, 9 for width 3. A single row is moved over
  // as it is, even when a reduction was asked for.
  if (options.reduce == VYR_REDUCE_NONE || rows == 1) {
    result.m_nRows = options.reduce == VYR_REDUCE_NONE ? static_cast<int>(rows) : 1;
    result.m_Values = std::move(taps);
    result.m_Inside = std::move(inside);
  } else {
    result.m_nRows = 1;
    result.m_Values.resize(n);
    result.m_Inside.resize(n);
    // Allocated once and handed to every Reduce call.
    std::vector<double> scratch(rows);
    const bool single = options.tapType == VYR_PIXEL_F32;
    const int taken = static_cast<int>(rows);
    for (unsigned int i = 0; i < n; ++i) {
      bool seen = false;
      // A reduced sample counts as inside as soon as one of its taps is; the search stops at the
      // first.
      for (std::size_t r = 0; r < rows && !seen; ++r) {
        seen = inside[r * n + i] != 0;
      }
      result.m_Inside[i] = seen ? 1 : 0;
      // Starts at sample i's tap in row 0 and steps by n to reach the same sample in each further
      // row.
      result.m_Values[i] = single ? vyr::profile::Reduce<float>(options.reduce, taps.data() + i, taken, n, scratch)
                                  : vyr::profile::Reduce<double>(options.reduce, taps.data() + i, taken, n, scratch);
    }
  }
  *out = std::move(result);
  return ERR_NONE;
}

// The codes Check can return share their texts through DescribeCheck; the rest are worded here. A
// value outside the enumeration falls past the switch to the last return.
const char* CVyrVolumeProfiler::Describe(ERR_TYPE err) noexcept {
  switch (err) {
  case ERR_NONE:
  case ERR_BAD_WIDTH:
  case ERR_BAD_REDUCE:
  case ERR_BAD_ORDER:
  case ERR_BAD_MODE:
  case ERR_BAD_TAP_TYPE: return vyr::profile::DescribeCheck<CVyrVolumeProfiler>(err);
  case ERR_NOT_FINITE: return "the line's end points and length must be finite";
  case ERR_BAD_SPACING: return "the spacing must be positive and finite on every axis";
  case ERR_TOO_LARGE: return "the profile would take more memory than allowed";
  case ERR_NO_VOLUME: return "no volume to read";
  case ERR_NO_OUTPUT: return "no result to write the profile into";
  }
  return "unknown error";
}

// Resets counts, arrays and axes together, so that the counts never describe arrays that are gone.
void CVyrVolumeProfileValues::Clear() noexcept {
  m_nSamples = 0;
  m_nRows = 0;
  m_nWidth = 0;
  m_Values.clear();
  m_Inside.clear();
  m_Points.clear();
  m_U = {};
  m_V = {};
}
