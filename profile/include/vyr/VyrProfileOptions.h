// VyrProfileOptions.h: SVyrProfileOptions, how CVyrProfiler turns a path into
// values: the band's width, the reduction across it, and how the image is
// read (interpolation order, border mode, fill value).
//
//   SVyrProfileOptions options;   // width 1, linear, 0 beyond the border
//   options.width = 5;            // five parallel paths one pixel apart
//   options.reduce = VYR_REDUCE_MEDIAN;
#pragma once

#include <vyr/VyrPixelType.h>
#include <vyr/VyrReadOptions.h>

/// What becomes of the `width` values read across the band at each sample.
/// Sums (of the mean, the sum and a median's two middle values) add the
/// values in the order of the rows, pairwise as numpy sums them, so that the
/// results equal numpy's reductions of the same values to the bit.
enum EVyrReduce : int {
  VYR_REDUCE_MEAN = 0,   ///< their arithmetic mean
  VYR_REDUCE_MEDIAN = 1, ///< the middle value, or the mean of the two middle ones
  VYR_REDUCE_MIN = 2,
  VYR_REDUCE_MAX = 3,
  VYR_REDUCE_SUM = 4,
  VYR_REDUCE_NONE = 5, ///< kept: one row of values per offset
};

/// True for the six reductions above.
constexpr bool VyrIsReduce(int reduce) noexcept { return reduce >= VYR_REDUCE_MEAN && reduce <= VYR_REDUCE_NONE; }

struct SVyrProfileOptions {
  /// Parallel paths read at each sample, 1 or more, one pixel apart along the
  /// path's normal at offsets -(width - 1) / 2 ... +(width - 1) / 2.
  int width = 1;
  EVyrReduce reduce = VYR_REDUCE_MEAN;
  /// 0 nearest, 1 linear, 3 cubic B-spline.
  int order = 1;
  EVyrBorderMode mode = VYR_BORDER_CONSTANT;
  /// The value beyond the border for VYR_BORDER_CONSTANT.
  double cval = 0.0;
  /// The type each value read is stored as before the reduction: F64 keeps
  /// the exact doubles; U8 and U16 round half up (by adding 0.5 and
  /// truncating) and saturate, F32 rounds to the nearest float, as an image
  /// of that type would hold the value. F32 values are also reduced in single
  /// precision (as numpy reduces float32 arrays); all others in double.
  EVyrPixelType tapType = VYR_PIXEL_F64;
};
