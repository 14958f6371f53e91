// VyrBandRequest.h: SVyrBandRequest, the profile layer's options as a
// request gives them, each unset until given.
#pragma once

#include <vyr/VyrProfileOptions.h>

#include <optional>

/// The profile layer's options as the command line gives them; unset ones
/// take the defaults of SVyrProfileOptions (order 0 with --nearest).
struct SVyrBandRequest {
  std::optional<int> width;
  std::optional<EVyrReduce> reduce;
  std::optional<int> order;
  std::optional<EVyrBorderMode> mode;
  std::optional<double> cval;
};
