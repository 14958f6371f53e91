// VyrBandText.h: the profile layer's options in words, for the command line,
// the plot's title and the JSON table.
//
//   EVyrReduce reduce = VyrReduceFromName("median");  // VYR_REDUCE_MEDIAN
//   std::string text = VyrDescribeOptions(options);    // "width 5 median, cubic"
#pragma once

#include "VyrToolRequest.h"

#include <vyr/VyrProfileOptions.h>

#include <string>
#include <vector>

/// "mean", "median", "min", "max", "sum", "none", in the order of EVyrReduce.
std::vector<std::string> VyrReduceNames();
/// "constant", "nearest", "reflect", "mirror", "wrap", in the order of
/// EVyrBorderMode.
std::vector<std::string> VyrBorderModeNames();
const char* VyrReduceName(EVyrReduce reduce) noexcept;
const char* VyrBorderModeName(EVyrBorderMode mode) noexcept;
/// The reduction or mode of that name; VYR_REDUCE_MEAN or VYR_BORDER_CONSTANT
/// for a name not in the lists.
EVyrReduce VyrReduceFromName(const std::string& name) noexcept;
EVyrBorderMode VyrBorderModeFromName(const std::string& name) noexcept;
/// "nearest", "bilinear" or "cubic" for the orders 0, 1 and 3.
const char* VyrOrderName(int order) noexcept;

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
