#include "VyrLineSampling.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VYR_LINE_SSE2 1
#endif

namespace vyr::line {
namespace {

// A 128-bit unsigned integer, enough for the exact squares below. Written with
// 32-bit halves so that it also serves targets without a native 128-bit type.
struct SU128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

SU128 Mul64(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t aLo = a & 0xffffffffu;
  const std::uint64_t aHi = a >> 32;
  const std::uint64_t bLo = b & 0xffffffffu;
  const std::uint64_t bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo;
  const std::uint64_t lh = aLo * bHi;
  const std::uint64_t hl = aHi * bLo;
  const std::uint64_t hh = aHi * bHi;
  const std::uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xffffffffu)};
}

SU128 Add(SU128 a, SU128 b) noexcept {
  const std::uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}

SU128 ShiftLeft(SU128 a, int k) noexcept {
  if (k == 0) {
    return a;
  }
  if (k >= 64) {
    return {a.lo << (k - 64), 0};
  }
  return {(a.hi << k) | (a.lo >> (64 - k)), a.lo << k};
}

bool Less(SU128 a, SU128 b) noexcept { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

// Correctly rounded square root of s < 2^66. Below 2^53, s is exact as a
// double and sqrt is correctly rounded. Above, the estimate is moved until s
// lies between the squares of the midpoints to its neighbours (s, a whole
// number, is never a midpoint's square).
double Sqrt(SU128 s) noexcept {
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  if (s.hi == 0 && s.lo < kExact) {
    return std::sqrt(static_cast<double>(s.lo));
  }
  double c = std::sqrt(std::ldexp(static_cast<double>(s.hi), 64) + static_cast<double>(s.lo));
  for (;;) {
    int exponent = 0;
    const double fraction = std::frexp(c, &exponent);
    const auto whole = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int e = exponent - 53; // c = whole * 2^e, with e between -26 and -20 here
    // Midpoints in units of 2^(e - 2); below a power of two the spacing halves.
    const std::uint64_t upper = 4 * whole + 2;
    const std::uint64_t lower = whole == kExact / 2 ? 4 * whole - 1 : 4 * whole - 2;
    const SU128 scaled = ShiftLeft(s, 4 - 2 * e);
    if (!Less(scaled, Mul64(upper, upper))) {
      c = std::nextafter(c, INFINITY);
    } else if (Less(scaled, Mul64(lower, lower))) {
      c = std::nextafter(c, 0.0);
    } else {
      return c;
    }
  }
}

// Why runs of one increment exist. Within a binade (magnitudes from 2^e to
// 2^(e+1), one sign) the doubles are exactly the multiples of one spacing u.
// Adding a step s to a multiple v of u and rounding into the same binade
// gives v + round(s / u) * u: the same increment for every v, unless s / u
// lies halfway between two integers. Then the tie goes to the even multiple,
// and from an even v the even neighbour is again v plus one fixed amount. So
// once a value has been rounded inside the binade from a predecessor on its
// grid, every further step that stays strictly inside the binade adds the
// same increment d, and v + j * d is exact (j * d is a multiple of u below
// 2^e). Values on the binade's edges are left to single steps: below the
// lower edge the spacing halves and the rounding differs.
struct SRun {
  unsigned int steps; // steps after the anchor that repeat the increment
  double increment;
};

// v0, v1, v2: consecutive values of one coordinate, v1 = v0 + s and
// v2 = v1 + s, each rounded. Returns how many steps after v2, at most
// `limit`, add exactly v2 - v1.
SRun RunOf(double v0, double v1, double v2, unsigned int limit) noexcept {
  if (std::bit_cast<std::uint64_t>(v1) == std::bit_cast<std::uint64_t>(v2) && v2 == v2) {
    // A fixed point: v2 + s repeats v1 + s. A zero of v2's sign keeps every
    // bit of v2 when added, signed zeros and infinities included.
    return {limit, std::copysign(0.0, v2)};
  }
  const std::uint64_t exponent = std::bit_cast<std::uint64_t>(v1) & 0x7ff0000000000000u;
  if (exponent == 0x7ff0000000000000u || v1 == 0.0) {
    return {0, 0.0};
  }
  // The binade of v1 as an open interval (the largest one open up to
  // infinity). Subnormals share the spacing of the smallest normal binade.
  const double lo = exponent == 0 ? 0.0 : std::bit_cast<double>(exponent);
  const double hi = exponent == 0 ? DBL_MIN : 2.0 * lo;
  const double low = v1 > 0.0 ? lo : -hi;
  const double high = v1 > 0.0 ? hi : -lo;
  // v0 must lie on the binade's grid, as every double of at least its lower
  // edge does; v2 must have been rounded inside it.
  if (!(std::fabs(v0) >= lo || v0 == 0.0) || !(v2 > low && v2 < high)) {
    return {0, 0.0};
  }
  const double d = v2 - v1; // exact: both are multiples of u in one binade
  const double edge = d > 0.0 ? high : low;
  // Steps j with v2 + j * d strictly inside: j < (edge - v2) / d. The
  // difference is exact, the quotient nearly so: the count is lowered until
  // its last value lies inside. (Rounding is monotonic and the edge is a
  // double, so a value beyond the edge is never computed inside.)
  const double q = (edge - v2) / d;
  if (!(q > 1.0)) {
    return {0, d};
  }
  unsigned int j = q > static_cast<double>(limit) ? limit : static_cast<unsigned int>(std::ceil(q)) - 1u;
  while (j > 0) {
    const double last = v2 + static_cast<double>(j) * d;
    if (last > low && last < high) {
      break;
    }
    --j;
  }
  return {j, d};
}

// out[i] = (x + (i + 1) * dx, y + (i + 1) * dy) for i < n. Every value is
// exact (see RunOf), so chains that add 4 * d give the same bits.
void FillRun(TVyrPoint<double, 6>* out, double x, double y, double dx, double dy, unsigned int n) noexcept {
  unsigned int i = 0;
#ifdef VYR_LINE_SSE2
  const __m128d base = _mm_set_pd(y, x);
  const __m128d step = _mm_set_pd(dy, dx);
  const __m128d step4 = _mm_mul_pd(_mm_set1_pd(4.0), step);
  __m128d a0 = _mm_add_pd(base, step);
  __m128d a1 = _mm_add_pd(base, _mm_mul_pd(_mm_set1_pd(2.0), step));
  __m128d a2 = _mm_add_pd(base, _mm_mul_pd(_mm_set1_pd(3.0), step));
  __m128d a3 = _mm_add_pd(base, step4);
  for (; i + 4 <= n; i += 4) {
    // x and y are adjacent in the point: one 16-byte store each.
    _mm_storeu_pd(&out[i].x, a0);
    _mm_storeu_pd(&out[i + 1].x, a1);
    _mm_storeu_pd(&out[i + 2].x, a2);
    _mm_storeu_pd(&out[i + 3].x, a3);
    a0 = _mm_add_pd(a0, step4);
    a1 = _mm_add_pd(a1, step4);
    a2 = _mm_add_pd(a2, step4);
    a3 = _mm_add_pd(a3, step4);
  }
  if (i < n) {
    _mm_storeu_pd(&out[i++].x, a0);
  }
  if (i < n) {
    _mm_storeu_pd(&out[i++].x, a1);
  }
  if (i < n) {
    _mm_storeu_pd(&out[i].x, a2);
  }
#else
  for (; i < n; ++i) {
    const double j = static_cast<double>(i + 1u);
    out[i].x = x + j * dx;
    out[i].y = y + j * dy;
  }
#endif
}

} // namespace

double Length(double dx, double dy) noexcept {
  const auto a = static_cast<std::uint64_t>(dx);
  const auto b = static_cast<std::uint64_t>(dy);
  // a, b <= 2^32: each square is at most 2^64, computed exactly in 128 bits.
  return Sqrt(Add(Mul64(a, a), Mul64(b, b)));
}

std::int32_t RoundCount(double length) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(length + 6755399441055744.0);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xffffffffu));
}

unsigned int WriteSamples(const TVyrPoint<double, 6>& p0, const TVyrPoint<double, 6>& p1, double length,
                          TVyrPoint<double, 6>* out, EEdition edition, EStepping stepping) noexcept {
  if (p0.x == p1.x || p0.y == p1.y) {
    // Vertical (a single point included, which counts as one) or
    // horizontal: whole-number coordinates one apart from p0 to p1, both
    // included. Each is exact, so sample k is p0 plus k steps.
    const bool vertical = p0.x == p1.x;
    const double from = vertical ? p0.y : p0.x;
    const double to = vertical ? p1.y : p1.x;
    const double s = from < to ? 1.0 : -1.0;
    // The count modulo 2^32, as a counter of the samples would have it.
    const auto count = static_cast<unsigned int>(static_cast<std::uint64_t>(std::fabs(to - from) + 1.0));
    out[0].x = p0.x;
    out[0].y = p0.y;
    if (count > 1) {
      FillRun(out + 1, p0.x, p0.y, vertical ? 0.0 : s, vertical ? s : 0.0, count - 1);
    }
    return count;
  }
  double sx = 0.0;
  double sy = 0.0;
  if (edition == EEdition::Earlier) {
    const double r = 1.0 / length;
    sx = (p1.x - p0.x) * r;
    sy = (p1.y - p0.y) * r;
  } else {
    sx = (p1.x - p0.x) / length;
    sy = (p1.y - p0.y) / length;
  }
  // One sample for each whole number i with 0 <= i < L: ceil(L) of them, and
  // at least the start point. L stays below 2^32 for any image whose sides
  // fit in an int.
  const unsigned int m = length > 1.0 ? static_cast<unsigned int>(static_cast<std::uint64_t>(std::ceil(length))) : 1u;
  const TVyrPoint<double, 6> start(p0.x, p0.y);
  if (stepping == EStepping::Serial) {
    StepSerial(start, sx, sy, m, out);
  } else {
    StepSegmented(start, sx, sy, m, out);
  }
  return m;
}

void StepSerial(const TVyrPoint<double, 6>& start, double sx, double sy, unsigned int count,
                TVyrPoint<double, 6>* out) noexcept {
  out[0].x = start.x;
  out[0].y = start.y;
  // Each sample is the stored one before it plus the step, so rounding
  // accumulates exactly as the serial rule prescribes.
  for (unsigned int k = 1; k < count; ++k) {
    out[k].x = out[k - 1].x + sx;
    out[k].y = out[k - 1].y + sy;
  }
}

void StepSegmented(const TVyrPoint<double, 6>& start, double sx, double sy, unsigned int count,
                   TVyrPoint<double, 6>* out) noexcept {
  out[0].x = start.x;
  out[0].y = start.y;
  double x0 = start.x;
  double y0 = start.y;
  unsigned int k = 1;
  while (k < count) {
    // Two serial steps anchor a run: the first lands in a binade, the second
    // gives the increment that every further step within it repeats.
    const double x1 = x0 + sx;
    const double y1 = y0 + sy;
    out[k].x = x1;
    out[k].y = y1;
    if (++k == count) {
      break;
    }
    const double x2 = x1 + sx;
    const double y2 = y1 + sy;
    out[k].x = x2;
    out[k].y = y2;
    ++k;
    const SRun rx = RunOf(x0, x1, x2, count - k);
    const SRun ry = RunOf(y0, y1, y2, rx.steps);
    const unsigned int run = std::min(rx.steps, ry.steps);
    FillRun(out + k, x2, y2, rx.increment, ry.increment, run);
    k += run;
    x0 = out[k - 1].x;
    y0 = out[k - 1].y;
  }
}

} // namespace vyr::line
