/*
 * Builds the images and point pools that get timed, and checks extracted values against the
 * reference rule. The last-level cache size decides the image side, the image's size and layout
 * decide the points, and point sets are added until the cache lines they touch outgrow that cache.
 * Generators are seeded with constants, so a given image size and cache size yields the same pool
 * in every run with the same standard library. The current image and the finished scenes live in
 * function statics changed without a lock, so calls must come from one thread at a time.
 */
#include "VyrBenchData.h"

#include <vyr/VyrPointRule.h>

#if defined(__unix__)
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <unordered_set>

namespace {

// A fixed, irregular pattern: neighbouring pixels differ, so bilinear values
// are not flat.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
  // Unsigned arithmetic wraps modulo 2^32, which the mixing relies on. The offset on y keeps the
  // first sample, x = y = c = 0, from hashing to zero.
  std::uint32_t h = x * 0x9e3779b1u ^ (y + 0x7f4a7c15u) * 0x85ebca6bu ^ c * 0xc2b2ae35u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

template <class T> void Fill(CVyrImage& image, double scale) {
  const int channels = image.GetChannels();
  auto* base = static_cast<std::uint8_t*>(image.GetData());
  for (int y = 0; y < image.GetHeight(); ++y) {
    // The stride counts bytes, so the row is located from a byte pointer and only then viewed as
    // T.
    T* row = reinterpret_cast<T*>(base + y * image.GetStride());
    for (int x = 0; x < image.GetWidth(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t h =
            Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(c));
        // The top 16 bits give 0 to 65535 before scaling, and integer types drop the fraction:
        // 1000 at the u8 scale of 1/257 is 3.89 and is stored as 3.
        row[x * channels + c] = static_cast<T>(static_cast<double>(h >> 16) * scale);
      }
    }
  }
}

struct SCached {
  EVyrPixelType type = VYR_PIXEL_NONE;
  int channels = 0;
  int side = 0;
  std::unique_ptr<CVyrImage> image;
};

TVyrPhsPointList LineSamples(int side, int x0, int y0, int x1, int y1) {
  // Only the image's size matters to the line's samples.
  static std::uint8_t pixel = 0;
  CVyrImage image;
  // The view claims side x side pixels over a single byte, so this image must not be read or
  // written through.
  image.Attach(&pixel, side, side, side, VYR_PIXEL_U8);
  CVyrRxLine line(&image, TVyrLogPointList{{x0, y0}, {x1, y1}});
  TVyrPhsPointList samples;
  line.GetPhysicalCoords(&samples);
  return samples;
}

// Advances the caller's generator, so successive calls give different sets; the order of the
// draws, x before y, is part of what makes a pool repeatable.
TVyrPhsPointList Scattered(std::mt19937_64& random, double left, double top, double side, unsigned int count) {
  std::uniform_real_distribution<double> u(0.0, side);
  TVyrPhsPointList points;
  points.SetSize(count);
  for (TVyrPhsPoint& p : points) {
    p.x = left + u(random);
    p.y = top + u(random);
  }
  return points;
}

int PixelBytes(EVyrPixelType type, int channels) {
  switch (type) {
  case VYR_PIXEL_U8: return channels;
  case VYR_PIXEL_U16: return 2 * channels;
  case VYR_PIXEL_F32: return 4 * channels;
  default: return 8 * channels;
  }
}

// Adds the 64-byte lines of pixels that the nearest reads of `points` touch.
void Touch(const CVyrImage& image, int pixelBytes, const TVyrPhsPointList& points,
           std::unordered_set<std::int64_t>& lines) {
  const double w = image.GetWidth() - 1;
  const double h = image.GetHeight() - 1;
  for (const TVyrPhsPoint& p : points) {
    // Near enough for counting lines: which pixel a tie goes to matters not.
    const auto x = static_cast<std::int64_t>(std::clamp(std::round(p.x), 0.0, w));
    const auto y = static_cast<std::int64_t>(std::clamp(std::round(p.y), 0.0, h));
    const std::int64_t first = y * image.GetStride() + x * pixelBytes;
    lines.insert(first >> 6);
    lines.insert((first + pixelBytes - 1) >> 6);
  }
}

SVyrScene MakeScene(EVyrPath path, EVyrCache cache, const CVyrImage& image, int pixelBytes) {
  SVyrScene scene;
  scene.name = SceneName(path, cache);
  std::mt19937_64 random(path == EVyrPath::Line ? 1 : 2);
  const int side = image.GetWidth();
  const int last = side - 1;
  std::unordered_set<std::int64_t> lines;
  if (path == EVyrPath::Line && cache == EVyrCache::Cache) {
    scene.sets.push_back(LineSamples(side, 1000, 1200, 2100, 1900));
  } else if (cache == EVyrCache::Cache) {
    scene.sets.push_back(Scattered(random, 2000.0, 1000.0, 64.0, 16384));
  } else {
    const std::size_t enough = 2 * LastLevelCache().bytes;
    std::uniform_int_distribution<int> y(0, last);
    // At least 64 sets, then more until the distinct lines reach the target; a 32 MiB cache asks
    // for 64 MiB, or 1048576 lines. The cap of 8192 sets ends the loop even if overlapping sets
    // have not reached it.
    while (scene.sets.size() < 64 || (lines.size() * 64 < enough && scene.sets.size() < 8192)) {
      if (path == EVyrPath::Line) {
        // From the left border to the right one, at random heights.
        scene.sets.push_back(LineSamples(side, 0, y(random), last, y(random)));
      } else {
        // Coordinates run from -0.5 up to side - 0.5, so border pixels get the same share of
        // nearest reads as inner ones.
        scene.sets.push_back(Scattered(random, -0.5, -0.5, side, 16384));
      }
      Touch(image, pixelBytes, scene.sets.back(), lines);
    }
  }
  // Only the in-cache branches arrive here with nothing counted; the pool loop above has already
  // counted its sets.
  if (lines.empty()) {
    for (const TVyrPhsPointList& set : scene.sets) {
      Touch(image, pixelBytes, set, lines);
    }
  }
  std::size_t total = 0;
  for (const TVyrPhsPointList& set : scene.sets) {
    total += set.GetSize();
  }
  // Each branch adds at least one set, so the divisor is not zero; the mean is rounded down.
  scene.pointsPerSet = total / scene.sets.size();
  scene.pixelBytesRead = lines.size() * 64;
  return scene;
}

// The size in a file of /sys like "32768K", in bytes; 0 when unreadable.
std::size_t ReadCacheSize(const std::string& path) {
  std::ifstream in(path);
  std::size_t value = 0;
  char unit = 0;
  if (!(in >> value)) {
    return 0;
  }
  in >> unit;
  // "32768K" reads as 32768 and 'K', giving 33554432. Without a suffix the unit stays 0 and the
  // number is taken as bytes.
  return unit == 'K' ? value << 10 : unit == 'M' ? value << 20 : value;
}

} // namespace

const SVyrCacheSize& LastLevelCache() {
  static const SVyrCacheSize size = [] {
    SVyrCacheSize found{0, ""};
    // Read on the first call only, so it must be set before then. It takes a plain byte count:
    // text that does not start with a positive number is ignored, and a suffix has no effect, so
    // "32M" means 32 bytes.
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
      // Instruction caches hold no pixels, and an entry with an unreadable size must not displace
      // a lower level already found. Of equal levels the later index wins.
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
        // sysconf gives -1 or 0 for a level it does not know, and the next one is tried.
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

int BenchSide(EVyrPixelType type, int channels, EVyrCache cache) {
  if (cache == EVyrCache::Cache) {
    return kBenchSide;
  }
  const double pixels = 4.0 * static_cast<double>(LastLevelCache().bytes) / PixelBytes(type, channels);
  // For u8 with one channel and a 32 MiB cache: 134217728 pixels, root 11585.2, 45.3 steps of 256,
  // rounded up to 46, so a side of 11776.
  const int side = static_cast<int>(std::ceil(std::sqrt(pixels) / 256.0)) * 256;
  return std::max(kBenchSide, side);
}

CVyrImage& BenchImage(EVyrPixelType type, int channels, EVyrCache cache) {
  static SCached cached;
  const int side = BenchSide(type, channels, cache);
  // The match is on the side, not on the cache argument: with a small last-level cache both kinds
  // come to 4096 and share one image. A hit returns the pixels as they are, without refilling
  // them.
  if (cached.image && cached.type == type && cached.channels == channels && cached.side == side) {
    return *cached.image;
  }
  // Released before the new one is created, so two large images never take memory at once.
  // References from earlier calls dangle from here on.
  cached.image.reset();
  auto image = std::make_unique<CVyrImage>();
  image->Create(side, side, type, channels);
  switch (type) {
  case VYR_PIXEL_U8: Fill<std::uint8_t>(*image, 255.0 / 65535.0); break;
  case VYR_PIXEL_U16: Fill<std::uint16_t>(*image, 1.0); break;
  case VYR_PIXEL_F32: Fill<float>(*image, 1.0 / 257.0); break;
  case VYR_PIXEL_F64: Fill<double>(*image, 1.0 / 257.0); break;
  default: break;
  }
  cached.type = type;
  cached.channels = channels;
  cached.side = side;
  cached.image = std::move(image);
  return *cached.image;
}

std::string SceneName(EVyrPath path, EVyrCache cache) {
  return std::string(path == EVyrPath::Line ? "line" : "scattered") +
         (cache == EVyrCache::Cache ? "/cache" : "/memory");
}

const SVyrScene& BenchScene(EVyrPath path, EVyrCache cache, const CVyrImage& image) {
  using Key = std::tuple<int, int, int, std::ptrdiff_t, int>;
  static std::map<Key, std::unique_ptr<SVyrScene>> scenes;
  const int pixelBytes = PixelBytes(image.GetPixelType(), image.GetChannels());
  // Holds everything the points and the line count depend on; the height is left out because the
  // images are square. Formats with equal pixel bytes and stride can share a scene, which also
  // outlives the image it was made from.
  const Key key{path == EVyrPath::Line ? 0 : 1, cache == EVyrCache::Cache ? 0 : 1, image.GetWidth(), image.GetStride(),
                pixelBytes};
  // A first request inserts a null pointer, filled just below. Scenes are never erased, so
  // returned references stay valid.
  std::unique_ptr<SVyrScene>& scene = scenes[key];
  if (!scene) {
    scene = std::make_unique<SVyrScene>(MakeScene(path, cache, image, pixelBytes));
  }
  return *scene;
}

std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride) {
  std::size_t mismatches = 0;
  if (dst.GetWidth() != static_cast<int>(points.GetSize()) || dst.GetChannels() != image.GetChannels()) {
    // A wrong shape must count as failure even for an empty list, where the point count alone
    // would be 0.
    return points.GetSize() + 1;
  }
  const TVyrPhsPoint* p = points.GetStorage();
  // The stride must be at least 1, as 0 would never advance; 3 checks points 0, 3, 6 and so on.
  for (unsigned int i = 0; i < points.GetSize(); i += stride) {
    for (int c = 0; c < image.GetChannels(); ++c) {
      // The exact value is first converted to the destination's pixel type, so the rounding of
      // storage is not counted as a difference.
      const double expected = VyrStoredAs(dst.GetPixelType(), VyrRuleValue(image, p[i].x, p[i].y, c, bilinear));
      const double got = dst.GetValue(static_cast<int>(i), 0, c);
      // Compares bits, not values: 0.0 and -0.0 differ, while a NaN matches an identical NaN.
      if (std::memcmp(&expected, &got, sizeof got) != 0) {
        ++mismatches;
      }
    }
  }
  return mismatches;
}

const char* TypeName(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return "u8";
  case VYR_PIXEL_U16: return "u16";
  case VYR_PIXEL_F32: return "f32";
  case VYR_PIXEL_F64: return "f64";
  default: return "none";
  }
}
