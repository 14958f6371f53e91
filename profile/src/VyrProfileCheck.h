// VyrProfileCheck.h: the check of a profile's options that the image and
// the volume profilers share (CVyrProfiler::Check, CVyrVolumeProfiler::Check),
// so that both refuse the same options in the same order and describe the
// refusal in the same words. Internal to the profile layer.
#pragma once

#include <vyr/VyrProfileOptions.h>

namespace vyr::profile {

/// Whether `type` is one a profile's taps may be stored as.
inline bool IsTapType(EVyrPixelType type) noexcept {
  return type == VYR_PIXEL_U8 || type == VYR_PIXEL_U16 || type == VYR_PIXEL_F32 || type == VYR_PIXEL_F64;
}

/// The options checked in turn (width, reduction, order, border mode, tap
/// type): ERR_NONE of the profiler, or its code of the first fault found.
/// The profiler's ERR_TYPE names these codes alike.
template <class TProfiler> typename TProfiler::ERR_TYPE CheckOptions(const SVyrProfileOptions& options) noexcept {
  if (options.width < 1) {
    return TProfiler::ERR_BAD_WIDTH;
  }
  if (!VyrIsReduce(options.reduce)) {
    return TProfiler::ERR_BAD_REDUCE;
  }
  if (options.order != 0 && options.order != 1 && options.order != 3) {
    return TProfiler::ERR_BAD_ORDER;
  }
  if (!VyrIsBorderMode(options.mode)) {
    return TProfiler::ERR_BAD_MODE;
  }
  if (!IsTapType(options.tapType)) {
    return TProfiler::ERR_BAD_TAP_TYPE;
  }
  return TProfiler::ERR_NONE;
}

/// The description of ERR_NONE and of the codes CheckOptions returns, for
/// the profiler's Describe; nullptr for its other codes.
template <class TProfiler> const char* DescribeCheck(typename TProfiler::ERR_TYPE err) noexcept {
  switch (err) {
  case TProfiler::ERR_NONE: return "no error";
  case TProfiler::ERR_BAD_WIDTH: return "the width must be 1 or more";
  case TProfiler::ERR_BAD_REDUCE: return "unknown reduction";
  case TProfiler::ERR_BAD_ORDER: return "the interpolation order must be 0, 1 or 3";
  case TProfiler::ERR_BAD_MODE: return "unknown border mode";
  case TProfiler::ERR_BAD_TAP_TYPE: return "the tap type must be a pixel type";
  default: return nullptr;
  }
}

} // namespace vyr::profile
