// VyrBenchData.h: the images that the benchmarks and the comparison share,
// and the check of their results against the plainly written rule. The
// points they read them at are in VyrBenchScene.h.
//
//   CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1, EVyrCache::Memory);
//   image.GetPixelSet(points, &profile, true);
//   if (CountMismatches(image, points, profile, true) != 0) { /* wrong bits */ }
#pragma once

#include <vyr/VyrSampler.h>

#include <cstddef>

/// Side of the benchmark images whose pixels stay in the caches, in pixels.
inline constexpr int kBenchSide = 4096;

/// Whether the pixels the points read stay in the caches between calls
/// (one small set of points, read again and again) or must come from memory
/// (a pool of sets spread over an image larger than the last-level cache, a
/// different set each call, the pool reading at least twice that cache).
enum class EVyrCache { Cache, Memory };

/// Bytes of a packed pixel of the given format.
int PixelBytes(EVyrPixelType type, int channels);

/// The side of the image of the given format: kBenchSide in cache; out of
/// cache the least multiple of 256 from kBenchSide on whose image holds
/// four times the last-level cache (VyrBenchCache.h).
int BenchSide(EVyrPixelType type, int channels, EVyrCache cache);

/// The square image of the given format and BenchSide, filled with a fixed
/// pattern of values spread over the type's range. One image is kept at a
/// time: asking for another releases the previous one. Injection benchmarks
/// write into it; every check reads it afresh.
CVyrImage& BenchImage(EVyrPixelType type, int channels, EVyrCache cache = EVyrCache::Cache);

/// Checks `dst` (one pixel per point) against the plainly written rule (VyrPointRule.h) for every
/// `stride`-th point; returns the number of differing samples.
std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride = 1);

/// "u8", "u16", "f32" or "f64".
const char* TypeName(EVyrPixelType type);
