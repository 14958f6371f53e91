#include "VyrLineSampling.h"

#include <bit>
#include <cmath>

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
                          TVyrPoint<double, 6>* out, EEdition edition) noexcept {
  unsigned int m = 0;
  if (p0.x == p1.x) {
    // Vertical, or a single point (which steps -1 and stops after one sample).
    const double s = p0.y < p1.y ? 1.0 : -1.0;
    for (double y = p0.y; y != p1.y + s; y += s, ++m) {
      out[m].x = p0.x;
      out[m].y = y;
    }
    return m;
  }
  if (p0.y == p1.y) {
    const double s = p0.x < p1.x ? 1.0 : -1.0;
    for (double x = p0.x; x != p1.x + s; x += s, ++m) {
      out[m].x = x;
      out[m].y = p0.y;
    }
    return m;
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
  out[0].x = p0.x;
  out[0].y = p0.y;
  m = 1;
  // Each sample is the stored one before it plus the step, so rounding
  // accumulates exactly as the serial rule prescribes.
  for (double i = 1.0; i < length; i += 1.0, ++m) {
    out[m].x = out[m - 1].x + sx;
    out[m].y = out[m - 1].y + sy;
  }
  return m;
}

} // namespace vyr::line
