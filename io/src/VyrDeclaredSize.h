// Internal: the check of a page's declared size against SVyrReadLimits,
// shared by the PNG and TIFF readers.
#pragma once

#include <vyr/VyrReadLimits.h>

#include <cstdint>
#include <string>

/// True when a page of width x height pixels of `channels` samples of
/// `sampleBytes` bytes each is within `limits` (and fits a CVyrImage); its
/// size goes to `*pageBytes`. Otherwise false with `*reason`, a phrase such as
/// "declares 100000 x 100000 pixels ..., more than the limit of ...".
bool VyrCheckDeclaredSize(std::uint64_t width, std::uint64_t height, int channels, std::uint64_t sampleBytes,
                          const SVyrReadLimits& limits, std::uint64_t* pageBytes, std::string* reason);
