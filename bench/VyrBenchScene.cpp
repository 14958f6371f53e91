/*
 * Makes the pools of points at which the benchmark images are read, and keeps each for the life of
 * the process. BenchScene looks a pool up by path, cache case and image layout, and calls
 * MakeScene only when there is none yet. MakeScene draws lines or scattered points from a seeded
 * generator and counts the 64-byte lines of pixels that their nearest reads touch; out of cache,
 * this count decides when the pool is large enough. Pixel values play no part, only the image's
 * geometry.
 */
#include "VyrBenchScene.h"

#include "VyrBenchCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_set>

namespace {

TVyrPhsPointList LineSamples(int side, int x0, int y0, int x1, int y1) {
  // Only the image's size matters to the line's samples.
  static std::uint8_t pixel = 0;
  CVyrImage image;
  image.Attach(&pixel, side, side, side, VYR_PIXEL_U8);
  CVyrRxLine line(&image, TVyrLogPointList{{x0, y0}, {x1, y1}});
  TVyrPhsPointList samples;
  line.GetPhysicalCoords(&samples);
  return samples;
}

TVyrPhsPointList Scattered(std::mt19937_64& random, double left, double top, double side, unsigned int count) {
  std::uniform_real_distribution<double> u(0.0, side);
  TVyrPhsPointList points;
  points.SetSize(count);
  for (TVyrPhsPoint& p : points) {
    p.x = left + u(random);
    p.y = top + u(random);
  }
  return points;
}

// Adds the 64-byte lines of pixels that the nearest reads of `points` touch.
void Touch(const CVyrImage& image, int pixelBytes, const TVyrPhsPointList& points,
           std::unordered_set<std::int64_t>& lines) {
  const double w = image.GetWidth() - 1;
  const double h = image.GetHeight() - 1;
  for (const TVyrPhsPoint& p : points) {
    // Near enough for counting lines: which pixel a tie goes to matters not.
    const auto x = static_cast<std::int64_t>(std::clamp(std::round(p.x), 0.0, w));
    const auto y = static_cast<std::int64_t>(std::clamp(std::round(p.y), 0.0, h));
    const std::int64_t first = y * image.GetStride() + x * pixelBytes;
    lines.insert(first >> 6);
    lines.insert((first + pixelBytes - 1) >> 6);
  }
}

SVyrScene MakeScene(EVyrPath path, EVyrCache cache, const CVyrImage& image, int pixelBytes) {
  SVyrScene scene;
  scene.name = SceneName(path, cache);
  std::mt19937_64 random(path == EVyrPath::Line ? 1 : 2);
  const int side = image.GetWidth();
  const int last = side - 1;
  std::unordered_set<std::int64_t> lines;
  if (path == EVyrPath::Line && cache == EVyrCache::Cache) {
    scene.sets.push_back(LineSamples(side, 1000, 1200, 2100, 1900));
  } else if (cache == EVyrCache::Cache) {
    scene.sets.push_back(Scattered(random, 2000.0, 1000.0, 64.0, 16384));
  } else {
    const std::size_t enough = 2 * LastLevelCache().bytes;
    std::uniform_int_distribution<int> y(0, last);
    // For a 32 MiB cache the goal is 67108864 / 64 = 1048576 distinct lines. The cap of 8192 sets
    // ends the loop even if overlapping sets stop adding new ones.
    while (scene.sets.size() < 64 || (lines.size() * 64 < enough && scene.sets.size() < 8192)) {
      if (path == EVyrPath::Line) {
        // From the left border to the right one, at random heights.
        scene.sets.push_back(LineSamples(side, 0, y(random), last, y(random)));
      } else {
        // Starting at -0.5 gives border pixels the same full unit square of nearest points as
        // inner ones.
        scene.sets.push_back(Scattered(random, -0.5, -0.5, side, 16384));
      }
      Touch(image, pixelBytes, scene.sets.back(), lines);
    }
  }
  // The in-cache branches do not count as they go, so their lines are counted here.
  if (lines.empty()) {
    for (const TVyrPhsPointList& set : scene.sets) {
      Touch(image, pixelBytes, set, lines);
    }
  }
  std::size_t total = 0;
  for (const TVyrPhsPointList& set : scene.sets) {
    total += set.GetSize();
  }
  scene.pointsPerSet = total / scene.sets.size();
  scene.pixelBytesRead = lines.size() * 64;
  return scene;
}

} // namespace

std::string SceneName(EVyrPath path, EVyrCache cache) {
  return std::string(path == EVyrPath::Line ? "line" : "scattered") +
         (cache == EVyrCache::Cache ? "/cache" : "/memory");
}

const SVyrScene& BenchScene(EVyrPath path, EVyrCache cache, const CVyrImage& image) {
  using Key = std::tuple<int, int, int, std::ptrdiff_t, int>;
  static std::map<Key, std::unique_ptr<SVyrScene>> scenes;
  const int pixelBytes = PixelBytes(image.GetPixelType(), image.GetChannels());
  // The pixel type itself is not in the key: u16 with 2 channels and f32 with 1 both take 4 bytes
  // and share a pool at equal width and stride.
  const Key key{path == EVyrPath::Line ? 0 : 1, cache == EVyrCache::Cache ? 0 : 1, image.GetWidth(), image.GetStride(),
                pixelBytes};
  std::unique_ptr<SVyrScene>& scene = scenes[key];
  // A new key starts with a null pointer, so if MakeScene throws, the next call tries again.
  if (!scene) {
    scene = std::make_unique<SVyrScene>(MakeScene(path, cache, image, pixelBytes));
  }
  return *scene;
}
