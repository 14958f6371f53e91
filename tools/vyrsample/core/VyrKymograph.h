// VyrKymograph.h: the profile along one path through every page of a stack,
// one row per page, the pages profiled on one or more threads.
//
//   CVyrImage kymo = VyrMakeKymograph(shape, samples, pages, true, 4);
//   // kymo: samples.GetSize() x pages.size(), float32, the pages' channels
//
// Each page is read by a region or a profiler of its own and written into its
// own row, so the result does not depend on the number of workers. Every
// page is in memory already (the image reader decodes the whole file); each
// worker adds what one page's profile needs.
#pragma once

#include "VyrProfile.h"
#include "VyrProfileStats.h"
#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>

#include <cstddef>
#include <functional>
#include <vector>

/// Runs work(p) for p = 0 .. count - 1, each page on one of up to `workers`
/// threads (the calling thread among them), taken in increasing order. Once
/// a page fails, later pages are not started; after every thread has ended,
/// the exception of the lowest page that failed is rethrown, so the error is
/// the one a single worker meets first.
void VyrForEachPage(std::size_t count, int workers, const std::function<void(std::size_t)>& work);

/// Row p holds the values of page p at `samples` (computed once, on one
/// page), read bilinearly or from the nearest pixel and rounded to float32:
/// each page's region receives the samples through SetPhysicalCoords, so the
/// path is not sampled again. Throws CVyrToolError when the pages differ in
/// their channel count or size.
CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, std::vector<CVyrImage>& pages,
                           bool bilinear, int workers = 1);

/// The same through the profile layer: row p of image r holds row r of the
/// profile of page p along `path` (computed once), read with `options` and
/// rounded to float32. One image, or one per offset across the band with
/// VYR_REDUCE_NONE. Throws CVyrToolError when the pages differ in their
/// channel count or size, or a page cannot be read.
std::vector<CVyrImage> VyrMakePathKymograph(const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                            const std::vector<CVyrImage>& pages, int workers = 1);

/// The statistics of every page's profile along the samples of `base` (the
/// profile of one page, whose distances and scale they keep): read by the
/// region of `shape` (bilinear or nearest) or, when `path` is not null,
/// through the profile layer with `options`. In the exact doubles, not the
/// kymograph's float32. Throws as the kymographs do.
std::vector<SVyrPageStats> VyrPageStatistics(const SVyrProfile& base, const SVyrRegionShape& shape, bool bilinear,
                                             const CVyrProfilePath* path, const SVyrProfileOptions& options,
                                             std::vector<CVyrImage>& pages, int workers = 1);
