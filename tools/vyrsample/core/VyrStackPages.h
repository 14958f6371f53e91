// VyrStackPages.h: which pages of a stack a profile command reads: the
// hyperstack axes a file declares, the plane --channel/--slice/--frame
// name, the rows of a kymograph (--all-pages, --pages A:B[:STEP],
// --all-frames, --all-slices), and the pages read one at a time for it.
//
//   const SVyrStackAxes axes = VyrLoadAxes("movie.tif", pageCount);
//   const SVyrStackPlan plan = VyrPlanStack(request, "movie.tif", pageCount, axes);
//   // plan.page: the page the table profiles; plan.rows: the kymograph's
#pragma once

#include "VyrProfileRequest.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrReadLimits.h>
#include <vyr/VyrStackAxes.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// Pages first, first + step, ..., count of them.
struct SVyrPageRange {
  int first = 0;
  int step = 1;
  int count = 0;

  int PageAt(std::size_t row) const noexcept { return first + static_cast<int>(row) * step; }
  int Last() const noexcept { return PageAt(static_cast<std::size_t>(count) - 1); }
};

/// What a profile command reads of a stack.
struct SVyrStackPlan {
  /// The page the table, plot and overlay profile.
  int page = 0;
  /// The kymograph's rows, one page each; count 0 without a kymograph.
  SVyrPageRange rows;
};

/// The read limits of the tool: SVyrReadLimits' defaults, the page limit and
/// the limit of what is held at once (maxTotalBytes) lowered by the
/// environment variables VYRSAMPLE_MAX_PAGE_BYTES and
/// VYRSAMPLE_MAX_HELD_BYTES when set (for tests of the bounds). Throws
/// CVyrToolError for a value that is no positive byte count.
SVyrReadLimits VyrToolReadLimits();

/// --pages A:B[:STEP]: the pages A, A + STEP, ... below B (A from 0, B at
/// most `pageCount`; an empty A is 0, an empty B `pageCount`). Throws
/// CVyrToolError (usage, exit 2) for text that is no range, and for a range
/// the file of `pageCount` pages at `path` does not hold (exit 1).
SVyrPageRange VyrParsePageRange(const std::string& text, int pageCount, const std::string& path);

/// The axes of the TIFF file at `path` (CVyrImageFile::ReadAxes), each
/// warning printed to standard error. Axes spanning more planes than the
/// file's `pageCount` are ignored with a warning: the pages are only pages.
SVyrStackAxes VyrLoadAxes(const std::string& path, int pageCount);

/// The line `info` prints for `axes`, as
///   axes: 2 channels x 3 slices x 4 frames, pages in CZT order (ImageJ description)
/// None for a file without axes.
std::vector<std::string> VyrDescribeAxes(const SVyrStackAxes& axes);

/// The page and rows `request` asks for of the stack at `path`. Throws
/// CVyrToolError, naming the option, for a plane or axis the file does not
/// have: --channel, --slice, --frame, --all-frames and --all-slices on a
/// file without axes, and values beyond an axis' size.
SVyrStackPlan VyrPlanStack(const SVyrProfileRequest& request, const std::string& path, int pageCount,
                           const SVyrStackAxes& axes);

/// Each page of a kymograph's rows, handed over one at a time: forEach(workers,
/// each) calls each(row, page index, page) once per row, on up to `workers`
/// threads, each page held only during its call, and rethrows the error of
/// the lowest row that failed (once one fails, rows after it need not run).
struct SVyrPageSource {
  SVyrPageRange range;
  std::function<void(int workers, const std::function<void(std::size_t row, int page, CVyrImage& image)>& each)>
      forEach;
};

/// The pages of `range` of the file at `path`, decoded one at a time within
/// `limits`: each worker reads its own share (rows k, k + workers, ...)
/// through a reader of its own, so that at most `workers` pages are held at
/// once. A page the reader cannot decode is an error naming it.
SVyrPageSource VyrPagesOfFile(const std::string& path, const SVyrPageRange& range, const SVyrReadLimits& limits);

/// Throws CVyrToolError unless `kymographBytes` and `workers` pages of
/// `pageBytes` together are within limits.maxTotalBytes: what a kymograph
/// made from a page source holds at once, checked before any page is read.
void VyrCheckHeldBytes(std::uint64_t kymographBytes, std::uint64_t pageBytes, int workers,
                       const SVyrReadLimits& limits);
