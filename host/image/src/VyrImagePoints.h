// VyrImagePoints.h: the loops of GetPixelSet and SetPixelSet over a point
// set, block by block, once the image has checked the arguments. Internal to
// the image library.
#pragma once

#include "VyrImageBlock.h"

#include <vyr/VyrPixelType.h>

namespace vyr::image {

/// Reads `points` of `src` (samples of `srcType`) into `out`: one packed
/// pixel of `dstType` per point, as GetPixelSet specifies. An untyped
/// `srcType` stands for an empty image, which every point lies outside.
void ReadPixels(EVyrPixelType srcType, EVyrPixelType dstType, const SView& src, const PhsPointList& points,
                std::uint8_t* out, bool bilinear) noexcept;

/// Writes pixel i of `src` (row-major) to the nearest pixel of point i in
/// `dst`, as SetPixelSet specifies; false, writing nothing, for an untyped
/// source or destination.
bool WritePixels(EVyrPixelType srcType, EVyrPixelType dstType, const SView& src, const PhsPointList& points,
                 const SView& dst) noexcept;

} // namespace vyr::image
