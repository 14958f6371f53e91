// VyrRoiLimits.h: SVyrRoiLimits, the most a ROI file may hold. Every limit is
// compared with what the file declares before memory is taken for it; a file
// over a limit is refused as a whole. A read costs about the file, one archive
// entry and the regions read; GeoJSON's parsed tree is bounded by
// 4 maxPoints + 64 maxEntries + 1024 values (some 16 to 32 bytes each).
#pragma once

#include <cstdint>

struct SVyrRoiLimits {
  std::uint64_t maxFileBytes = std::uint64_t{256} << 20;  ///< a file read whole (.roi, .zip, GeoJSON)
  std::uint32_t maxEntries = 100000;                      ///< regions in a file (archive entries, features)
  std::uint64_t maxEntryBytes = std::uint64_t{16} << 20;  ///< one archive entry, uncompressed
  std::uint64_t maxTotalBytes = std::uint64_t{512} << 20; ///< all entries of an archive, uncompressed
  std::uint64_t maxPoints = std::uint64_t{1} << 22;       ///< coordinate pairs of all regions together
  unsigned int maxJsonDepth = 64;                         ///< nesting of arrays and objects in GeoJSON
};
