/*
 * Finds the last-level cache size on the first call and keeps it for the life of the process. The
 * sources are tried in order of preference: the environment variable, the sysfs entries of cpu0,
 * sysconf where both constants exist, and finally a fixed 32 MiB. A later source is consulted only
 * while the byte count is still 0.
 */
#include "VyrBenchCache.h"

#if defined(__unix__)
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace {

// The size in a file of /sys like "32768K", in bytes; 0 when unreadable.
std::size_t ReadCacheSize(const std::string& path) {
  std::ifstream in(path);
  std::size_t value = 0;
  char unit = 0;
  if (!(in >> value)) {
    return 0;
  }
  in >> unit;
  // "32768K" gives 32768 << 10 = 33554432 bytes. Without a suffix the unit stays 0 and the number
  // counts as bytes.
  return unit == 'K' ? value << 10 : unit == 'M' ? value << 20 : value;
}

} // namespace

const SVyrCacheSize& LastLevelCache() {
  static const SVyrCacheSize size = [] {
    SVyrCacheSize found{0, ""};
    if (const char* given = std::getenv("VYR_BENCH_LLC_BYTES"); given != nullptr && std::atoll(given) > 0) {
      return SVyrCacheSize{static_cast<std::size_t>(std::atoll(given)), "VYR_BENCH_LLC_BYTES"};
    }
    int level = 0;
    for (int index = 0; index < 16; ++index) {
      char dir[64];
      std::snprintf(dir, sizeof dir, "/sys/devices/system/cpu/cpu0/cache/index%d/", index);
      std::ifstream in(std::string(dir) + "level");
      int l = 0;
      std::string type;
      if (!(in >> l)) {
        continue;
      }
      std::ifstream(std::string(dir) + "type") >> type;
      const std::size_t bytes = ReadCacheSize(std::string(dir) + "size");
      // Entries need not come in order of level: the highest wins, and on a tie the later index
      // does.
      if (type != "Instruction" && bytes != 0 && l >= level) {
        level = l;
        char source[40];
        std::snprintf(source, sizeof source, "L%d of cpu0 in /sys", l);
        found = {bytes, source};
      }
    }
#if defined(_SC_LEVEL3_CACHE_SIZE) && defined(_SC_LEVEL2_CACHE_SIZE)
    if (found.bytes == 0) {
      for (const auto& [name, what] :
           {std::pair{_SC_LEVEL3_CACHE_SIZE, "L3 by sysconf"}, std::pair{_SC_LEVEL2_CACHE_SIZE, "L2 by sysconf"}}) {
        const long bytes = sysconf(name);
        // A result of 0 or -1 means the size is unknown, so the next level is tried.
        if (bytes > 0) {
          found = {static_cast<std::size_t>(bytes), what};
          break;
        }
      }
    }
#endif
    if (found.bytes == 0) {
      found = {std::size_t{32} << 20, "not reported: 32 MiB assumed"};
    }
    return found;
  }();
  return size;
}
