// VyrDoubleDouble.h: the double-double arithmetic of the trigonometry.
// Internal to VyrTrig.cpp, which it is included into once.
//
// Double-double arithmetic: a value is hi + lo, both doubles. The error-free
// transformations below (TwoSum, Dekker's TwoProd with Veltkamp's split, no
// fused multiply-add) give the exact rounding error of one addition or
// multiplication as a second double; Add, Mul and Div are the accurate
// double-double operations of Joldes, Muller and Popescu (2017), relative
// errors below 3u^2, 7u^2 and 15u^2 (u = 2^-53).
#pragma once

#include "VyrTrig.h"

#include <bit>
#include <cstdint>

namespace vyr::trig {

namespace {

using detail::DD;

// The fast paths are short chains of operations: they are inlined whole into
// the public functions (GCC otherwise keeps some helpers out of line and
// passes their double-double results through memory); the rare paths stay out
// of line.
#if defined(__GNUC__)
#define VYR_TRIG_INLINE inline __attribute__((always_inline))
#define VYR_TRIG_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define VYR_TRIG_INLINE __forceinline
#define VYR_TRIG_NOINLINE __declspec(noinline)
#else
#define VYR_TRIG_INLINE inline
#define VYR_TRIG_NOINLINE
#endif

/// |x| by clearing the sign bit (no branch on the sign).
VYR_TRIG_INLINE double Abs(double x) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffu);
}
/// v with the sign of s flipped in when s is negative: v * sign(s), exactly.
VYR_TRIG_INLINE double WithSignOf(double v, double s) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) ^
                               (std::bit_cast<std::uint64_t>(s) & 0x8000000000000000u));
}
VYR_TRIG_INLINE bool SignBit(double x) noexcept { return (std::bit_cast<std::uint64_t>(x) >> 63) != 0; }

/// a + b exactly, for |a| >= |b| or a == 0.
VYR_TRIG_INLINE DD FastTwoSum(double a, double b) noexcept {
  const double s = a + b;
  return {s, b - (s - a)};
}

/// a + b exactly, any order.
VYR_TRIG_INLINE DD TwoSum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

/// a = hi + lo, each with at most 26 significant bits (|a| < 2^995).
VYR_TRIG_INLINE void Split(double a, double* hi, double* lo) noexcept {
  const double c = 134217729.0 * a; // 2^27 + 1
  *hi = c - (c - a);
  *lo = a - *hi;
}

/// The leading 26 significant bits of a (truncated toward zero): a - High26(a)
/// is exact and has at most 27 significant bits, smaller than a by 2^-25 or
/// more. The product of a 26-bit and a 27-bit double is exact (barring
/// underflow), so a product of a double by a 26-bit one is exact as the sum
/// of two products, without Dekker's error terms.
VYR_TRIG_INLINE double High26(double a) noexcept {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & 0xfffffffff8000000u);
}

/// a * b exactly, barring underflow of the error term.
VYR_TRIG_INLINE DD TwoProd(double a, double b) noexcept {
  const double p = a * b;
  double ah = 0.0;
  double al = 0.0;
  double bh = 0.0;
  double bl = 0.0;
  Split(a, &ah, &al);
  Split(b, &bh, &bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD x, DD y) noexcept {
  const DD s = TwoSum(x.hi, y.hi);
  const DD t = TwoSum(x.lo, y.lo);
  const DD v = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(v.hi, t.lo + v.lo);
}

VYR_TRIG_INLINE DD Neg(DD x) noexcept { return {-x.hi, -x.lo}; }

/// hi + lo with |lo| <= ulp(hi) / 2, hi the rounded sum, for |hi| >= |lo|.
VYR_TRIG_INLINE DD Normalise(DD x) noexcept { return FastTwoSum(x.hi, x.lo); }

DD Mul(DD x, DD y) noexcept {
  const DD c = TwoProd(x.hi, y.hi);
  return FastTwoSum(c.hi, c.lo + (x.hi * y.lo + x.lo * y.hi));
}

DD Div(DD x, DD y) noexcept {
  const double th = x.hi / y.hi;
  const DD r = Mul(y, DD{th, 0.0});
  const double d = (x.hi - r.hi) + (x.lo - r.lo);
  return FastTwoSum(th, d / y.hi);
}

} // namespace

} // namespace vyr::trig
