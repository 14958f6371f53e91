/*
 * Converts reduce and border mode values to names and back through two tables indexed by the enum
 * value, so a table and its enum must keep the same order.
 */
#include <vyr/VyrProfileNames.h>

#include <iterator>

namespace {

const char* const kReduceNames[] = {"mean", "median", "min", "max", "sum", "none"};
const char* const kModeNames[] = {"constant", "nearest", "reflect", "mirror", "wrap"};

// The match is exact and case-sensitive: in kReduceNames "max" gives 3, "Max" gives -1.
template <std::size_t N> int IndexOf(const char* const (&names)[N], std::string_view name) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

} // namespace

std::vector<std::string> VyrReduceNames() { return {std::begin(kReduceNames), std::end(kReduceNames)}; }
std::vector<std::string> VyrBorderModeNames() { return {std::begin(kModeNames), std::end(kModeNames)}; }

// The check runs before the indexing; a value it rejects gives "?", which is in neither table and
// so does not convert back.
const char* VyrReduceName(EVyrReduce reduce) noexcept { return VyrIsReduce(reduce) ? kReduceNames[reduce] : "?"; }
const char* VyrBorderModeName(EVyrBorderMode mode) noexcept { return VyrIsBorderMode(mode) ? kModeNames[mode] : "?"; }

// Writes the output only on a match; the one-argument overload relies on this to keep its default.
bool VyrReduceFromName(std::string_view name, EVyrReduce* reduce) noexcept {
  const int index = IndexOf(kReduceNames, name);
  if (index < 0) {
    return false;
  }
  *reduce = static_cast<EVyrReduce>(index);
  return true;
}

bool VyrBorderModeFromName(std::string_view name, EVyrBorderMode* mode) noexcept {
  const int index = IndexOf(kModeNames, name);
  if (index < 0) {
    return false;
  }
  *mode = static_cast<EVyrBorderMode>(index);
  return true;
}

// An unknown name gives the mean, just as "mean" does; the two-argument overload tells them apart.
EVyrReduce VyrReduceFromName(std::string_view name) noexcept {
  EVyrReduce reduce = VYR_REDUCE_MEAN;
  VyrReduceFromName(name, &reduce);
  return reduce;
}

EVyrBorderMode VyrBorderModeFromName(std::string_view name) noexcept {
  EVyrBorderMode mode = VYR_BORDER_CONSTANT;
  VyrBorderModeFromName(name, &mode);
  return mode;
}

// Every order but 0 and 3 is named bilinear.
const char* VyrOrderName(int order) noexcept {
  switch (order) {
  case 0: return "nearest";
  case 3: return "cubic";
  default: return "bilinear";
  }
}
