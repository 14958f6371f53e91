// VyrBenchData.h: the images, point sets and reference values that the
// benchmarks and the comparison share, so that both time the same work.
//
//   CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1, EVyrCache::Memory);
//   const SVyrScene& scene = BenchScene(EVyrPath::Line, EVyrCache::Memory, image);
//   image.GetPixelSet(scene.sets[0], &profile, true);
#pragma once

#include <vyr/VyrSampler.h>

#include <cstddef>
#include <string>
#include <vector>

/// Side of the benchmark images whose pixels stay in the caches, in pixels.
inline constexpr int kBenchSide = 4096;

/// Whether the pixels the points read stay in the caches between calls
/// (one small set of points, read again and again) or must come from memory
/// (a pool of sets spread over an image larger than the last-level cache, a
/// different set each call, the pool reading at least twice that cache).
enum class EVyrCache { Cache, Memory };

/// The size of the last-level cache as the machine reports it.
struct SVyrCacheSize {
  std::size_t bytes;
  std::string source; // where the size came from, for the report
};
/// The largest cache of processor 0 under /sys/devices/system/cpu/cpu0/cache,
/// else sysconf(_SC_LEVEL3_CACHE_SIZE) (or level 2), else 32 MiB; found once.
/// VYR_BENCH_LLC_BYTES in the environment overrides it (CI makes the
/// out-of-cache cases small with it, as it judges no time).
const SVyrCacheSize& LastLevelCache();

/// The side of the image of the given format: kBenchSide in cache; out of
/// cache the least multiple of 256 from kBenchSide on whose image holds
/// four times the last-level cache.
int BenchSide(EVyrPixelType type, int channels, EVyrCache cache);

/// The square image of the given format and BenchSide, filled with a fixed
/// pattern of values spread over the type's range. One image is kept at a
/// time: asking for another releases the previous one. Injection benchmarks
/// write into it; every check reads it afresh.
CVyrImage& BenchImage(EVyrPixelType type, int channels, EVyrCache cache = EVyrCache::Cache);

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

/// Checks `dst` (one pixel per point) against the plainly written rule (VyrPointRule.h) for every
/// `stride`-th point; returns the number of differing samples.
std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride = 1);

/// "u8", "u16", "f32" or "f64".
const char* TypeName(EVyrPixelType type);
