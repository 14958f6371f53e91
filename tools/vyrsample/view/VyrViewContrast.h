// VyrViewContrast.h: the viewer's brightness and contrast, for the display
// only: the page's histogram with its automatic and full ranges, and the
// picture drawn with the limits, gamma or log, and lookup table a request
// names.
//
//   const SVyrDisplay display = VyrReadViewDisplay(params);  // lo, hi, gamma, log, lut
//   res.set_content(VyrViewPicturePng(page, display), "image/png");
#pragma once

#include "VyrDisplay.h"
#include "VyrViewQuery.h"

#include <vyr/VyrImage.h>

#include <string>

/// The bins of the histogram the page draws.
constexpr int kVyrViewHistogramBins = 256;

/// {"low", "high", "bins", "auto": {"low", "high"}, "shown": {"low", "high"},
/// "luts"}: the full range of the shown channels' finite samples, their
/// histogram in kVyrViewHistogramBins steps of it, the automatic stretch's
/// range, the range of the picture served by default, and the lookup
/// tables' names.
std::string VyrViewHistogramJson(const CVyrImage& page);

/// The display that `params` ask for: lo and hi (both or neither, finite,
/// lo < hi), gamma (from 0.05 to 20), log=1, lut (a name of VyrLutNames);
/// other parameters are ignored. Throws CVyrViewRefusal (400) naming the
/// parameter.
SVyrDisplay VyrReadViewDisplay(const TVyrViewParams& params);

/// True when `params` name any of the display's parameters.
bool VyrHasViewDisplay(const TVyrViewParams& params);

/// The page drawn as `display` says, at its own size, as an RGB PNG.
std::string VyrViewPicturePng(const CVyrImage& page, const SVyrDisplay& display);
