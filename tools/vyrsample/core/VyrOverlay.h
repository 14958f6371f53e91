// VyrOverlay.h: the image with a region's path drawn over it.
//
// The picture is the page scaled by nearest pixel: by default to fit within
// 4096 pixels a side, and an image smaller than 512 pixels a side is
// enlarged by a whole factor to at least 512; --overlay-scale S asks for S
// picture pixels per image pixel, the picture at most 8192 pixels a side.
// The page's samples are shown as `display` says (VyrDisplay.h): by default
// 8-bit pages as they are and 16-bit and float pages stretched
// automatically. Gray pages are gray unless a lookup table is asked for,
// the alpha channel is ignored. The path runs through the samples (pixel
// centres at integer coordinates) in yellow (255, 255, 0), 1.5 picture
// pixels wide, closed for a full circle; each defining point is ringed in
// magenta (255, 0, 255), radius 4 (less where the points lie closer than 16
// picture pixels: a quarter of the nearest distance, at least 1.5). A band wider than one pixel is outlined
// in cyan (0, 230, 255), 1 pixel wide, through the points read on its two
// outer paths: joined at the ends for an open path, two rings for a full
// circle.
#pragma once

#include "VyrByteSink.h"
#include "VyrDisplay.h"
#include "VyrProfile.h"
#include "VyrRegionShape.h"

#include <vyr/VyrImage.h>

#include <optional>

/// The overlay's size in pixels.
struct SVyrOverlaySize {
  int width;
  int height;
};

/// The default picture's longest side at most, and the side below which an
/// image is enlarged; the largest side --overlay-scale may ask for.
constexpr int kVyrOverlayFit = 4096;
constexpr int kVyrOverlayMin = 512;
constexpr int kVyrOverlayMax = 8192;

/// The picture's size for a `width` x `height` page at `scale` (the default
/// when empty). Throws CVyrToolError naming --overlay-scale when the picture
/// would be larger than kVyrOverlayMax a side.
SVyrOverlaySize VyrOverlaySizeOf(int width, int height, std::optional<double> scale);

/// The defining points of `shape`, to mark.
TVyrPhsPointList VyrShapePoints(const SVyrRegionShape& shape);

/// Draws `page` at `size` with the path through the samples of `profile`
/// (closed when `closed`), its band when it has one, and `marks` ringed,
/// the page's samples shown as `display` says, and
/// writes it as an RGB PNG into `out`. Throws CVyrToolError naming
/// the sink when Cairo fails (out of memory, a failed write).
void VyrWriteOverlay(const CVyrImage& page, SVyrOverlaySize size, const SVyrProfile& profile,
                     const TVyrPhsPointList& marks, bool closed, CVyrByteSink& out, const SVyrDisplay& display = {});

/// Writes `page` at `size` as a PNG whose pixels are those of its overlay
/// without a path, shown as `display` says: gray for a gray page in the gray
/// table, RGB otherwise, compressed for speed rather than size, row by row.
/// Throws CVyrToolError naming the sink when the encoder or the sink fails.
void VyrWritePagePicture(const CVyrImage& page, SVyrOverlaySize size, CVyrByteSink& out,
                         const SVyrDisplay& display = {});
