// VyrBenchCache.h: the size of the machine's last-level cache, which sizes
// the benchmarks' out-of-cache images and point pools.
//
//   const SVyrCacheSize& llc = LastLevelCache();
//   std::printf("last-level cache %zu bytes (%s)\n", llc.bytes, llc.source.c_str());
#pragma once

#include <cstddef>
#include <string>

/// The size of the last-level cache as the machine reports it.
struct SVyrCacheSize {
  std::size_t bytes;
  std::string source; // where the size came from, for the report
};

/// The largest cache of processor 0 under /sys/devices/system/cpu/cpu0/cache,
/// else sysconf(_SC_LEVEL3_CACHE_SIZE) (or level 2), else 32 MiB; found once.
/// VYR_BENCH_LLC_BYTES in the environment overrides it (CI makes the
/// out-of-cache cases small with it, as it judges no time).
const SVyrCacheSize& LastLevelCache();
