// VyrFetchPlan.h: CFetchPlan, which decides from the blocks of points read so
// far which pixel lines to prefetch for the next block (see VyrImageBlock.h),
// and EFetch, its answer.
//
//   CFetchPlan plan(pixelBytes);
//   EFetch fetch = plan.Next(ready, block.box, n);   // once per block, in turn
//
// Internal to the image library.
#pragma once

#include <cstddef>

namespace vyr::image {

// Which lines of a block to prefetch, from what the blocks before it showed.
enum class EFetch {
  None, // the points keep to a small window that earlier blocks read: cached
  Top,  // each point's first row (for a bilinear read, dense points reach the
        // second row as another point's first)
  Both, // both rows of a bilinear read: sparse points
};

// How to prefetch the block after the current one, judged on the current
// block (prepared: `ready`) and the one before it. Points that keep to a small
// window which the block before also read are served from the caches; points
// sparser than one per two rows get both rows of their bilinear taps; others
// (lines, dense points) only their first rows. A block that failed its check
// says nothing: fetch everything.
class CFetchPlan {
public:
  explicit CFetchPlan(std::ptrdiff_t pixelBytes) noexcept : m_dPixelBytes(static_cast<double>(pixelBytes)) {}

  /// The fetch for the next block, from the current block's n points and
  /// their box (smallest x and y, largest x and y; read only when `ready`).
  EFetch Next(bool ready, const double* box, unsigned int n) noexcept;

private:
  // A window of pixels this size stays in a core's caches (half of a 512 KiB L2).
  static constexpr double kCachedBytes = 256.0 * 1024.0;
  double m_dPixelBytes;
  double m_Box[4] = {0.0, 0.0, 0.0, 0.0};
  bool m_bHave = false;
};

} // namespace vyr::image
