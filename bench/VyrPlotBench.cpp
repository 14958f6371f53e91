// The command-line tool's plot of a profile against its distance, PNG, for
// 1e3 to 1e6 samples of noise over a slow wave: one curve, and a band of 5
// rows kept whole (--width 5 --reduce none). The time should grow with the
// samples, not with their square.
#include <vyr/VyrImageFile.h>
#include <vyr/VyrOutputFile.h>

#include "VyrMemorySink.h"
#include "VyrPlot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

SVyrProfile NoiseProfile(std::size_t samples, int rows) {
  SVyrProfile profile;
  profile.rows = rows;
  for (int r = 0; r < rows; ++r) {
    profile.offsets.push_back(r - (rows - 1) / 2.0);
  }
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < samples; ++i) {
    profile.distance.push_back(static_cast<double>(i));
    for (int r = 0; r < rows; ++r) {
      state = state * 1664525u + 1013904223u;
      const double wave = 100.0 * std::sin(static_cast<double>(i) * 12.0 / static_cast<double>(samples));
      profile.values.push_back(wave + r * 10.0 + static_cast<double>(state >> 24) / 8.0);
      profile.inside.push_back(1);
    }
  }
  return profile;
}

// The plot is a 720 x 420 picture with the curve's blue in every column of
// the plot area (x = 77 to 695).
bool PlotsEveryColumn(const SVyrProfile& profile) {
  char folder[] = "/tmp/vyr-plot-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    return false;
  }
  const std::string path = std::string(folder) + "/plot.png";
  CVyrMemorySink sink("bench");
  VyrWritePlot(profile, "bench", VYR_PLOT_PNG, sink);
  CVyrOutputFile out;
  bool ok = out.Open(path) &&
            std::fwrite(sink.GetBytes().data(), 1, sink.GetBytes().size(), out.GetStream()) == sink.GetBytes().size() &&
            out.Commit();
  std::vector<CVyrImage> pages;
  CVyrImageFile file;
  ok = ok && file.Read(path, &pages) && pages.size() == 1 && pages[0].GetWidth() == 720 &&
       pages[0].GetHeight() == 420 && pages[0].GetChannels() >= 3;
  for (int x = 77; ok && x <= 695; ++x) {
    bool blue = false;
    for (int y = 0; y < 420 && !blue; ++y) {
      blue = pages[0].GetValue(x, y, 2) - pages[0].GetValue(x, y, 0) > 100;
    }
    ok = blue;
  }
  std::remove(path.c_str());
  rmdir(folder);
  return ok;
}

void BM_Plot(benchmark::State& state, int rows) {
  const SVyrProfile profile = NoiseProfile(static_cast<std::size_t>(state.range(0)), rows);
  if (!PlotsEveryColumn(profile)) {
    state.SkipWithError("the plot lacks part of the curve");
    return;
  }
  for (auto _ : state) {
    CVyrMemorySink sink("bench");
    VyrWritePlot(profile, "bench", VYR_PLOT_PNG, sink);
    benchmark::DoNotOptimize(sink.GetBytes().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * rows);
}

} // namespace

BENCHMARK_CAPTURE(BM_Plot, curve, 1)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Plot, band_of_5, 5)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
