// VyrVolumeAxis.h: the rules by which a volume is read along each of its
// axes: folding a coordinate and a tap index back into the axis for a border
// mode, the taps and weights of orders 0, 1 and 3 around a coordinate, and
// the cubic B-spline prefilter of one line. They are the image's rules
// (host/image/src/VyrImageValues.cpp, VyrImageSpline.cpp) applied to one axis
// at a time, operation for operation, so that a volume read at a whole plane
// index gives what the plane itself gives. Internal to the profile layer.
#pragma once

#include <vyr/VyrReadOptions.h>

#include <cstddef>
#include <vector>

namespace vyr::volume {

/// Padding of the constant and nearest modes' coefficients on each side.
constexpr int kSplinePad = 12;

/// kSplinePad for the constant and nearest modes, else 0.
int PadFor(EVyrBorderMode mode) noexcept;

/// The nearest index of a coordinate: floor(c), or floor(c) + 1 where the
/// fraction is 0.5 or more.
double NearestIndex(double c) noexcept;

/// A finite coordinate beyond 0..len-1 folded back by `mode` (reflect,
/// mirror and wrap; the others unchanged); 0 for an axis of one sample.
double FoldCoordinate(double in, double len, EVyrBorderMode mode) noexcept;

/// A tap index outside 0..len-1 folded back into it (nearest, reflect,
/// wrap; mirror for the others, which the constant mode's spline taps use).
long long FoldTap(long long idx, long long len, EVyrBorderMode mode) noexcept;

/// The cubic B-spline weights of the four taps around a point at fraction x
/// past the second.
void CubicWeights(double x, double* w) noexcept;

/// The taps of one axis: their indices (-1 for a tap that reads the fill
/// value) and weights (order 1: weight[0] is the fraction).
struct SAxis {
  long long index[4];
  double weight[4];
};

/// Sets up the taps of finite coordinate `c` on an axis of `len` samples (the
/// padded length for order 3, `pad` added to the coordinate).
void SetUpAxis(double c, long long len, int pad, int order, EVyrBorderMode mode, SAxis& axis) noexcept;

/// The cubic B-spline prefilter in place on `lanes` lines side by side:
/// element i of lane l at c[i * step + l], n > 1 elements a line, the
/// recursions started from the extension of `mode`.
void FilterLines(double* c, std::ptrdiff_t n, std::ptrdiff_t step, std::ptrdiff_t lanes, EVyrBorderMode mode,
                 std::vector<double>& scratch);

} // namespace vyr::volume
