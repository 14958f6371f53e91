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

/// How the diagonal samples are produced. Both give the same bits: Serial adds
/// the step to each stored sample in turn (the rule itself); Segmented finds
/// the stretches over which that addition adds one constant rounded increment
/// and fills them without the chain of additions.
enum class EStepping { Serial, Segmented };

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
                          TVyrPoint<double, 6>* out, EEdition edition = kBuiltEdition,
                          EStepping stepping = EStepping::Segmented) noexcept;

/// Writes `count` points (count >= 1): out[0] = start and
/// out[k] = out[k - 1] + (sx, sy), each coordinate rounded after every
/// addition. Any start and steps are accepted (negative, zero, subnormal,
/// infinite, NaN); both steppings give identical bits for all of them.
void StepSerial(const TVyrPoint<double, 6>& start, double sx, double sy, unsigned int count,
                TVyrPoint<double, 6>* out) noexcept;
void StepSegmented(const TVyrPoint<double, 6>& start, double sx, double sy, unsigned int count,
                   TVyrPoint<double, 6>* out) noexcept;

} // namespace vyr::line
