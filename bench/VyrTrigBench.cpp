// The circle calculator's trigonometry per call, against the platform's libm
// on the same arguments: angles over the calculator's range, and atan2 of
// integer-valued pairs like its cross and dot products.
#include "VyrTrig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Calls timed in one pass of a benchmark loop. Angles() holds this many values, Coordinates()
// twice as many, since pair k sits at 2k and 2k + 1.
constexpr std::size_t kCount = 4096;

// Filled on the first call and kept, with a fixed seed, so the own and libm runs of a process work
// on the same arguments.
const std::vector<double>& Angles() {
  static const std::vector<double> angles = [] {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> pick(-7.0, 7.0);
    std::vector<double> v(kCount);
    for (double& a : v) {
      a = pick(random);
    }
    return v;
  }();
  return angles;
}

const std::vector<double>& Coordinates() {
  static const std::vector<double> coordinates = [] {
    std::mt19937_64 random(12);
    // Integers up to 2^40 in magnitude fit a double's 53-bit significand, so the cast below is
    // exact.
    std::uniform_int_distribution<std::int64_t> pick(-(std::int64_t{1} << 40), std::int64_t{1} << 40);
    std::vector<double> v(2 * kCount);
    for (double& c : v) {
      c = static_cast<double>(pick(random));
    }
    return v;
  }();
  return coordinates;
}

// Differences from libm of at most one unit in the last place (libm is not
// correctly rounded everywhere); anything more is a fault.
bool CloseToLibm(double ours, double libm) {
  // Aiming nextafter at 2 * libm steps away from zero for either sign: at 1.0 the tolerance is
  // 2^-52. A libm result of 0 gives tolerance 0 and so demands equality; NaN fails.
  return std::fabs(ours - libm) <= std::fabs(std::nextafter(libm, 2.0 * libm) - libm);
}

// Taking f as a template parameter lets each lambda be inlined. The sum handed to DoNotOptimize
// keeps the calls from being dropped as unused.
template <class F> void BM_Angles(benchmark::State& state, F f) {
  const std::vector<double>& angles = Angles();
  for (auto _ : state) {
    double sum = 0.0;
    for (const double a : angles) {
      sum += f(a);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}

void BM_Sin(benchmark::State& state, bool own) {
  // Checked before the timed loop for both variants; a mismatch returns without timing anything.
  for (const double a : Angles()) {
    if (!CloseToLibm(vyr::trig::Sin(a), std::sin(a))) {
      state.SkipWithError("sine off");
      return;
    }
  }
  if (own) {
    BM_Angles(state, [](double a) { return vyr::trig::Sin(a); });
  } else {
    BM_Angles(state, [](double a) { return std::sin(a); });
  }
}
BENCHMARK_CAPTURE(BM_Sin, own, true);
BENCHMARK_CAPTURE(BM_Sin, libm, false);

// One item is one angle with both results; adding s and c keeps both in use.
void BM_SinCos(benchmark::State& state, bool own) {
  if (own) {
    BM_Angles(state, [](double a) {
      double s = 0.0;
      double c = 0.0;
      vyr::trig::SinCos(a, &s, &c);
      return s + c;
    });
  } else {
    BM_Angles(state, [](double a) { return std::sin(a) + std::cos(a); });
  }
}
BENCHMARK_CAPTURE(BM_SinCos, own, true);
BENCHMARK_CAPTURE(BM_SinCos, libm, false);

void BM_Atan2(benchmark::State& state, bool own) {
  const std::vector<double>& c = Coordinates();
  for (std::size_t k = 0; k < kCount; ++k) {
    if (!CloseToLibm(vyr::trig::Atan2(c[2 * k], c[2 * k + 1]), std::atan2(c[2 * k], c[2 * k + 1]))) {
      state.SkipWithError("atan2 off");
      return;
    }
  }
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t k = 0; k < kCount; ++k) {
      // Both variants test the flag here, so its cost falls on each alike.
      sum += own ? vyr::trig::Atan2(c[2 * k], c[2 * k + 1]) : std::atan2(c[2 * k], c[2 * k + 1]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCount));
}
BENCHMARK_CAPTURE(BM_Atan2, own, true);
BENCHMARK_CAPTURE(BM_Atan2, libm, false);

} // namespace
