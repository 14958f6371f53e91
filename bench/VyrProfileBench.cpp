// Profiles of the profile layer on a 4096 x 4096 u8 image: a band of width 5
// along a 1,000-sample line, linear and cubic (the spline coefficients made
// once and kept by the profiler, as for repeated profiles of one image), and
// the making of the coefficients itself; and a band of width 15 mostly
// beyond the image (reflect mode), whose points fold back into it.
#include "VyrBenchData.h"

#include <vyr/VyrProfiler.h>
#include <vyr/VyrSplineCoefficients.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// 1,000 samples across the image at an angle: 945^2 + 324^2 = 999^2.
CVyrProfilePath BenchLine() {
  CVyrProfilePath path;
  path.SetLine(1000.25, 1200.75, 1945.25, 1524.75);
  return path;
}

// A linear, nearest-mode profile of width 1 is the point services' bilinear
// reading: check it before timing.
bool MatchesBilinear(const CVyrImage& image, const CVyrProfilePath& path, const CVyrProfiler& profiler) {
  SVyrProfileOptions options;
  options.mode = VYR_BORDER_NEAREST;
  CVyrProfileValues band;
  CVyrImage bilinear;
  bilinear.SetEmpty(VYR_PIXEL_F64);
  if (profiler.Profile(path, options, &band) != CVyrProfiler::ERR_NONE ||
      image.GetPixelSet(path.GetSamples(), &bilinear, true) != CVyrImage::ERR_NONE) {
    return false;
  }
  const auto* expected = static_cast<const double*>(bilinear.GetData());
  for (unsigned int i = 0; i < band.GetSampleCount(); ++i) {
    if (band.GetValue(0, i) != expected[i]) {
      return false;
    }
  }
  return true;
}

void BM_ProfileWidth5(benchmark::State& state, int order) {
  const CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1);
  const CVyrProfilePath path = BenchLine();
  CVyrProfiler profiler(&image);
  if (path.GetSampleCount() != 1000 || !MatchesBilinear(image, path, profiler)) {
    state.SkipWithError("the profile differs from the bilinear reading");
    return;
  }
  SVyrProfileOptions options;
  options.width = 5;
  options.order = order;
  options.mode = VYR_BORDER_REFLECT;
  CVyrProfileValues profile;
  // The first cubic profile makes the coefficients; the loop reuses them.
  if (profiler.Profile(path, options, &profile) != CVyrProfiler::ERR_NONE) {
    state.SkipWithError("the profile failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(profiler.Profile(path, options, &profile));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// A band of width 15 along a line of which about a tenth lies on the image,
// linear, reflect mode: each value as the value reading gives that point
// alone (checked before timing), the mean across.
void BM_ProfileOutside(benchmark::State& state) {
  const CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1);
  CVyrProfilePath path;
  path.SetLine(-12000.25, -9000.5, 16000.75, 12000.25);
  CVyrProfiler profiler(&image);
  SVyrProfileOptions options;
  options.width = 15;
  options.mode = VYR_BORDER_REFLECT;
  options.reduce = VYR_REDUCE_NONE;
  CVyrProfileValues band;
  if (profiler.Profile(path, options, &band) != CVyrProfiler::ERR_NONE) {
    state.SkipWithError("the profile failed");
    return;
  }
  const TVyrPhsPointList& points = band.GetPoints();
  const SVyrReadOptions read{1, VYR_BORDER_REFLECT, 0.0};
  for (unsigned int k = 0; k < points.GetSize(); k += 7) {
    const TVyrPhsPointList one{points[k]};
    double value = 0.0;
    if (image.GetValueSet(one, read, &value, 1, nullptr, 0) != CVyrImage::ERR_NONE || value != band.GetData()[k]) {
      state.SkipWithError("the band differs from its points read alone");
      return;
    }
  }
  options.reduce = VYR_REDUCE_MEAN;
  for (auto _ : state) {
    benchmark::DoNotOptimize(profiler.Profile(path, options, &band));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.GetSize()));
}

void BM_SplineCoefficients(benchmark::State& state) {
  const CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1);
  CVyrSplineCoefficients spline;
  const SVyrReadOptions options{3, VYR_BORDER_REFLECT, 0.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(image.GetSplineCoefficients(options, &spline));
  }
  state.SetItemsProcessed(state.iterations() * image.GetWidth() * image.GetHeight());
}

} // namespace

BENCHMARK_CAPTURE(BM_ProfileWidth5, linear, 1);
BENCHMARK_CAPTURE(BM_ProfileWidth5, cubic_cached, 3);
BENCHMARK(BM_ProfileOutside);
BENCHMARK(BM_SplineCoefficients)->Unit(benchmark::kMillisecond);
