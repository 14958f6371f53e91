// VyrKymograph.h: the profile along one path through pages of a stack, one
// row per page, the pages profiled on one or more threads.
//
//   const SVyrPageSource pages = VyrPagesOfFile("stack.tif", rows, limits);
//   CVyrImage kymo = VyrMakeKymograph(shape, samples, pages, page0, 0, true, 4);
//   // kymo: samples.GetSize() x rows.count, float32, the pages' channels
//
// Each page is read by a region or a profiler of its own and written into its
// own row, so the result does not depend on the number of workers. The pages
// come from a page source (VyrStackPages.h), one at a time: the run holds the
// kymograph and, per worker, one page and what its profile needs.
#pragma once

#include "VyrProfile.h"
#include "VyrProfileStats.h"
#include "VyrRegionShape.h"
#include "VyrStackPages.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/// Row r holds the values of the source's row r at `samples` (computed once,
/// on `reference`, page `referencePage`, the one the table profiles), read bilinearly or from the
/// nearest pixel and rounded to float32: each page's region receives the
/// samples through SetPhysicalCoords, so the path is not sampled again.
/// Throws CVyrToolError when a page differs from `reference` in its channel
/// count or size, or the source fails.
CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, const SVyrPageSource& pages,
                           const CVyrImage& reference, int referencePage, bool bilinear, int workers = 1);

/// The same through the profile layer: row r of image k holds row k of the
/// profile of the source's row r along `path` (computed once), read with
/// `options` and rounded to float32. One image, or one per offset across the
/// band with VYR_REDUCE_NONE. Throws CVyrToolError as VyrMakeKymograph does,
/// or when a page cannot be read.
std::vector<CVyrImage> VyrMakePathKymograph(const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                            const SVyrPageSource& pages, const CVyrImage& reference, int referencePage,
                                            int workers = 1);

/// The statistics of the profile of every page of `pages` along the samples
/// of `base` (the profile of one page, whose distances and scale they keep):
/// read by the region of `shape` (bilinear or nearest) or, when `path` is not
/// null, through the profile layer with `options`. In the exact doubles, not
/// the kymograph's float32. Throws as the kymographs do.
std::vector<SVyrPageStats> VyrPageStatistics(const SVyrProfile& base, const SVyrRegionShape& shape, bool bilinear,
                                             const CVyrProfilePath* path, const SVyrProfileOptions& options,
                                             const SVyrPageSource& pages, const CVyrImage& reference, int referencePage,
                                             int workers = 1);

/// The bytes the kymographs of `samples` samples x `rows` rows of `channels`
/// float32 channels take, `images` of them.
std::uint64_t VyrKymographBytes(std::size_t samples, int rows, int channels, int images);
