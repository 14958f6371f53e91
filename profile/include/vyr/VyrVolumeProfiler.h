// VyrVolumeProfiler.h: CVyrVolumeProfiler, line profiles through a volume:
// samples placed along the line as for an image, a square cross-section of
// width x width taps at each, read with the volume's point reading, then
// reduced across.
//
//   CVyrVolumeProfiler profiler(&volume);
//   SVyrProfileOptions options;          // width, reduce, order, mode, cval, tap type
//   options.width = 3;
//   CVyrVolumeProfileValues profile;
//   if (profiler.ProfileLine({0, 5, 5}, {9, 20.5, 30}, options, &profile) == CVyrVolumeProfiler::ERR_NONE) ...
//
// The rules, in (z, y, x) order throughout:
//   - spacing (dz, dy, dx) is the voxel's size; only its ratios count: the
//     line and its cross-section are measured in units of the smallest of
//     the three (s = spacing / min(spacing)), so that no sample lies further
//     than the finest voxel side from the next, and spacing (1, 1, 1) (the
//     default) measures in voxels;
//   - the line from p0 to p1 has length L = |(p1 - p0) * s| and
//     n = ceil(L + 1) samples, both ends included, each coordinate placed as
//     numpy.linspace(p0, p1, n) places it;
//   - the cross-section is perpendicular to the line in physical space: d
//     the line's unit direction ((0, 0, 1), along x, for a line of length 0),
//     e the axis d is least aligned with (the smallest |d_k|, the first of
//     z, y, x on a tie), u = (d x e) / |d x e|, v = d x u; with
//     a = numpy.linspace(-(w - 1) / 2, (w - 1) / 2, w), tap (j, k) of sample
//     p lies at p + (a_j u + a_k v) / s, one unit of the smallest spacing
//     apart;
//   - the reductions are those of the image profiles over the w x w taps
//     in row order (j * w + k): sums pairwise as numpy sums a row of
//     w * w values, taps first stored as the tap type.
//
// The volume is not owned. ProfileLine may run from several threads at once.
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeProfileValues.h>

#include <cstdint>

class VYRPROFILE_EXPORT CVyrVolumeProfiler {
public:
  enum ERR_TYPE : int {
    ERR_NONE = 0,
    ERR_BAD_WIDTH = 1,    ///< a width below 1
    ERR_BAD_REDUCE = 2,   ///< an unknown reduction
    ERR_BAD_ORDER = 3,    ///< an order other than 0, 1 or 3
    ERR_BAD_MODE = 4,     ///< an unknown border mode
    ERR_BAD_TAP_TYPE = 5, ///< a tap type that is not a pixel type
    ERR_NOT_FINITE = 6,   ///< an end point or length that is not finite
    ERR_BAD_SPACING = 7,  ///< a spacing that is not positive and finite
    ERR_TOO_LARGE = 8,    ///< more than the point limit, or coefficients above their limit
    ERR_NO_VOLUME = 9,    ///< no volume
    ERR_NO_OUTPUT = 10,   ///< no result to write into
  };

  /// Most points (samples times width squared) one profile may read (2^24).
  static constexpr std::uint64_t kMaxPoints = std::uint64_t{1} << 24;

  /// A profiler of `volume` (not owned).
  explicit CVyrVolumeProfiler(const CVyrVolume* volume) noexcept : m_pVolume(volume) {}

  /// Checks the options on their own, as ProfileLine does first.
  static ERR_TYPE Check(const SVyrProfileOptions& options) noexcept;

  /// The sample count of the line from `start` to `end` with `spacing`:
  /// ceil(L + 1); 0 where L is not finite or the spacing is refused.
  static std::uint64_t CountSamples(const SVyrVolumePoint& start, const SVyrVolumePoint& end,
                                    const SVyrVolumePoint& spacing = {1.0, 1.0, 1.0}) noexcept;

  /// Reads the line from `start` to `end` into `*out`. Checks the options
  /// and the sizes before anything is allocated; on failure `*out` is
  /// unchanged. Throws std::bad_alloc when memory runs out.
  ERR_TYPE ProfileLine(const SVyrVolumePoint& start, const SVyrVolumePoint& end, const SVyrProfileOptions& options,
                       CVyrVolumeProfileValues* out, const SVyrVolumePoint& spacing = {1.0, 1.0, 1.0}) const;

  /// Points (samples times width squared) one profile may read, at most
  /// kMaxPoints; a profile holds about 33 bytes a point while it is made.
  void SetPointLimit(std::uint64_t points) noexcept { m_nPointLimit = points < kMaxPoints ? points : kMaxPoints; }
  /// Bytes the spline coefficients of a cubic profile may take.
  void SetCoefficientLimit(std::uint64_t bytes) noexcept { m_nCoefficientLimit = bytes; }

  static const char* Describe(ERR_TYPE err) noexcept;

private:
  const CVyrVolume* m_pVolume;
  std::uint64_t m_nPointLimit = kMaxPoints;
  std::uint64_t m_nCoefficientLimit = CVyrVolume::kDefaultCoefficientLimit;
};
