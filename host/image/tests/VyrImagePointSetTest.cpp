// GetPixelSet and SetPixelSet against the rule written out plainly, for every
// pair of sample types and channel counts, with blocks of points that lie
// inside the image and blocks that touch its border or leave it: the values
// must be the same to the bit whichever way the image reads them.
#include <vyr/VyrImage.h>
#include <vyr/VyrPointRule.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const EVyrPixelType kTypes[] = {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32, VYR_PIXEL_F64};

// Values that exercise the conversions: halves for rounding, values beyond
// the integer ranges for saturation, and for floats also infinities and NaN.
CVyrImage RandomImage(int width, int height, EVyrPixelType type, int channels, std::mt19937& random) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, type, channels), CVyrImage::ERR_NONE);
  const double top = type == VYR_PIXEL_U8 ? 255.0 : type == VYR_PIXEL_U16 ? 65535.0 : 1e6;
  std::uniform_real_distribution<double> value(0.0, top);
  const bool floating = type == VYR_PIXEL_F32 || type == VYR_PIXEL_F64;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        double v = std::floor(value(random));
        switch (random() % 16) {
        case 0: v = floating ? -v : 0.0; break;
        case 1: v = floating ? v + 0.5 : top; break;
        case 2: v = floating ? (random() % 2 ? kInf : kNaN) : v; break;
        default: break;
        }
        image.SetValue(x, y, v, c);
      }
    }
  }
  return image;
}

// Equal bits; two NaNs are equal (the sign of a NaN made from two NaNs
// follows the order of an addition's operands, which is the compiler's).
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Points on the border, just outside, far outside and not finite.
std::vector<TVyrPhsPoint> EdgePoints(int width, int height) {
  const double w = width;
  const double h = height;
  return {{-0.5, 1.0},     {w - 1.0, 1.0},     {w - 1.0, h - 2.5}, {w - 0.5, 1.0}, {1.0, h - 1.0},
          {1.0, h - 0.75}, {-0.51, 1.0},       {1.0, h},           {kNaN, 1.0},    {1.0, -kInf},
          {1e300, 1.0},    {w - 1.5, h - 1.5}, {0.0, 0.0},         {2.5, 3.5},     {-0.0, 1.0}};
}

// Points mostly well inside, with runs of edge points placed so that some
// blocks are clean and some are not.
TVyrPhsPointList MixedPoints(int width, int height, unsigned int count, std::mt19937& random) {
  std::uniform_real_distribution<double> x(0.0, width - 1.0);
  std::uniform_real_distribution<double> y(0.0, height - 1.0);
  const std::vector<TVyrPhsPoint> edges = EdgePoints(width, height);
  TVyrPhsPointList points;
  points.SetSize(count);
  for (unsigned int i = 0; i < count; ++i) {
    TVyrPhsPoint& p = points.GetStorage()[i];
    if ((i / 64) % 3 == 1 && random() % 16 == 0) {
      p = edges[random() % edges.size()];
    } else if (random() % 8 == 0) {
      // On whole and half pixels: no fraction, or rounding ties.
      p = TVyrPhsPoint(std::floor(x(random)) + 0.5 * static_cast<double>(random() % 2), std::floor(y(random)));
    } else {
      p = TVyrPhsPoint(x(random), y(random));
    }
  }
  return points;
}

TEST(VyrImagePointSet, EveryFormatReadsTheRulesValues) {
  std::mt19937 random(42);
  for (const EVyrPixelType srcType : kTypes) {
    for (int channels = 1; channels <= 4; ++channels) {
      const CVyrImage image = RandomImage(37, 23, srcType, channels, random);
      // Also each edge point alone among points inside, second of four and
      // last of three (the last point of an odd count is prepared on its own).
      std::vector<TVyrPhsPointList> lists;
      for (const unsigned int count : {1u, 64u, 65u, 517u}) {
        lists.push_back(MixedPoints(37, 23, count, random));
      }
      for (const TVyrPhsPoint& edge : EdgePoints(37, 23)) {
        lists.push_back(MixedPoints(37, 23, 4, random));
        lists.back()[1] = edge;
        lists.push_back(MixedPoints(37, 23, 3, random));
        lists.back()[2] = edge;
      }
      for (const TVyrPhsPointList& points : lists) {
        const unsigned int count = points.GetSize();
        for (const EVyrPixelType dstType : kTypes) {
          for (const bool bilinear : {false, true}) {
            SCOPED_TRACE(testing::Message() << "source " << srcType << " x" << channels << ", destination " << dstType
                                            << (bilinear ? ", bilinear" : ", nearest") << ", " << count);
            CVyrImage dst;
            ASSERT_EQ(dst.SetEmpty(dstType), CVyrImage::ERR_NONE);
            ASSERT_EQ(image.GetPixelSet(points, &dst, bilinear), CVyrImage::ERR_NONE);
            int wrong = 0;
            for (unsigned int i = 0; i < count && wrong < 5; ++i) {
              const TVyrPhsPoint& p = points.GetStorage()[i];
              for (int c = 0; c < channels; ++c) {
                const double expected = VyrStoredAs(dstType, VyrRuleValue(image, p.x, p.y, c, bilinear));
                const double got = dst.GetValue(static_cast<int>(i), 0, c);
                if (!Same(got, expected)) {
                  ADD_FAILURE() << "point " << i << " (" << p.x << ", " << p.y << ") channel " << c << ": " << got
                                << " instead of " << expected;
                  ++wrong;
                }
              }
            }
          }
        }
      }
    }
  }
}

TEST(VyrImagePointSet, PaddedAndFarApartRows) {
  // Rows with padding between them, and rows 2^32 bytes apart (2^30 on
  // 32-bit targets; only row 0 exists, so only row 0 may be read).
  std::mt19937 random(3);
  std::vector<float> memory(7 * 64, 0.0f);
  for (std::size_t i = 0; i < memory.size(); ++i) {
    memory[i] = static_cast<float>(i % 251);
  }
  CVyrImage padded;
  ASSERT_EQ(padded.Attach(memory.data(), 50, 7, 64 * sizeof(float), VYR_PIXEL_F32), CVyrImage::ERR_NONE);
  CVyrImage far;
  constexpr std::ptrdiff_t kFar =
      sizeof(std::ptrdiff_t) > 4 ? static_cast<std::ptrdiff_t>(std::int64_t{1} << 32) : PTRDIFF_MAX / 2 + 1;
  ASSERT_EQ(far.Attach(memory.data(), 60, 1, kFar, VYR_PIXEL_F32, 2), CVyrImage::ERR_NONE);
  for (const CVyrImage* image : {&padded, &far}) {
    const TVyrPhsPointList points = MixedPoints(image->GetWidth(), image->GetHeight(), 300, random);
    for (const bool bilinear : {false, true}) {
      CVyrImage dst;
      ASSERT_EQ(dst.SetEmpty(VYR_PIXEL_F64), CVyrImage::ERR_NONE);
      ASSERT_EQ(image->GetPixelSet(points, &dst, bilinear), CVyrImage::ERR_NONE);
      for (unsigned int i = 0; i < points.GetSize(); ++i) {
        const TVyrPhsPoint& p = points.GetStorage()[i];
        for (int c = 0; c < image->GetChannels(); ++c) {
          ASSERT_TRUE(Same(dst.GetValue(static_cast<int>(i), 0, c), VyrRuleValue(*image, p.x, p.y, c, bilinear)))
              << "point " << i << " (" << p.x << ", " << p.y << ")";
        }
      }
    }
  }
}

// The pixels of `packed` (row-major) as a width x height image over
// `memory`, whose rows are padded with bytes of 0xa5 beyond their pixels.
CVyrImage PaddedRows(const CVyrImage& packed, int width, int height, std::vector<double>& memory) {
  const int channels = packed.GetChannels();
  const auto sampleBytes = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(packed.GetPixelType()));
  const std::ptrdiff_t stride = (width + 3) * channels * sampleBytes;
  memory.assign(static_cast<std::size_t>(stride * height) / sizeof(double) + 1, 0.0);
  std::memset(memory.data(), 0xa5, memory.size() * sizeof(double));
  CVyrImage image;
  EXPECT_EQ(image.Attach(memory.data(), width, height, stride, packed.GetPixelType(), channels), CVyrImage::ERR_NONE);
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < channels; ++c) {
      image.SetValue(i % width, i / width, packed.GetValue(i, 0, c), c);
    }
  }
  return image;
}

TEST(VyrImagePointSet, InjectionWritesTheLastValueOfEachPixel) {
  std::mt19937 random(9);
  for (const EVyrPixelType srcType : kTypes) {
    for (const EVyrPixelType dstType : kTypes) {
      for (const int channels : {1, 3}) {
        // Value i is pixel i of the source in row-major order: a profile of
        // one row, or rows with padding between them, which the source's
        // values must skip.
        const CVyrImage row = RandomImage(600, 1, srcType, channels, random);
        std::vector<double> memory;
        const CVyrImage padded = PaddedRows(row, 24, 25, memory);
        for (const CVyrImage* source : {&row, &padded}) {
          SCOPED_TRACE(testing::Message() << "source " << srcType << " " << source->GetWidth() << " x "
                                          << source->GetHeight() << ", image " << dstType << " x" << channels);
          const CVyrImage& values = *source;
          CVyrImage image = RandomImage(19, 13, dstType, channels, random);
          CVyrImage expected = image;
          // Many points share pixels in so small an image: the later wins.
          const TVyrPhsPointList points = MixedPoints(19, 13, 600, random);
          for (unsigned int i = 0; i < points.GetSize(); ++i) {
            const TVyrPhsPoint& p = points.GetStorage()[i];
            const double rx = std::floor(p.x + 0.5);
            const double ry = std::floor(p.y + 0.5);
            if (rx >= 0.0 && rx < 19 && ry >= 0.0 && ry < 13) {
              for (int c = 0; c < channels; ++c) {
                expected.SetValue(static_cast<int>(rx), static_cast<int>(ry), row.GetValue(static_cast<int>(i), 0, c),
                                  c);
              }
            }
          }
          ASSERT_EQ(image.SetPixelSet(points, &values), CVyrImage::ERR_NONE);
          for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 19; ++x) {
              for (int c = 0; c < channels; ++c) {
                ASSERT_TRUE(Same(image.GetValue(x, y, c), expected.GetValue(x, y, c))) << x << "," << y << " " << c;
              }
            }
          }
        }
      }
    }
  }
}

} // namespace
