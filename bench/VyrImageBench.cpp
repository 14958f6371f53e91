// Extraction (nearest and bilinear) and injection on images of u8, u16 and
// f32 with 1 and 3 channels, along lines and at scattered points, with the
// pixels in cache (4096 x 4096) and out of it (images and point pools sized
// from the last-level cache, see VyrBenchData.h).
#include "VyrBenchData.h"
#include "VyrBenchScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One region per point set, the points installed as a host that computed or
// loaded them would; ExtractImg and InjectImg read them as a line's own.
std::vector<std::unique_ptr<CVyrRxLine>> Regions(CVyrImage& image, const SVyrScene& scene) {
  std::vector<std::unique_ptr<CVyrRxLine>> regions;
  for (const TVyrPhsPointList& set : scene.sets) {
    regions.push_back(std::make_unique<CVyrRxLine>(&image));
    regions.back()->SetPhysicalCoords(set);
  }
  return regions;
}

void BM_Extract(benchmark::State& state, EVyrPixelType type, int channels, bool bilinear, EVyrPath path,
                EVyrCache cache) {
  CVyrImage& image = BenchImage(type, channels, cache);
  const SVyrScene& scene = BenchScene(path, cache, image);
  const auto regions = Regions(image, scene);
  CVyrImage profile;
  // Check once: every value as the rule gives it (a sample of the pool).
  for (std::size_t i = 0; i < regions.size(); i += 16) {
    if (!regions[i]->ExtractImg(&profile, bilinear) ||
        CountMismatches(image, scene.sets[i], profile, bilinear, 3) != 0) {
      state.SkipWithError("the values differ from the rule");
      return;
    }
  }
  std::size_t next = 0;
  std::int64_t points = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(regions[next]->ExtractImg(&profile, bilinear));
    points += static_cast<std::int64_t>(scene.sets[next].GetSize());
    next = next + 1 == regions.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(points);
}

// Injects values into the nearest pixels; the later of two points on one
// pixel wins.
void BM_Inject(benchmark::State& state, EVyrPixelType type, int channels, EVyrPath path, EVyrCache cache) {
  CVyrImage& image = BenchImage(type, channels, cache);
  const SVyrScene& scene = BenchScene(path, cache, image);
  const auto regions = Regions(image, scene);
  // Values to write: what the first set reads, so the image keeps its range.
  CVyrImage values;
  regions[0]->ExtractImg(&values, false);
  const CVyrImage original = values;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (scene.sets[i].GetSize() > static_cast<unsigned int>(values.GetWidth())) {
      // A longer set takes more values: repeat the first set's.
      CVyrImage longer;
      longer.Create(static_cast<int>(scene.sets[i].GetSize()), 1, type, channels);
      for (int x = 0; x < longer.GetWidth(); ++x) {
        for (int c = 0; c < channels; ++c) {
          longer.SetValue(x, 0, original.GetValue(x % original.GetWidth(), 0, c), c);
        }
      }
      values = longer;
    }
  }
  // Check once: each pixel holds the value of the last point that falls on it.
  if (!regions[0]->InjectImg(&values)) {
    state.SkipWithError("injection refused");
    return;
  }
  std::unordered_map<std::int64_t, int> last;
  const TVyrPhsPointList& first = scene.sets[0];
  for (unsigned int i = 0; i < first.GetSize(); ++i) {
    const TVyrPhsPoint& p = first.GetStorage()[i];
    const auto px = static_cast<std::int64_t>(p.x - std::floor(p.x) >= 0.5 ? std::floor(p.x) + 1.0 : std::floor(p.x));
    const auto py = static_cast<std::int64_t>(p.y - std::floor(p.y) >= 0.5 ? std::floor(p.y) + 1.0 : std::floor(p.y));
    last[py * image.GetWidth() + px] = static_cast<int>(i);
  }
  for (const auto& [pixel, index] : last) {
    for (int c = 0; c < channels; ++c) {
      if (image.GetValue(static_cast<int>(pixel % image.GetWidth()), static_cast<int>(pixel / image.GetWidth()), c) !=
          values.GetValue(index, 0, c)) {
        state.SkipWithError("a pixel does not hold the last value injected into it");
        return;
      }
    }
  }
  std::size_t next = 0;
  std::int64_t points = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(regions[next]->InjectImg(&values));
    points += static_cast<std::int64_t>(scene.sets[next].GetSize());
    next = next + 1 == regions.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(points);
}

// Registered grouped by image format and cache, so that each image is filled
// once.
const bool kRegistered = [] {
  const EVyrPixelType types[] = {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32};
  const EVyrPath paths[] = {EVyrPath::Line, EVyrPath::Scattered};
  const EVyrCache caches[] = {EVyrCache::Cache, EVyrCache::Memory};
  for (const EVyrPixelType type : types) {
    for (const int channels : {1, 3}) {
      const std::string format = std::string(TypeName(type)) + "x" + std::to_string(channels);
      for (const EVyrCache cache : caches) {
        for (const EVyrPath path : paths) {
          const std::string where = SceneName(path, cache);
          for (const bool bilinear : {false, true}) {
            benchmark::RegisterBenchmark(
                ("BM_Extract/" + format + "/" + (bilinear ? "bilinear/" : "nearest/") + where).c_str(), BM_Extract,
                type, channels, bilinear, path, cache);
          }
          benchmark::RegisterBenchmark(("BM_Inject/" + format + "/" + where).c_str(), BM_Inject, type, channels, path,
                                       cache);
        }
      }
    }
  }
  return true;
}();

} // namespace
