// VyrTrig.h: the sine, cosine and arc tangent of the circle calculator, the
// same bits on every platform.
//
//   double s, c;
//   vyr::trig::SinCos(angle, &s, &c);
//   const double start = vyr::trig::Atan2(dy, dx);
//
// The platform's libm gives different last bits on different systems (and
// the 32-bit Windows runtime differs from glibc), so CVyrCircleCalc takes its
// trigonometry from here: plain IEEE double additions, subtractions,
// multiplications and divisions in round-to-nearest, no long double, no fused
// multiply-add (the build turns contraction off), no library call. Any
// compiler that keeps IEEE double semantics (SSE2 on 32-bit x86, which the
// build enforces) therefore returns the same bits.
//
// Accuracy: every result is the double nearest to a double-double
// approximation whose relative error is below 2^-98 (checked against mpmath
// at 400 bits by tests/VyrTrigTest.cpp). So the result is the correctly
// rounded value unless the exact value lies within 2^-98 of its size of a
// midpoint between two doubles, a chance of about 2^-44 for an arbitrary
// argument; even then the error is below 0.5 + 2^-44 units in the last place.
// None of the reference cases, which include the hardest to round of a pool
// of 60,000 random arguments per function, is such a case: all are correctly
// rounded. Functions of the platform's libm fail some of them (glibc's sin,
// cos and atan2 16, 25 and 11 of about 14,000; the 32-bit Windows runtime's
// sin and cos about 740 each).
//
// Each function first evaluates a cheaper approximation and returns its
// rounding when its error bound cannot move it across a midpoint, the common
// case; otherwise (about one sine or cosine in 2500, one arc tangent in 700)
// it evaluates the double-double one. The result does not depend on which
// path decided it. The cheap approximations: sin and cos of |x| <= 8 from a
// table of sin and cos of k/128 (x - k/128 is exact, no reduction by pi),
// error below 2^-66.9 of |A| + |B t| in the notation of VyrTrig.cpp, tested
// against 2^-65 of it; where that test fails (it is weak near the zeros of
// the function, where |A| + |B t| is large beside the result) and for
// 8 < |x| <= 1024 from the table of sin(k pi/256), error below 2^-64
// relative plus 2^-113 absolute, tested against 2^-62 and 2^-112; atan2 below
// 2^-65 relative, tested against 2^-63.
//
// Domain: Sin, Cos and SinCos support |x| <= 1024, where the reduction by
// multiples of pi/256 is exact to 2^-160; beyond it (and for infinities and
// NaN) they return NaN. The calculator's angles stay below 7 in magnitude.
// Atan2 supports every pair of doubles, with C's special values: signed
// zeros, infinities (atan2(+-inf, +inf) = +-pi/4, ...) and NaN.
#pragma once

namespace vyr::trig {

/// sin x for |x| <= 1024, NaN beyond. sin(-0) = -0.
double Sin(double x) noexcept;
/// cos x for |x| <= 1024, NaN beyond.
double Cos(double x) noexcept;
/// Both, with one argument reduction: the same bits as Sin and Cos.
void SinCos(double x, double* sine, double* cosine) noexcept;
/// The angle of (x, y) from +x, in [-pi, pi], correctly signed for zeros.
double Atan2(double y, double x) noexcept;

namespace detail {
/// A double-double value hi + lo with |lo| <= ulp(hi) / 2.
struct DD {
  double hi;
  double lo;
};
/// The double-double evaluations behind the functions above, for the
/// tests of their error bounds. `x` as for Sin; `cosine` selects cos x.
DD SinCosAccurate(double x, bool cosine) noexcept;
/// The cheap approximation of sin x or cos x and its error bound `*bound`:
/// for |x| <= 8 the dyadic one, beyond it SinCosReduced.
DD SinCosFast(double x, bool cosine, double* bound) noexcept;
/// The cheap approximation by the reduction by pi/256 and its error bound,
/// any |x| <= 1024 (below 8 the second one tried).
DD SinCosReduced(double x, bool cosine, double* bound) noexcept;
/// Atan2's approximation, for finite nonzero arguments whose ratio lies
/// within 2^-60 .. 2^60.
DD Atan2Accurate(double y, double x) noexcept;
/// Atan2's cheap approximation and its error bound, arguments as above.
DD Atan2Fast(double y, double x, double* bound) noexcept;
} // namespace detail

} // namespace vyr::trig
