// VyrBenchScene.h: the point sets that the benchmarks and the comparison
// read the benchmark images at, so that both time the same work.
//
//   CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1, EVyrCache::Memory);
//   const SVyrScene& scene = BenchScene(EVyrPath::Line, EVyrCache::Memory, image);
//   image.GetPixelSet(scene.sets[0], &profile, true);
#pragma once

#include "VyrBenchData.h"

#include <cstddef>
#include <string>
#include <vector>

/// Where the points lie: along straight lines or scattered at random.
enum class EVyrPath { Line, Scattered };

/// A pool of point sets, used in turn.
struct SVyrScene {
  std::string name; // "line/cache", "scattered/memory", ...
  std::vector<TVyrPhsPointList> sets;
  std::size_t pointsPerSet;   // the mean over the pool
  std::size_t pixelBytesRead; // the distinct 64-byte lines of pixels the pool's nearest reads touch, in bytes
};

/// "line/cache", "scattered/memory", ...
std::string SceneName(EVyrPath path, EVyrCache cache);

/// The points for `image` (as BenchImage gives it for `cache`). Lines:
/// diagonal lines of a few thousand samples (in cache: one line in a
/// 1100 x 700 part of the image; in memory: lines from the left border to
/// the right one at random heights). Scattered: 16384 uniformly random
/// points (in cache: within a 64 x 64 window; in memory: sets over the whole
/// image). Out of cache, sets are added until their nearest reads touch
/// twice the last-level cache (and at least 64 sets). Fixed seeds; made
/// once per image size and pixel size.
const SVyrScene& BenchScene(EVyrPath path, EVyrCache cache, const CVyrImage& image);
