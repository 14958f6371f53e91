// VyrProfiler.h: CVyrProfiler, profiles of one image along paths: a band of
// parallel paths read with the image's point services, then reduced across.
//
//   CVyrProfiler profiler(&image);
//   CVyrProfilePath path;
//   path.SetLine(10.5, 20.0, 200.0, 120.25);
//   SVyrProfileOptions options;
//   options.width = 5;
//   options.order = 3;
//   CVyrProfileValues profile;
//   if (profiler.Profile(path, options, &profile) == CVyrProfiler::ERR_NONE) ...
//
// A path partly or wholly outside the image is read, never refused: the
// border mode says what lies beyond, and every value says whether it saw the
// image. Cubic reading needs the image's spline coefficients for the mode;
// the profiler makes them on first need and keeps them while the image's
// stamp stays the same: by default the set used last alone, more within the
// bytes SetCoefficientCacheLimit allows (one set per border mode and fill
// value, the set used least recently dropped first).
//
// The image is not owned: the caller keeps it alive while the profiler is
// used. Profile may be called from several threads at once.
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrProfileOptions.h>
#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfileValues.h>

#include <cstdint>
#include <memory>

class CVyrImage;
class CVyrSplineCoefficients;

class VYRPROFILE_EXPORT CVyrProfiler {
public:
  enum ERR_TYPE : int {
    ERR_NONE = 0,
    ERR_BAD_WIDTH = 1,    ///< a width below 1
    ERR_BAD_REDUCE = 2,   ///< an unknown reduction
    ERR_BAD_ORDER = 3,    ///< an order other than 0, 1 or 3
    ERR_BAD_MODE = 4,     ///< an unknown border mode
    ERR_BAD_TAP_TYPE = 5, ///< a tap type that is not a pixel type
    ERR_EMPTY_PATH = 6,   ///< a path without samples
    ERR_NO_NORMALS = 7,   ///< width above 1 on a path without normals
    ERR_TOO_LARGE = 8,    ///< more than kMaxPoints points, or coefficients above the limit
    ERR_NO_IMAGE = 9,     ///< no image, or an image the point services refuse
    ERR_NO_OUTPUT = 10,   ///< no result to write the profile into
  };

  /// Most points (width times samples) one profile may read (2^24).
  static constexpr std::uint64_t kMaxPoints = std::uint64_t{1} << 24;
  /// Default limit of the bytes one set of spline coefficients may take (2 GiB).
  static constexpr std::uint64_t kDefaultCoefficientLimit = std::uint64_t{2} << 30;
  /// Default limit of the bytes of kept coefficients: the set used last only.
  static constexpr std::uint64_t kDefaultCoefficientCacheLimit = 0;

  /// A profiler of `image` (not owned).
  explicit CVyrProfiler(const CVyrImage* image);
  CVyrProfiler(const CVyrProfiler&) = delete;
  CVyrProfiler& operator=(const CVyrProfiler&) = delete;
  ~CVyrProfiler();

  /// Checks the options on their own (width, reduction, order, mode, tap
  /// type), as Profile does first: ERR_NONE, or the first fault found. Each
  /// front end words the code in its own way.
  static ERR_TYPE Check(const SVyrProfileOptions& options) noexcept;

  /// Reads `path` with `options` into `*out`. Checks the options and the
  /// sizes before anything is allocated; on failure `*out` is unchanged.
  /// Throws std::bad_alloc when memory runs out.
  ERR_TYPE Profile(const CVyrProfilePath& path, const SVyrProfileOptions& options, CVyrProfileValues* out) const;

  /// Bytes one set of spline coefficients may take; a cubic profile whose
  /// coefficients would take more fails with ERR_TOO_LARGE.
  void SetCoefficientLimit(std::uint64_t bytes) noexcept { m_nCoefficientLimit = bytes; }
  /// Points (width times samples) one profile may read, at most kMaxPoints;
  /// a profile of more fails with ERR_TOO_LARGE. A profile holds about
  /// 40 + 16 x channels bytes a point while it is made.
  void SetPointLimit(std::uint64_t points) noexcept { m_nPointLimit = points < kMaxPoints ? points : kMaxPoints; }
  /// Bytes the kept spline coefficients may take together; the set used
  /// last is kept whatever its size, so the default, 0, keeps that one set
  /// alone. Before a new set is made, the sets used least recently are
  /// dropped until the rest and the new one fit (a lower limit drops them at
  /// once). A set dropped while another thread reads with it stays valid,
  /// and its memory held, until that read ends. May be called while other
  /// threads profile.
  void SetCoefficientCacheLimit(std::uint64_t bytes) noexcept;
  /// Drops the kept spline coefficients.
  void ReleaseCoefficients() noexcept;
  /// Bytes of the spline coefficients kept now.
  std::uint64_t GetCoefficientCacheBytes() const noexcept;

  static const char* Describe(ERR_TYPE err) noexcept;

private:
  struct SCache;
  std::shared_ptr<const CVyrSplineCoefficients> Coefficients(const SVyrReadOptions& read) const;

  const CVyrImage* m_pImage;
  std::uint64_t m_nCoefficientLimit = kDefaultCoefficientLimit;
  std::uint64_t m_nPointLimit = kMaxPoints;
  std::uint64_t m_nCacheLimit = kDefaultCoefficientCacheLimit;
  std::unique_ptr<SCache> m_pCache;
};
