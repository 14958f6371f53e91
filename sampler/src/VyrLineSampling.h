// Internal: the arithmetic of the line's samples, shared by CVyrRxLine, its
// tests, the benchmarks and the fuzz targets.
#pragma once

#include <vyr/VyrPoint.h>

#include <cstdint>

namespace vyr::line {

/// Which diagonal step to take: the later edition divides each difference by
/// the length; the earlier edition multiplies by its reciprocal.
enum class EEdition { Later, Earlier };

#ifdef VYR_EARLIER_EDITION
inline constexpr EEdition kBuiltEdition = EEdition::Earlier;
#else
inline constexpr EEdition kBuiltEdition = EEdition::Later;
#endif

/// sqrt(dx * dx + dy * dy), correctly rounded, for whole numbers
/// 0 <= dx, dy <= 2^32 given as doubles.
double Length(double dx, double dy) noexcept;

/// L rounded to the nearest integer, ties to even, through the addition of
/// 1.5 * 2^52: the low 32 bits of the sum's bit pattern, as a signed integer.
std::int32_t RoundCount(double length) noexcept;

/// Writes the samples from p0 toward p1 into out, which has room for at least
/// RoundCount(length) + 2 points; returns how many it wrote. `length` is the
/// line's L (1.0 for a single point).
unsigned int WriteSamples(const TVyrPoint<double, 6>& p0, const TVyrPoint<double, 6>& p1, double length,
                          TVyrPoint<double, 6>* out, EEdition edition = kBuiltEdition) noexcept;

} // namespace vyr::line
