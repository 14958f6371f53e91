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
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const EVyrPixelType kTypes[] = {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32, VYR_PIXEL_F64};

// Values that exercise the conversions: halves for rounding, values beyond
// the integer ranges for saturation, and for floats also infinities of both
// signs and NaN.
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
        case 2: v = floating ? (random() % 4 == 0 ? kNaN : random() % 2 ? kInf : -kInf) : v; break;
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
      // Also each edge point alone among points inside, second of four, last
      // of three (the last point of an odd count is prepared on its own) and
      // sixth of twelve (an eight that fails goes on four at a time).
      std::vector<TVyrPhsPointList> lists;
      for (const unsigned int count : {1u, 64u, 65u, 517u}) {
        lists.push_back(MixedPoints(37, 23, count, random));
      }
      for (const TVyrPhsPoint& edge : EdgePoints(37, 23)) {
        lists.push_back(MixedPoints(37, 23, 4, random));
        lists.back()[1] = edge;
        lists.push_back(MixedPoints(37, 23, 3, random));
        lists.back()[2] = edge;
        lists.push_back(MixedPoints(37, 23, 12, random));
        lists.back()[5] = edge;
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

// A bilinear read next to infinite pixels is the weighted sum of its taps as
// IEEE arithmetic gives it: infinite where the taps of positive weight hold
// infinities of one sign, NaN where they hold both or a NaN. Taps of zero
// weight do not count (interpolating by differences would make 0 * inf of
// them, NaN). Through every kernel and the checked path, to every type.
// Float pixels whose bits matter: signalling and quiet NaNs with payloads of
// either sign, the smallest subnormal, -0. Read by nearest through the fast
// path (four points inside) and through the checked path (the same pixels
// with a point outside among them), one and three channels: the same bits.
TEST(VyrImagePointSet, NearestFloatBitsAgreeOnEveryPath) {
  const std::uint32_t kBits[] = {0x7f800001u, 0xff800123u, 0x7fc00042u, 0x00000001u, 0x80000000u, 0x3f800000u};
  for (const int channels : {1, 3}) {
    CVyrImage image;
    ASSERT_EQ(image.Create(6, 2, VYR_PIXEL_F32, channels), CVyrImage::ERR_NONE);
    for (int y = 0; y < 2; ++y) {
      auto* row = reinterpret_cast<std::uint8_t*>(image.GetData()) + y * image.GetStride();
      for (int k = 0; k < 6 * channels; ++k) {
        std::memcpy(row + 4 * k, &kBits[(k + y) % 6], 4);
      }
    }
    TVyrPhsPointList points;
    points.SetSize(24);
    for (unsigned int i = 0; i < 24; ++i) {
      // Points 0..11 four by four inside; 12..23 the same with every fourth outside.
      const unsigned int j = i % 12;
      points.GetStorage()[i] = i >= 12 && i % 4 == 3 ? TVyrPhsPoint(-1.0, 0.0) : TVyrPhsPoint(j % 6, j / 6);
    }
    CVyrImage dst;
    ASSERT_EQ(image.GetPixelSet(points, &dst, false), CVyrImage::ERR_NONE);
    const auto* out = reinterpret_cast<const std::uint8_t*>(dst.GetData());
    const std::size_t bytes = 4u * static_cast<std::size_t>(channels);
    for (unsigned int i = 12; i < 24; ++i) {
      if (i % 4 != 3) {
        EXPECT_EQ(std::memcmp(out + i * bytes, out + (i - 12) * bytes, bytes), 0)
            << channels << " channels, point " << i;
      }
    }
  }
}

TEST(VyrImagePointSet, BilinearNextToInfinitePixels) {
  const double kPixels[4][5] = {{1, 2, kInf, 4, 5}, {1, 2, 3, -kInf, 5}, {1, kNaN, 3, 4, 5}, {1, 2, 3, 4, 5}};
  struct SCase {
    double x;
    double y;
    double expected;
  };
  const SCase kCases[] = {
      // An infinite tap of positive weight.
      {1.5, 0.0, kInf},
      {2.0, 0.0, kInf},
      {2.5, 0.0, kInf},
      {1.5, 0.5, kInf},
      {3.0, 0.5, -kInf},
      {3.25, 1.0, -kInf},
      {2.25, 1.25, -kInf},
      // Infinite taps of zero weight only.
      {1.0, 0.0, 2.0},
      {3.0, 0.0, 4.0},
      {2.0, 1.0, 3.0},
      // Infinities of both signs, or a NaN, with positive weight: NaN.
      {2.5, 0.5, kNaN},
      {0.5, 1.5, kNaN},
      // A NaN tap of zero weight still gives NaN, as the difference does.
      {0.0, 1.0, kNaN},
      // Finite taps.
      {3.5, 2.5, 4.5},
  };
  for (const EVyrPixelType srcType : {VYR_PIXEL_F32, VYR_PIXEL_F64}) {
    for (const int channels : {1, 2, 3}) {
      CVyrImage image;
      ASSERT_EQ(image.Create(5, 4, srcType, channels), CVyrImage::ERR_NONE);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
          for (int c = 0; c < channels; ++c) {
            image.SetValue(x, y, kPixels[y][x], c);
          }
        }
      }
      for (const SCase& k : kCases) {
        // Nine times the point: a clean block for the kernels; the point and
        // one outside: the checked path.
        TVyrPhsPointList block;
        for (int i = 0; i < 9; ++i) {
          block.Add({k.x, k.y});
        }
        TVyrPhsPointList checked;
        checked.Add({k.x, k.y});
        checked.Add({-9.0, -9.0});
        for (const TVyrPhsPointList* points : {&block, &checked}) {
          for (const EVyrPixelType dstType : kTypes) {
            SCOPED_TRACE(testing::Message()
                         << "source " << srcType << " x" << channels << ", destination " << dstType << ", (" << k.x
                         << ", " << k.y << ")" << (points == &block ? ", block" : ", checked"));
            CVyrImage dst;
            ASSERT_EQ(dst.SetEmpty(dstType), CVyrImage::ERR_NONE);
            ASSERT_EQ(image.GetPixelSet(*points, &dst, true), CVyrImage::ERR_NONE);
            const double expected = VyrStoredAs(dstType, k.expected);
            for (int i = 0; i < (points == &block ? 9 : 1); ++i) {
              for (int c = 0; c < channels; ++c) {
                ASSERT_TRUE(Same(dst.GetValue(i, 0, c), expected))
                    << "point " << i << " channel " << c << ": " << dst.GetValue(i, 0, c) << " instead of " << expected;
                ASSERT_TRUE(Same(VyrStoredAs(dstType, VyrRuleValue(image, k.x, k.y, c, true)), expected)) << "the rule";
              }
            }
          }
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
            const double rx = p.x - std::floor(p.x) >= 0.5 ? std::floor(p.x) + 1.0 : std::floor(p.x);
            const double ry = p.y - std::floor(p.y) >= 0.5 ? std::floor(p.y) + 1.0 : std::floor(p.y);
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

// The nearest pixel of x is decided from x itself: floor(x), or the pixel
// after it where x - floor(x) >= 0.5. floor(x + 0.5) puts 0.49999999999999994
// into pixel 1, because x + 0.5 rounds up to 1.
constexpr double kBelowHalf = 0.49999999999999994;
constexpr int kSide = 8;

struct SNearestCase {
  double x;
  int pixel; // -1: outside a kSide-wide image
};

std::vector<SNearestCase> NearestCases() {
  return {
      // Just below one half, and its neighbours.
      {kBelowHalf, 0},
      {std::nextafter(kBelowHalf, 0.0), 0},
      {0.5, 1},
      {std::nextafter(0.5, 1.0), 1},
      // The negative mirror.
      {-kBelowHalf, 0},
      {-0.5, 0},
      {std::nextafter(-0.5, -1.0), -1},
      // k + 0.5 exactly, and beside it.
      {2.5, 3},
      {std::nextafter(2.5, 0.0), 2},
      {std::nextafter(2.5, 3.0), 3},
      {kSide - 1.5, kSide - 1},
      {std::nextafter(kSide - 0.5, 0.0), kSide - 1},
      {kSide - 0.5, -1},
      // Odd integers beyond 2^52, where x + 0.5 rounds to the even one above.
      {4503599627370497.0, -1},
      {-4503599627370497.0, -1},
  };
}

// 8 y + x + 64 c: a value names its pixel, in every sample type.
CVyrImage CoordinateImage(int width, int height, EVyrPixelType type, int channels) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, type, channels), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        image.SetValue(x, y, (kSide * y + x + 64 * c) % 256, c);
      }
    }
  }
  return image;
}

TEST(VyrImagePointSet, TheNearestPixelIsDecidedExactly) {
  for (const EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32}) {
    for (const int channels : {1, 3}) {
      const CVyrImage image = CoordinateImage(kSide, kSide, type, channels);
      for (const SNearestCase& c : NearestCases()) {
        for (const bool alongY : {false, true}) {
          // The case among points inside (a block for the kernels) and after
          // a NaN (a block for the checked loop).
          for (const bool checked : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << std::setprecision(17) << "x = " << c.x << ", format " << type << " x" << channels
                         << (alongY ? ", along y" : "") << (checked ? ", checked" : ", kernel"));
            TVyrPhsPointList points;
            points.SetSize(64);
            for (TVyrPhsPoint& p : points) {
              p = TVyrPhsPoint(1.0, 1.0);
            }
            points[0] = checked ? TVyrPhsPoint(kNaN, 1.0) : TVyrPhsPoint(2.0, 2.0);
            points[37] = alongY ? TVyrPhsPoint(1.0, c.x) : TVyrPhsPoint(c.x, 1.0);
            CVyrImage dst;
            ASSERT_EQ(dst.SetEmpty(VYR_PIXEL_F64), CVyrImage::ERR_NONE);
            ASSERT_EQ(image.GetPixelSet(points, &dst, false), CVyrImage::ERR_NONE);
            for (int ch = 0; ch < channels; ++ch) {
              const int x = alongY ? 1 : c.pixel;
              const int y = alongY ? c.pixel : 1;
              const double expected = c.pixel < 0 ? 0.0 : (kSide * y + x + 64 * ch) % 256;
              EXPECT_EQ(dst.GetValue(37, 0, ch), expected) << "channel " << ch;
              EXPECT_EQ(VyrRuleValue(image, points[37].x, points[37].y, ch, false), expected) << "the plain rule";
            }
          }
        }
      }
    }
  }
}

TEST(VyrImagePointSet, NearestPixelOfLargeCoordinates) {
  // One row of 2^21 + 2 pixels, pixel x holding x % 251.
  constexpr int kWide = (1 << 21) + 2;
  CVyrImage image;
  ASSERT_EQ(image.Create(kWide, 1, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  auto* row = static_cast<std::uint8_t*>(image.GetData());
  for (int x = 0; x < kWide; ++x) {
    row[x] = static_cast<std::uint8_t>(x % 251);
  }
  constexpr double k = 1 << 21;
  const SNearestCase cases[] = {{k + 0.5, (1 << 21) + 1},
                                {std::nextafter(k + 0.5, 0.0), 1 << 21},
                                {std::nextafter(k, 0.0), 1 << 21},
                                {std::nextafter(k - 0.5, 0.0), (1 << 21) - 1}};
  for (const SNearestCase& c : cases) {
    TVyrPhsPointList points{{c.x, 0.0}, {c.x, 0.0}, {c.x, 0.0}, {c.x, 0.0}};
    CVyrImage dst;
    ASSERT_EQ(image.GetPixelSet(points, &dst, false), CVyrImage::ERR_NONE);
    EXPECT_EQ(dst.GetValue(3, 0), c.pixel % 251) << std::setprecision(17) << c.x;
  }
}

// Where the nearest pixel decides more than the value read: whether a
// bilinear read of a one-pixel-wide image is inside, which pixel an
// injection writes, and GetValueSet's nearest reading and inside flags.
TEST(VyrImagePointSet, EveryNearestDecisionIsExact) {
  const CVyrImage narrow = CoordinateImage(1, 3, VYR_PIXEL_U16, 1);
  const TVyrPhsPointList one{{kBelowHalf, 1.0}};
  CVyrImage dst;
  ASSERT_EQ(narrow.GetPixelSet(one, &dst, true), CVyrImage::ERR_NONE);
  EXPECT_EQ(dst.GetValue(0, 0), kSide * 1);
  EXPECT_EQ(VyrRuleValue(narrow, kBelowHalf, 1.0, 0, true), kSide * 1);

  CVyrImage image = CoordinateImage(kSide, kSide, VYR_PIXEL_U16, 1);
  CVyrImage values;
  ASSERT_EQ(values.Create(1, 1, VYR_PIXEL_U16), CVyrImage::ERR_NONE);
  values.SetValue(0, 0, 999.0);
  ASSERT_EQ(image.SetPixelSet(one, &values), CVyrImage::ERR_NONE);
  EXPECT_EQ(image.GetValue(0, 1), 999.0);
  EXPECT_EQ(image.GetValue(1, 1), kSide + 1.0);

  const CVyrImage coords = CoordinateImage(kSide, kSide, VYR_PIXEL_U16, 1);
  for (const SNearestCase& c : NearestCases()) {
    for (const EVyrBorderMode mode : {VYR_BORDER_CONSTANT, VYR_BORDER_NEAREST}) {
      SCOPED_TRACE(testing::Message() << std::setprecision(17) << "x = " << c.x << ", mode " << mode);
      const TVyrPhsPointList points{{c.x, 1.0}, {1.0, c.x}};
      double read[2] = {-1.0, -1.0};
      std::uint8_t inside[2] = {2, 2};
      ASSERT_EQ(coords.GetValueSet(points, {0, mode, -7.0}, read, 2, inside, 2), CVyrImage::ERR_NONE);
      // Beyond the border the nearest mode reads the border pixel.
      const int pixel = c.pixel >= 0 ? c.pixel : c.x < 0.0 ? 0 : kSide - 1;
      const bool constantOutside = c.pixel < 0 && mode == VYR_BORDER_CONSTANT;
      EXPECT_EQ(read[0], constantOutside ? -7.0 : kSide * 1 + pixel);
      EXPECT_EQ(read[1], constantOutside ? -7.0 : kSide * pixel + 1);
      EXPECT_EQ(inside[0], c.pixel >= 0 ? 1 : 0);
      EXPECT_EQ(inside[1], c.pixel >= 0 ? 1 : 0);
    }
  }
}

} // namespace
