// VyrTrig.cpp: sine, cosine and arc tangent from IEEE double operations
// alone. The choices and the error bounds are documented in VyrTrig.h; the
// constants come from scripts/fixtures/make_trig_reference.py; the double-double arithmetic
// is in VyrDoubleDouble.h.
#include "VyrTrig.h"

#include "VyrDoubleDouble.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VYR_TRIG_SSE2 1
#endif

namespace vyr::trig {

namespace {

using detail::DD;

struct Bits2 {
  std::uint64_t hi;
  std::uint64_t lo;
};

#include "VyrTrigTables.inc"

constexpr double FromBits(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }
constexpr DD FromBits(Bits2 b) noexcept { return {FromBits(b.hi), FromBits(b.lo)}; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
/// Adding and subtracting it rounds a double below 2^51 in magnitude to an
/// integer (ties to even).
constexpr double kRoundMagic = 0x1.8p52;
constexpr double kDomain = 1024.0;

/// sum_k poly[k] u^k by Horner's rule: the terms from u^D on in double (on
/// u_hi and the coefficients' leading parts), the first D in double-double.
/// With |u| < 1/2 and coefficients decreasing, the double part's relative
/// error (a few units of 2^-53) weighs as much as its share of the sum,
/// |poly[D] u^D| against |poly[0]|: the callers choose D so that this stays
/// below their need.
template <std::size_t D, std::size_t N> DD Horner(const Bits2 (&poly)[N], DD u) noexcept {
  static_assert(D >= 1 && D < N);
  double tail = FromBits(poly[N - 1].hi);
  for (std::size_t k = N - 1; k-- > D;) {
    tail = tail * u.hi + FromBits(poly[k].hi);
  }
  DD p{tail, 0.0};
  for (std::size_t k = D; k-- > 0;) {
    p = Add(Mul(p, u), FromBits(poly[k]));
  }
  return p;
}

// ---------------------------------------------------------------- sin, cos
//
// x = n pi/256 + t, |t| <= pi/512 (a little more where n was rounded the
// other way at a tie). With m = n mod 512 = 128 q + i, n pi/256 = q pi/2 +
// i pi/256, and sin x (or cos x, which is sin(x + pi/2): m + 128) is
// A cos t + B sin t with A and B from the table of sin(i pi/256):
//   q = 0: (S_i, C_i)   q = 1: (C_i, -S_i)   q = 2: (-S_i, -C_i)   q = 3: (-C_i, S_i)
// For every i and t, |A cos t + B sin t| >= (|A| + |B| |t|) / 3, so errors
// bounded relative to |A| and |B t| are bounded relative to the result.

struct Reduction {
  int n;
  double nd; // n as a double
};

Reduction Quotient(double x) noexcept {
  const double k = (x * FromBits(kInvPiOver256) + kRoundMagic) - kRoundMagic;
  return {static_cast<int>(k), k}; // |k| < 2^17 for |x| <= 1024
}

/// The coefficients A and B for n (cosine: n + 128).
void Coefficients(int n, bool cosine, DD* a, DD* b) noexcept {
  const auto m = (static_cast<unsigned int>(n) + (cosine ? 128u : 0u)) & 511u;
  const unsigned int i = m & 127u;
  const DD s = FromBits(kSinTable[i]);
  const DD c = FromBits(kSinTable[128u - i]);
  switch (m >> 7) {
  case 0: *a = s, *b = c; break;
  case 1: *a = c, *b = Neg(s); break;
  case 2: *a = Neg(s), *b = Neg(c); break;
  default: *a = Neg(c), *b = s; break;
  }
}

/// t = x - n pi/256 to about 2^-113 absolute: x - n P1 is exact (Sterbenz),
/// so is n P2 and its subtraction as a pair; n P3 is rounded.
DD ReduceFast(double x, double nd) noexcept {
  const double r1 = x - nd * FromBits(kPiOver256Parts[0]);
  const DD r = TwoSum(r1, -nd * FromBits(kPiOver256Parts[1]));
  return TwoSum(r.hi, r.lo - nd * FromBits(kPiOver256Parts[2]));
}

/// t = x - n pi/256 to 2^-104 relative plus 2^-160 absolute.
DD ReduceAccurate(double x, double nd) noexcept {
  const double r1 = x - nd * FromBits(kPiOver256Parts[0]);
  const DD r = TwoSum(r1, -nd * FromBits(kPiOver256Parts[1]));
  const DD t = Add(r, Neg(TwoProd(nd, FromBits(kPiOver256Parts[2]))));
  return Add(t, DD{-nd * FromBits(kPiOver256Parts[3]), 0.0});
}

/// A cos t + B sin t as hi + lo (not normalised), relative error below
/// 2^-64: the leading A + B_hi t_hi exactly, the rest in double, where each
/// rounding is at most 2^-53 of a term below 2^-15.7 |A| (A (cos t - 1)) or
/// 2^-17 |B t| (B t (sin t / t - 1)).
DD EvalFast(DD a, DD b, DD t) noexcept {
  const double u = t.hi * t.hi;
  const double s = u * (FromBits(kSinPoly[0].hi) + u * (FromBits(kSinPoly[1].hi) + u * FromBits(kSinPoly[2].hi)));
  const double cm1 = u * (FromBits(kCosPoly[0].hi) + u * (FromBits(kCosPoly[1].hi) + u * FromBits(kCosPoly[2].hi)));
  const DD p = TwoProd(b.hi, t.hi);
  const DD h = TwoSum(a.hi, p.hi);
  const double lo = b.hi * (t.lo + t.hi * s) + b.lo * t.hi + a.hi * cm1 + a.lo + p.lo + h.lo;
  return {h.hi, lo};
}

/// A cos t + B sin t in double-double: sin t = t + t u P(u) and
/// cos t - 1 = u Q(u), u = t^2, to degree 13 and 12 (truncation below
/// 2^-138 for |t| <= pi/512). t u P(u) is below 2^-17 |t| and A u Q(u) below
/// 2^-15.6 |A|, so P and Q need 2^-85 relative: their terms from u^2 on
/// (below 2^-41.5 and 2^-38.7 of the first) are summed in double.
DD EvalAccurate(DD a, DD b, DD t) noexcept {
  const DD u = Mul(t, t);
  const DD sinT = Add(t, Mul(t, Mul(Horner<2>(kSinPoly, u), u)));
  const DD cosM1 = Mul(Horner<2>(kCosPoly, u), u);
  return Add(a, Add(Mul(a, cosM1), Mul(b, sinT)));
}

/// The fast value's rounding when its error bound cannot change it.
VYR_TRIG_INLINE bool RoundsSafely(DD r, double bound, double* out) noexcept {
  const double left = r.hi + (r.lo - bound);
  const double right = r.hi + (r.lo + bound);
  if (left != right) {
    return false;
  }
  *out = left;
  return true;
}

double FastBound(DD r, int n) noexcept { return 0x1p-62 * Abs(r.hi) + (n != 0 ? 0x1p-112 : 0.0); }

/// The values for tiny and out-of-domain arguments; false for the others.
/// For 0 < |x| < 2^-26 the correctly rounded sin x is x (x^3 / 6 is below
/// half the spacing of the doubles next to x), for |x| < 2^-27 cos x
/// rounds to 1.
bool Special(double x, bool cosine, double* out) noexcept {
  const double ax = Abs(x);
  if (!(ax <= kDomain)) {
    *out = kNaN;
    return true;
  }
  if (ax < (cosine ? 0x1p-27 : 0x1p-26)) {
    *out = cosine ? 1.0 : x;
    return true;
  }
  return false;
}

/// The fast evaluation for |x| <= 8 from the nearest c = k/128: t = x - c is
/// exact, and sin x (cos x) = A cos t + B sin t with A = sin c, B = cos c
/// (A = cos c, B = -sin c). With u = t^2, s = sin t / t - 1 and cm1 = cos t - 1
/// by their series to u^3 (|t| <= 2^-8, truncation below 2^-79 of |A| and of
/// |B t|), and Bh, th the leading 26 bits of B_hi and t (High26):
///   A cos t + B sin t = A_hi + Bh th           (exact as a TwoSum)
///       + Bh (t - th) + (B_hi - Bh + B_lo) t + A_lo + A_hi cm1 + B_hi t s,
/// the first product and Bh (t - th) exact, the rest rounded. Absolute error
/// in units of 2^-70 T, T = |A| + |B t|, with |cm1| <= 2^-17, |s| <= 2^-18.58:
/// A_hi cm1 5.03 |A| (cm1 to 3 roundings of its size, the product's rounding,
/// A_lo cm1 left out), B_hi t s 2 |B t|, the three additions of terms near
/// 2^-17 T 1 T each, the rest below 0.02 T: below 8.05 units, 2^-66.99 T. The
/// rounding test's own additions err by at most 1.02 units more. The bound
/// returned is 2^-65 (|A_hi| + |Bh th|), over 3.5 times the sum. Where sin x
/// or cos x is small beside T (x near a multiple of pi/2) the rounding test
/// fails and the reduction by pi/256 takes over.
struct DyadicPoint {
  double t;   // |x| - k/128
  double th;  // High26(t)
  double tl;  // t - th
  double s;   // sin t / t - 1
  double cm1; // cos t - 1
  unsigned int k;
};

/// Adding it to 0 <= x < 2^44 rounds x to a multiple of 1/128 (ties to
/// even), which the low bits of the sum then count.
constexpr double kDyadicMagic = 0x1.8p45;

VYR_TRIG_INLINE DyadicPoint Dyadic(double ax) noexcept {
  const double shifted = ax + kDyadicMagic;
  const double c = shifted - kDyadicMagic;
  const double t = ax - c; // exact: c == 0, or c >= ax / 2 (Sterbenz)
  const double u = t * t;
  const double s = u * (FromBits(kSinPoly[0].hi) + u * (FromBits(kSinPoly[1].hi) + u * FromBits(kSinPoly[2].hi)));
  const double cm1 = u * (FromBits(kCosPoly[0].hi) + u * (FromBits(kCosPoly[1].hi) + u * FromBits(kCosPoly[2].hi)));
  const double th = High26(t);
  const auto k = static_cast<unsigned int>(std::bit_cast<std::uint64_t>(shifted) & 0x7ffu); // k <= 1024
  return {t, th, t - th, s, cm1, k};
}

/// A cos t + B sin t as hi + lo (not normalised) and its bound, as above.
VYR_TRIG_INLINE DD EvalDyadic(const DyadicPoint& d, double aHi, double aLo, double bHi, double bLo,
                              double* bound) noexcept {
  const double bh = High26(bHi);
  const double p = bh * d.th; // exact
  const DD h = TwoSum(aHi, p);
  const double small = ((bh * d.tl + ((bHi - bh) + bLo) * d.t) + aLo) + (aHi * d.cm1 + bHi * (d.t * d.s));
  *bound = 0x1p-65 * (Abs(aHi) + Abs(p));
  return {h.hi, h.lo + small};
}

constexpr double kDyadicLimit = 8.0;
/// Below it sin x rounds to x and cos x to 1 (see Special).
constexpr double kSinTiny = 0x1p-26;
constexpr double kCosTiny = 0x1p-27;

/// sin |x| or cos x by the dyadic table.
VYR_TRIG_INLINE DD SinCosDyadic(const DyadicPoint& d, bool cosine, double* bound) noexcept {
  const DD s = FromBits(kDyadicTable[d.k][0]);
  const DD c = FromBits(kDyadicTable[d.k][1]);
  return cosine ? EvalDyadic(d, c.hi, c.lo, -s.hi, -s.lo, bound) : EvalDyadic(d, s.hi, s.lo, c.hi, c.lo, bound);
}

/// The fast evaluation by the reduction by pi/256 (EvalFast), and its bound.
DD SinCosReducedAny(double x, bool cosine, double* bound) noexcept {
  const Reduction red = Quotient(x);
  DD a{};
  DD b{};
  Coefficients(red.n, cosine, &a, &b);
  const DD fast = EvalFast(a, b, ReduceFast(x, red.nd));
  *bound = FastBound(fast, red.n);
  return fast;
}

/// The first cheap approximation of sin x or cos x, and its bound.
DD SinCosFastAny(double x, bool cosine, double* bound) noexcept {
  const double ax = Abs(x);
  if (ax <= kDyadicLimit) {
    const DD r = SinCosDyadic(Dyadic(ax), cosine, bound);
    return (!cosine && x < 0.0) ? Neg(r) : r;
  }
  return SinCosReducedAny(x, cosine, bound);
}

VYR_TRIG_NOINLINE DD SinCosAccurateAny(double x, bool cosine) noexcept {
  const Reduction red = Quotient(x);
  DD a{};
  DD b{};
  Coefficients(red.n, cosine, &a, &b);
  return EvalAccurate(a, b, ReduceAccurate(x, red.nd));
}

/// Everything but the dyadic fast path: tiny and out-of-domain arguments,
/// then the evaluation by the reduction by pi/256, then the double-double
/// one. For |x| <= 8 this follows a dyadic value that did not round safely:
/// most such x lie near a zero of the function, where the dyadic bound (a
/// fraction of |A| + |B t|) is large beside the result and the bound of the
/// reduction by pi/256 (a fraction of the result) decides.
VYR_TRIG_NOINLINE double SinOrCosSlow(double x, bool cosine) noexcept {
  double out = 0.0;
  if (Special(x, cosine, &out)) {
    return out;
  }
  double bound = 0.0;
  const DD fast = SinCosReducedAny(x, cosine, &bound);
  if (RoundsSafely(fast, bound, &out)) {
    return out;
  }
  return SinCosAccurateAny(x, cosine).hi;
}

// ------------------------------------------------------------------- atan2
//
// For 0 < a <= b: atan(a / b) = atan(c) + atan(w), c = k / 64 the nearest,
// w = (z - c) / (1 + z c), |w| <= 2^-7, z = a / b in double-double; atan w
// by its series to w^17 (truncation below 2^-126). Reflections to the other
// octants (pi/2 - angle, pi - angle) subtract an angle of at most pi/4 from
// one of at least pi/2, so nothing cancels.

/// x * 2^e for |e| <= 1200, exact unless the result leaves the normal
/// range; in two steps so that each factor is a normal double.
VYR_TRIG_INLINE double Scale(double x, int e) noexcept {
  const int half = e / 2;
  const double f1 = FromBits(static_cast<std::uint64_t>(half + 1023) << 52);
  const double f2 = FromBits(static_cast<std::uint64_t>(e - half + 1023) << 52);
  return (x * f1) * f2;
}

VYR_TRIG_INLINE int Exponent(double x) noexcept {
  return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ffu) - 1023;
}

/// The reduction of a / b (1 <= b < 2, 2^-61 <= a <= b) shared by both
/// evaluations: z = a / b = zh + zl, the table index k and w's numerator
/// z - k/64 and denominator 1 + z k/64, each a double-double (the
/// denominator from an exact product, rounded once in its low part).
struct AtanReduction {
  unsigned int k;
  DD num;
  DD den;
};

AtanReduction ReduceRatio(double a, double b) noexcept {
  const double zh = a / b;
  const DD p = TwoProd(zh, b);
  const double zl = ((a - p.hi) - p.lo) / b; // a - zh b is exact
  const double kd = (zh * 64.0 + kRoundMagic) - kRoundMagic;
  const double c = kd * 0x1p-6;
  const DD cz = TwoProd(c, zh);
  const DD den = FastTwoSum(1.0, cz.hi);
  // zh - c is exact (Sterbenz, or c == 0).
  return {static_cast<unsigned int>(kd), TwoSum(zh - c, zl), {den.hi, den.lo + (cz.lo + c * zl)}};
}

/// atan(a / b) in double-double.
DD AtanAccurate(const AtanReduction& red) noexcept {
  const DD w = Div(red.num, FastTwoSum(red.den.hi, red.den.lo));
  const DD v = Mul(w, w);
  // w v P(v) is below 2^-15.6 |w|: P to 2^-85 relative, its terms from v^3
  // on (below 2^-44 of the first) in double.
  const DD atanW = Add(w, Mul(w, Mul(Horner<3>(kAtanPoly, v), v)));
  return Add(FromBits(kAtanTable[red.k]), atanW);
}

/// atan(a / b) as hi + lo (not normalised) for 1 <= b < 2, 2^-60 <= a <= b,
/// absolute error below 2^-72. With c = k/64 nearest to a / b,
/// w = (a - c b) / (b + c a), so that the quotient a / b serves only to pick
/// k: c times the 26-bit halves of b and a (High26) is exact, so a - c b is
/// exact as a TwoSum (a - c Bh by Sterbenz, or c == 0) and b + c a is found to
/// 2^-77 relative, normalised. w = wh + wl from one reciprocal: wh =
/// num_hi / den_hi to a few units, wl from the remainder num_hi - wh den_hi,
/// exact but for its smallest partial product (2^-103 relative), so w to
/// 2^-75 relative.
/// atan w - w = w v P(v), v = wh^2, to v^4 in double (|.| < 2^-22,
/// truncation below 2^-80, evaluation below 2^-73); atan(k/64) + wh exactly
/// (|atan(k/64)| >= |wh| or k == 0). The result is at least 2^-7.01 for
/// k >= 1 and near w for k == 0: below 2^-65 relative, also after the
/// reflections below (each adds two roundings of terms below 2^-22) and with
/// the rounding test's own additions.
VYR_TRIG_INLINE DD AtanFast(double a, double b) noexcept {
  const double z = a / b;
  const double shifted = z + 0x1.8p46; // z rounded to a multiple of 1/64 (ties to even)
  const double c = shifted - 0x1.8p46;
  const auto k = static_cast<unsigned int>(std::bit_cast<std::uint64_t>(shifted) & 0x7fu); // k <= 64
  const double bh = High26(b);
  const double ah = High26(a);
  const DD num = TwoSum(a - c * bh, -(c * (b - bh)));
  const DD den1 = FastTwoSum(b, c * ah); // b >= c a
  const DD den = FastTwoSum(den1.hi, den1.lo + c * (a - ah));
  const double inv = 1.0 / den.hi;
  const double wh = num.hi * inv;
  const double whh = High26(wh);
  const double whl = wh - whh;
  const double dh = High26(den.hi);
  const double dl = den.hi - dh;
  // num_hi - wh den_hi: the first difference is exact (Sterbenz: wh den_hi is
  // within 2^-51 of num_hi, whh dh within 2^-23 of it).
  const double rem = (((num.hi - whh * dh) - whh * dl) - whl * dh) - whl * dl;
  const double wl = (rem + (num.lo - wh * den.lo)) * inv;
  const double v = wh * wh;
  const double tail =
      wh * (v * (FromBits(kAtanPoly[0].hi) +
                 v * (FromBits(kAtanPoly[1].hi) + v * (FromBits(kAtanPoly[2].hi) + v * FromBits(kAtanPoly[3].hi)))));
  const DD t = FromBits(kAtanTable[k]);
  const DD h = FastTwoSum(t.hi, wh);
  return {h.hi, ((t.lo + wl) + tail) + h.lo};
}

/// The relative bound tested for AtanFast, 4 times its error.
constexpr double kAtanBound = 0x1p-63;

/// c - base for a double-double constant c >= 2 |base|, as hi + lo.
VYR_TRIG_INLINE DD SubtractFrom(DD c, DD base) noexcept {
  const DD h = TwoSum(c.hi, -base.hi);
  return {h.hi, h.lo + (c.lo - base.lo)};
}

/// The angle in the octant of (x, y) from the angle in the first: pi/2 -
/// angle when |y| > |x|, pi - angle when x < 0. Each subtracts at most pi/4
/// from pi/2, or pi/2 from pi: nothing cancels, the absolute error stays.
VYR_TRIG_INLINE DD Reflect(DD base, bool swap, bool xNeg) noexcept {
  if (swap) {
    base = SubtractFrom(FromBits(kPiOver2), base);
  }
  if (xNeg) {
    base = SubtractFrom(FromBits(kPi), base);
  }
  return base;
}

/// The reflection of the fast evaluation in one step, without branches:
/// C + s angle, octant = swap + 2 xNeg. pi - (pi/2 - angle) = pi/2 + angle.
/// Two roundings, of terms below 2^-22, as each step of Reflect.
constexpr Bits2 kOctantBase[4] = {{0u, 0u}, kPiOver2, kPi, kPiOver2};
constexpr double kOctantSign[4] = {1.0, -1.0, -1.0, 1.0};

VYR_TRIG_INLINE DD ReflectFast(DD base, unsigned int octant) noexcept {
  const DD c = FromBits(kOctantBase[octant]);
  const double sign = kOctantSign[octant];
  const DD h = TwoSum(c.hi, sign * base.hi); // exact; c.hi == 0 or c.hi >= 2 |base|
  return {h.hi, h.lo + (c.lo + sign * base.lo)};
}

/// 2^-e for the exponent e of a normal double (2^-1023 is subnormal, exact):
/// multiplying by it is exact unless the product underflows.
VYR_TRIG_INLINE double InversePow2(int e) noexcept {
  return e <= 1022 ? FromBits(static_cast<std::uint64_t>(1023 - e) << 52) : FromBits(std::uint64_t{1} << 51);
}

/// The double-double evaluation, reflected and rounded.
VYR_TRIG_NOINLINE double Atan2Slow(double a, double b, bool swap, bool xNeg) noexcept {
  return Normalise(Reflect(AtanAccurate(ReduceRatio(a, b)), swap, xNeg)).hi;
}

} // namespace

double Sin(double x) noexcept {
  const double ax = Abs(x);
  if (ax <= kDyadicLimit && ax >= kSinTiny) {
    double bound = 0.0;
    const DD fast = SinCosDyadic(Dyadic(ax), false, &bound);
    double out = 0.0;
    if (RoundsSafely(fast, bound, &out)) {
      return WithSignOf(out, x); // the rounding is symmetric
    }
    return SinOrCosSlow(x, false);
  }
  return SinOrCosSlow(x, false);
}

double Cos(double x) noexcept {
  const double ax = Abs(x);
  if (ax <= kDyadicLimit && ax >= kCosTiny) {
    double bound = 0.0;
    const DD fast = SinCosDyadic(Dyadic(ax), true, &bound);
    double out = 0.0;
    if (RoundsSafely(fast, bound, &out)) {
      return out;
    }
    return SinOrCosSlow(x, true);
  }
  return SinOrCosSlow(x, true);
}

void SinCos(double x, double* sine, double* cosine) noexcept {
  const double ax = Abs(x);
  if (!(ax <= kDyadicLimit) || ax < kSinTiny) {
    *sine = Sin(x);
    *cosine = Cos(x);
    return;
  }
  // The dyadic point and its polynomials serve both.
  const DyadicPoint d = Dyadic(ax);
#ifdef VYR_TRIG_SSE2
  // EvalDyadic and RoundsSafely for both at once, the sine in the low lane
  // and the cosine in the high one: the same operations in the same order,
  // so the same bits.
  const __m128d aHi = _mm_set_pd(FromBits(kDyadicTable[d.k][1].hi), FromBits(kDyadicTable[d.k][0].hi));
  const __m128d aLo = _mm_set_pd(FromBits(kDyadicTable[d.k][1].lo), FromBits(kDyadicTable[d.k][0].lo));
  const __m128d negateHigh = _mm_castsi128_pd(_mm_set_epi32(static_cast<int>(0x80000000u), 0, 0, 0));
  const __m128d bHi = _mm_xor_pd(_mm_shuffle_pd(aHi, aHi, 1), negateHigh); // cos, -sin
  const __m128d bLo = _mm_xor_pd(_mm_shuffle_pd(aLo, aLo, 1), negateHigh);
  const __m128d high26 = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(0xfffffffff8000000u)));
  const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
  const __m128d t = _mm_set1_pd(d.t);
  const __m128d bh = _mm_and_pd(bHi, high26);
  const __m128d p = _mm_mul_pd(bh, _mm_set1_pd(d.th));
  const __m128d hHi = _mm_add_pd(aHi, p); // TwoSum(aHi, p)
  const __m128d bb = _mm_sub_pd(hHi, aHi);
  const __m128d hLo = _mm_add_pd(_mm_sub_pd(aHi, _mm_sub_pd(hHi, bb)), _mm_sub_pd(p, bb));
  const __m128d small = _mm_add_pd(
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(bh, _mm_set1_pd(d.tl)), _mm_mul_pd(_mm_add_pd(_mm_sub_pd(bHi, bh), bLo), t)),
                 aLo),
      _mm_add_pd(_mm_mul_pd(aHi, _mm_set1_pd(d.cm1)), _mm_mul_pd(bHi, _mm_set1_pd(d.t * d.s))));
  const __m128d bound = _mm_mul_pd(_mm_set1_pd(0x1p-65), _mm_add_pd(_mm_and_pd(aHi, noSign), _mm_and_pd(p, noSign)));
  const __m128d lo = _mm_add_pd(hLo, small);
  const __m128d left = _mm_add_pd(hHi, _mm_sub_pd(lo, bound));
  const __m128d right = _mm_add_pd(hHi, _mm_add_pd(lo, bound));
  const int safe = _mm_movemask_pd(_mm_cmpeq_pd(left, right));
  double both[2];
  _mm_storeu_pd(both, left);
  *sine = (safe & 1) != 0 ? WithSignOf(both[0], x) : SinOrCosSlow(x, false);
  *cosine = (safe & 2) != 0 ? both[1] : SinOrCosSlow(x, true);
#else
  double bound = 0.0;
  const DD fastSin = SinCosDyadic(d, false, &bound);
  double out = 0.0;
  *sine = RoundsSafely(fastSin, bound, &out) ? WithSignOf(out, x) : SinOrCosSlow(x, false);
  const DD fastCos = SinCosDyadic(d, true, &bound);
  *cosine = RoundsSafely(fastCos, bound, &out) ? out : SinOrCosSlow(x, true);
#endif
}

double Atan2(double y, double x) noexcept {
  if (x != x || y != y) {
    return kNaN;
  }
  const bool yNeg = SignBit(y);
  const bool xNeg = SignBit(x);
  const DD pi = FromBits(kPi);
  const DD halfPi = FromBits(kPiOver2);
  if (y == 0.0) {
    return xNeg ? (yNeg ? -pi.hi : pi.hi) : y; // atan2(+-0, +-0) included
  }
  const double ax = Abs(x);
  const double ay = Abs(y);
  if (ax == kInf || ay == kInf) {
    double r = 0.0;
    if (ax == kInf && ay == kInf) {
      r = xNeg ? FromBits(kThreePiOver4.hi) : FromBits(kPiOver4.hi);
    } else if (ay == kInf) {
      r = halfPi.hi;
    } else {
      r = xNeg ? pi.hi : 0.0;
    }
    return yNeg ? -r : r;
  }
  if (x == 0.0) {
    return yNeg ? -halfPi.hi : halfPi.hi;
  }
  const bool swap = ay > ax;
  double a = swap ? ax : ay; // a <= b, both finite and nonzero
  double b = swap ? ay : ax;
  if (Exponent(b) == -1023) { // b subnormal, and so a: exact scaling
    a = Scale(a, 600);
    b = Scale(b, 600);
  }
  const double scale = InversePow2(Exponent(b));
  const double as = a * scale; // may underflow; then the ratio is tiny
  const double bs = b * scale; // 1 <= bs < 2, exact
  if (as < 0x1p-60) {
    // atan q = q - q^3 / 3 with q < 2^-60: the exact quotient of two doubles
    // is never within 2^-108 of its size of a midpoint, and q^2 / 3 is far
    // below that, so round(atan q) = round(q), the IEEE quotient. The
    // reflections need it only to 2^-113 absolute.
    const double q = a / b;
    if (!swap && !xNeg) {
      return yNeg ? -q : q;
    }
    const double r = Normalise(Reflect(DD{q, 0.0}, swap, xNeg)).hi;
    return yNeg ? -r : r;
  }
  const DD fast = ReflectFast(AtanFast(as, bs), (swap ? 1u : 0u) + (xNeg ? 2u : 0u));
  double r = 0.0;
  if (!RoundsSafely(fast, kAtanBound * Abs(fast.hi), &r)) {
    r = Atan2Slow(as, bs, swap, xNeg);
  }
  return WithSignOf(r, y);
}

namespace detail {

DD SinCosAccurate(double x, bool cosine) noexcept { return SinCosAccurateAny(x, cosine); }

DD SinCosFast(double x, bool cosine, double* bound) noexcept { return SinCosFastAny(x, cosine, bound); }

DD SinCosReduced(double x, bool cosine, double* bound) noexcept { return SinCosReducedAny(x, cosine, bound); }

DD Atan2Accurate(double y, double x) noexcept {
  const double ax = Abs(x);
  const double ay = Abs(y);
  const bool swap = ay > ax;
  const double a = swap ? ax : ay;
  const double b = swap ? ay : ax;
  const int eb = Exponent(b);
  const DD r = Normalise(Reflect(AtanAccurate(ReduceRatio(Scale(a, -eb), Scale(b, -eb))), swap, SignBit(x)));
  return SignBit(y) ? Neg(r) : r;
}

DD Atan2Fast(double y, double x, double* bound) noexcept {
  const double ax = Abs(x);
  const double ay = Abs(y);
  const bool swap = ay > ax;
  const double a = swap ? ax : ay;
  const double b = swap ? ay : ax;
  const int eb = Exponent(b);
  const DD r = ReflectFast(AtanFast(Scale(a, -eb), Scale(b, -eb)), (swap ? 1u : 0u) + (SignBit(x) ? 2u : 0u));
  *bound = kAtanBound * Abs(r.hi);
  return SignBit(y) ? Neg(r) : r;
}

} // namespace detail

} // namespace vyr::trig
