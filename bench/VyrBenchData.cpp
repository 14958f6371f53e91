/*
 * Builds the patterned images that the benchmarks read and counts where extracted values depart
 * from the reference rule. BenchImage takes its side from BenchSide, which asks for the cache size
 * only in the out-of-cache case, and fills a new image according to its pixel type. A single
 * static slot holds the image, so a reference from an earlier call dangles once another type,
 * channel count or side is requested. CountMismatches recomputes from the image's current pixels,
 * so the image must not change between extraction and check.
 */
#include "VyrBenchData.h"

#include "VyrBenchCache.h"

#include <vyr/VyrPointRule.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A fixed, irregular pattern: neighbouring pixels differ, so bilinear values
// are not flat.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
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
    // The stride is in bytes, so the row is found on the byte pointer before the cast to T.
    T* row = reinterpret_cast<T*>(base + y * image.GetStride());
    for (int x = 0; x < image.GetWidth(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t h =
            Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(c));
        // The top 16 bits of the hash are scaled to the type: 1000 becomes 1000 / 257 = 3.89,
        // stored as 3 in u8, while u16 keeps 1000.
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

} // namespace

int PixelBytes(EVyrPixelType type, int channels) {
  switch (type) {
  case VYR_PIXEL_U8: return channels;
  case VYR_PIXEL_U16: return 2 * channels;
  case VYR_PIXEL_F32: return 4 * channels;
  default: return 8 * channels;
  }
}

int BenchSide(EVyrPixelType type, int channels, EVyrCache cache) {
  if (cache == EVyrCache::Cache) {
    return kBenchSide;
  }
  // For 32 MiB and 3-byte pixels: 134217728 / 3 pixels, root 6688.7, rounded up to 27 * 256 =
  // 6912.
  const double pixels = 4.0 * static_cast<double>(LastLevelCache().bytes) / PixelBytes(type, channels);
  const int side = static_cast<int>(std::ceil(std::sqrt(pixels) / 256.0)) * 256;
  return std::max(kBenchSide, side);
}

CVyrImage& BenchImage(EVyrPixelType type, int channels, EVyrCache cache) {
  static SCached cached;
  const int side = BenchSide(type, channels, cache);
  if (cached.image && cached.type == type && cached.channels == channels && cached.side == side) {
    return *cached.image;
  }
  // Released before the new image is allocated, so that two large ones are never held together.
  // Should creation throw, the null pointer keeps the old keys from matching.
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

std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride) {
  std::size_t mismatches = 0;
  if (dst.GetWidth() != static_cast<int>(points.GetSize()) || dst.GetChannels() != image.GetChannels()) {
    // A wrong shape must count as failure even for an empty point list, hence the added 1.
    return points.GetSize() + 1;
  }
  const TVyrPhsPoint* p = points.GetStorage();
  for (unsigned int i = 0; i < points.GetSize(); i += stride) {
    for (int c = 0; c < image.GetChannels(); ++c) {
      const double expected = VyrStoredAs(dst.GetPixelType(), VyrRuleValue(image, p[i].x, p[i].y, c, bilinear));
      const double got = dst.GetValue(static_cast<int>(i), 0, c);
      // Comparing bytes tells 0.0 from -0.0 and accepts identical NaNs, which == would not.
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
