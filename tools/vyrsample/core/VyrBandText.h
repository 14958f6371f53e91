// VyrBandText.h: the profile layer's options in words, for the command line,
// the plot's title and the JSON table (the names themselves are the profile
// layer's, VyrProfileNames.h).
//
//   std::string text = VyrDescribeOptions(options);    // "width 5 median, cubic"
#pragma once

#include "VyrProfileRequest.h"

#include <vyr/VyrProfileNames.h>
#include <vyr/VyrProfileOptions.h>

#include <string>
#include <vector>

/// The offset of row `row` across a band of `width`: -(width - 1) / 2 + row.
double VyrBandOffset(int width, int row) noexcept;
/// An offset as the column names carry it: "-1", "0", "+1", "+0.5".
std::string VyrOffsetText(double offset);

/// The options that differ from a plain reading, in words: "width 5 median",
/// "nearest pixel", "cubic", "mode reflect", "cval 7"; joined by ", ", empty
/// when there are none.
std::string VyrDescribeOptions(const SVyrProfileOptions& options);

/// The path in words, for titles: the region's for a line, circle or arc of
/// integer points ("line (10, 20) → (200, 120)"), else the points in doubles
/// ("path (10.5, 20) → (80, 64.25) → (200, 120)").
std::string VyrDescribePath(const SVyrProfileRequest& request);
