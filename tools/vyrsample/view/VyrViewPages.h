// VyrViewPages.h: the page of a stack a viewer request names.
//
//   const int index = VyrReadViewPage(params, pageCount);   // ?page=N
#pragma once

#include "VyrViewQuery.h"

/// The page that `params` name (page, once, an integer from 0 to
/// `pageCount` - 1). Throws CVyrViewRefusal (400) naming page.
int VyrReadViewPage(const TVyrViewParams& params, int pageCount);
