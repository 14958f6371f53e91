/*
 * Refuses a page with a zero side, then one with an overlong side, then one with too many bytes;
 * the order matters, since the product cannot overflow only once the sides are bounded.
 */
#include "VyrDeclaredSize.h"

#include <algorithm>
#include <climits>

bool VyrCheckDeclaredSize(std::uint64_t width, std::uint64_t height, int channels, std::uint64_t sampleBytes,
                          const SVyrReadLimits& limits, std::uint64_t* pageBytes, std::string* reason) {
  const std::string declared = "declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) {
    *reason = declared + ", an empty image";
    return false;
  }
  // Page sizes are held in int, so INT_MAX caps whatever the limits ask for.
  const std::uint64_t maxDimension = std::min<std::uint64_t>(limits.maxDimension, INT_MAX);
  if (width > maxDimension || height > maxDimension) {
    *reason = declared + ", more than the limit of " + std::to_string(maxDimension) + " per side";
    return false;
  }
  // Both sides are below 2^31 and a pixel is at most 32 bytes: no overflow.
  const std::uint64_t bytes = width * height * static_cast<std::uint64_t>(channels) * sampleBytes;
  // 20000 x 20000 RGB bytes make 1200000000, over the default 1073741824, though each side passes.
  if (bytes > limits.maxPageBytes) {
    *reason = declared + " of " + std::to_string(channels) + " x " + std::to_string(8 * sampleBytes) + " bits (" +
              std::to_string(bytes) + " bytes), more than the limit of " + std::to_string(limits.maxPageBytes) +
              " bytes per page";
    return false;
  }
  *pageBytes = bytes;
  return true;
}
