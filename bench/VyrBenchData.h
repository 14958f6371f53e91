// VyrBenchData.h: the images, point sets and reference values that the
// benchmarks and the comparison share, so that both time the same work.
//
//   const SVyrScene& scene = BenchScene(EVyrPath::Line, EVyrCache::Memory);
//   CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1);
//   image.GetPixelSet(scene.sets[0], &profile, true);
#pragma once

#include <vyr/VyrSampler.h>

#include <cstddef>
#include <string>
#include <vector>

/// Side of the benchmark images, in pixels.
inline constexpr int kBenchSide = 4096;

/// The 4096 x 4096 image of the given format, filled with a fixed pattern of
/// values spread over the type's range. One image is kept at a time: asking
/// for another format releases the previous one. Injection benchmarks write
/// into it; every check reads it afresh.
CVyrImage& BenchImage(EVyrPixelType type, int channels);

/// Where the points lie: along straight lines or scattered at random.
enum class EVyrPath { Line, Scattered };
/// Whether the pixels the points read stay in the caches between calls
/// (one small set of points, read again and again) or must come from memory
/// (a pool of sets spread over the whole image, a different set each call;
/// the pool reads far more than the last-level cache holds, except that a
/// 16 MiB image of one byte per pixel may largely stay in a 32 MiB cache).
enum class EVyrCache { Cache, Memory };

/// A pool of point sets, used in turn.
struct SVyrScene {
  std::string name; // "line/cache", "scattered/memory", ...
  std::vector<TVyrPhsPointList> sets;
  std::size_t pointsPerSet; // the mean over the pool
};

/// Lines: diagonal lines of a few thousand samples (in cache: one line in a
/// 1100 x 700 part of the image; in memory: 64 lines across the image).
/// Scattered: 16384 uniformly random points (in cache: within a 64 x 64
/// window; in memory: 64 sets over the whole image). Fixed seeds; made once.
const SVyrScene& BenchScene(EVyrPath path, EVyrCache cache);

/// Checks `dst` (one pixel per point) against the plainly written rule (VyrPointRule.h) for every
/// `stride`-th point; returns the number of differing samples.
std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride = 1);

/// "u8", "u16", "f32" or "f64".
const char* TypeName(EVyrPixelType type);
