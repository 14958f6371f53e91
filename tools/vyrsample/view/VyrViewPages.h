// VyrViewPages.h: the page of a stack a viewer request names.
//
//   const int index = VyrReadViewPage(params, pageCount);   // ?page=N
#pragma once

#include "VyrViewQuery.h"

#include <vyr/VyrStackAxes.h>

#include <string>

/// The page that `params` name (page, once, an integer from 0 to
/// `pageCount` - 1). Throws CVyrViewRefusal (400) naming page.
int VyrReadViewPage(const TVyrViewParams& params, int pageCount);

/// {"channels", "slices", "frames", "order"} of a file with hyperstack axes
/// (order from the fastest-varying page index on, as "CZT"), or null.
std::string VyrViewAxesJson(const SVyrStackAxes& axes);
