// VyrReadOptions.h: how CVyrImage::GetValueSet reads an image at points
// between and beyond its pixels: the interpolation order, what the image
// holds beyond its border, and the value used there.
//
//   SVyrReadOptions options;            // linear, constant 0 beyond the border
//   options.order = 3;                  // cubic B-spline
//   options.mode = VYR_BORDER_REFLECT;
//   image.GetValueSet(points, options, values, count, inside, points.GetSize());
//
// The border modes extend each row and column of n pixels a b c d as below;
// interpolation then runs across the border as anywhere else.
#pragma once

/// What lies beyond the border of an image.
enum EVyrBorderMode : int {
  VYR_BORDER_CONSTANT = 0, ///< the fill value cval: k k k | a b c d | k k k
  VYR_BORDER_NEAREST = 1,  ///< the border pixel repeated: a a a | a b c d | d d d
  VYR_BORDER_REFLECT = 2,  ///< mirrored about the outer pixel edge: c b a | a b c d | d c b
  VYR_BORDER_MIRROR = 3,   ///< mirrored about the border pixel's centre: d c b | a b c d | c b a
  VYR_BORDER_WRAP = 4,     ///< the image repeated: b c d | a b c d | a b c
};

/// True for the five modes above.
constexpr bool VyrIsBorderMode(int mode) noexcept { return mode >= VYR_BORDER_CONSTANT && mode <= VYR_BORDER_WRAP; }

/// Options of CVyrImage::GetValueSet.
struct SVyrReadOptions {
  /// 0: the nearest pixel; 1: linear between the four pixels around the
  /// point; 3: cubic B-spline through the pixels (prefiltered, so that it
  /// passes through every pixel value).
  int order = 1;
  EVyrBorderMode mode = VYR_BORDER_CONSTANT;
  /// The value beyond the border for VYR_BORDER_CONSTANT.
  double cval = 0.0;
};
