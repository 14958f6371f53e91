// VyrTableFormat.h: a profile as text, in CSV or JSON. Numbers are written
// with the fewest digits that read back to the same double.
#pragma once

#include "VyrProfile.h"
#include "VyrToolRequest.h"

#include <string>

/// A header "index,distance,x,y,<channels>,inside" and one line per sample.
std::string VyrFormatCsv(const SVyrProfile& profile);

/// One object: the image, page, region and interpolation of `request`, the
/// channel names and a "samples" array of {index, distance, x, y, values,
/// inside}. Values that are not finite are null.
std::string VyrFormatJson(const SVyrProfile& profile, const SVyrProfileRequest& request);
