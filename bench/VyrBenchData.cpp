#include "VyrBenchData.h"

#include <vyr/VyrPointRule.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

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
    T* row = reinterpret_cast<T*>(base + y * image.GetStride());
    for (int x = 0; x < image.GetWidth(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t h =
            Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(c));
        row[x * channels + c] = static_cast<T>(static_cast<double>(h >> 16) * scale);
      }
    }
  }
}

struct SCached {
  EVyrPixelType type = VYR_PIXEL_NONE;
  int channels = 0;
  std::unique_ptr<CVyrImage> image;
};

TVyrPhsPointList LineSamples(int x0, int y0, int x1, int y1) {
  // Only the image's size matters to the line's samples.
  static CVyrImage image = [] {
    CVyrImage im;
    im.Create(kBenchSide, kBenchSide, VYR_PIXEL_U8);
    return im;
  }();
  CVyrRxLine line(&image, TVyrLogPointList{{x0, y0}, {x1, y1}});
  TVyrPhsPointList samples;
  line.GetPhysicalCoords(&samples);
  return samples;
}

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

SVyrScene MakeScene(EVyrPath path, EVyrCache cache);

} // namespace

CVyrImage& BenchImage(EVyrPixelType type, int channels) {
  static SCached cached;
  if (cached.image && cached.type == type && cached.channels == channels) {
    return *cached.image;
  }
  cached.image.reset();
  auto image = std::make_unique<CVyrImage>();
  image->Create(kBenchSide, kBenchSide, type, channels);
  switch (type) {
  case VYR_PIXEL_U8: Fill<std::uint8_t>(*image, 255.0 / 65535.0); break;
  case VYR_PIXEL_U16: Fill<std::uint16_t>(*image, 1.0); break;
  case VYR_PIXEL_F32: Fill<float>(*image, 1.0 / 257.0); break;
  case VYR_PIXEL_F64: Fill<double>(*image, 1.0 / 257.0); break;
  default: break;
  }
  cached.type = type;
  cached.channels = channels;
  cached.image = std::move(image);
  return *cached.image;
}

namespace {

SVyrScene MakeScene(EVyrPath path, EVyrCache cache) {
  SVyrScene scene;
  scene.name =
      std::string(path == EVyrPath::Line ? "line" : "scattered") + (cache == EVyrCache::Cache ? "/cache" : "/memory");
  std::mt19937_64 random(path == EVyrPath::Line ? 1 : 2);
  const int last = kBenchSide - 1;
  if (path == EVyrPath::Line && cache == EVyrCache::Cache) {
    scene.sets.push_back(LineSamples(1000, 1200, 2100, 1900));
  } else if (path == EVyrPath::Line) {
    // From the left border to the right one, at random heights.
    std::uniform_int_distribution<int> y(0, last);
    for (int i = 0; i < 64; ++i) {
      scene.sets.push_back(LineSamples(0, y(random), last, y(random)));
    }
  } else if (cache == EVyrCache::Cache) {
    scene.sets.push_back(Scattered(random, 2000.0, 1000.0, 64.0, 16384));
  } else {
    for (int i = 0; i < 64; ++i) {
      scene.sets.push_back(Scattered(random, -0.5, -0.5, kBenchSide, 16384));
    }
  }
  std::size_t total = 0;
  for (const TVyrPhsPointList& set : scene.sets) {
    total += set.GetSize();
  }
  scene.pointsPerSet = total / scene.sets.size();
  return scene;
}

} // namespace

const SVyrScene& BenchScene(EVyrPath path, EVyrCache cache) {
  static std::unique_ptr<SVyrScene> scenes[2][2];
  std::unique_ptr<SVyrScene>& scene = scenes[path == EVyrPath::Line ? 0 : 1][cache == EVyrCache::Cache ? 0 : 1];
  if (!scene) {
    scene = std::make_unique<SVyrScene>(MakeScene(path, cache));
  }
  return *scene;
}

std::size_t CountMismatches(const CVyrImage& image, const TVyrPhsPointList& points, const CVyrImage& dst, bool bilinear,
                            unsigned int stride) {
  std::size_t mismatches = 0;
  if (dst.GetWidth() != static_cast<int>(points.GetSize()) || dst.GetChannels() != image.GetChannels()) {
    return points.GetSize() + 1;
  }
  const TVyrPhsPoint* p = points.GetStorage();
  for (unsigned int i = 0; i < points.GetSize(); i += stride) {
    for (int c = 0; c < image.GetChannels(); ++c) {
      const double expected = VyrStoredAs(dst.GetPixelType(), VyrRuleValue(image, p[i].x, p[i].y, c, bilinear));
      const double got = dst.GetValue(static_cast<int>(i), 0, c);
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
