// VyrProfileNames.h: the names of the profile options, one table for every
// front end (command line, viewer, Python).
//
//   EVyrReduce reduce;
//   if (!VyrReduceFromName("median", &reduce)) ... // unknown name
//   const char* name = VyrBorderModeName(VYR_BORDER_REFLECT); // "reflect"
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrProfileOptions.h>

#include <string>
#include <string_view>
#include <vector>

/// "mean", "median", "min", "max", "sum", "none", in the order of EVyrReduce.
VYRPROFILE_EXPORT std::vector<std::string> VyrReduceNames();
/// "constant", "nearest", "reflect", "mirror", "wrap", in the order of
/// EVyrBorderMode.
VYRPROFILE_EXPORT std::vector<std::string> VyrBorderModeNames();
/// The name of a reduction or mode; "?" for a value outside the enum.
VYRPROFILE_EXPORT const char* VyrReduceName(EVyrReduce reduce) noexcept;
VYRPROFILE_EXPORT const char* VyrBorderModeName(EVyrBorderMode mode) noexcept;
/// Sets `*reduce` (or `*mode`) to the value of that name and returns true;
/// returns false and leaves it unchanged for a name not in the list.
VYRPROFILE_EXPORT bool VyrReduceFromName(std::string_view name, EVyrReduce* reduce) noexcept;
VYRPROFILE_EXPORT bool VyrBorderModeFromName(std::string_view name, EVyrBorderMode* mode) noexcept;
/// The reduction or mode of that name; VYR_REDUCE_MEAN or VYR_BORDER_CONSTANT
/// for a name not in the lists (for names already checked against them).
VYRPROFILE_EXPORT EVyrReduce VyrReduceFromName(std::string_view name) noexcept;
VYRPROFILE_EXPORT EVyrBorderMode VyrBorderModeFromName(std::string_view name) noexcept;
/// "nearest", "bilinear" or "cubic" for the orders 0, 1 and 3.
VYRPROFILE_EXPORT const char* VyrOrderName(int order) noexcept;
