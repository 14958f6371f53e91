// GetValueSet against values that scipy.ndimage.map_coordinates gave for the
// same images and points (host/image/tests/data/value_set_scipy.txt, made by
// scripts/fixtures/make_value_set_fixture.py), and its own rules.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SFixtureCase {
  EVyrBorderMode mode;
  int order;
  std::vector<double> expected;
};

struct SFixtureImage {
  int height = 0;
  int width = 0;
  double cval = 0.0;
  std::vector<double> pixels;
  TVyrPhsPointList points;
  std::vector<SFixtureCase> cases;
};

std::vector<SFixtureImage> ReadFixture() {
  const std::map<std::string, EVyrBorderMode> modes{{"constant", VYR_BORDER_CONSTANT},
                                                    {"nearest", VYR_BORDER_NEAREST},
                                                    {"reflect", VYR_BORDER_REFLECT},
                                                    {"mirror", VYR_BORDER_MIRROR},
                                                    {"wrap", VYR_BORDER_WRAP}};
  std::ifstream in(VYR_IMAGE_TEST_DATA "/value_set_scipy.txt");
  std::vector<SFixtureImage> images;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "image") {
      SFixtureImage image;
      int count = 0;
      words >> image.height >> image.width >> image.cval >> count;
      image.pixels.resize(static_cast<std::size_t>(image.height * image.width));
      for (double& v : image.pixels) {
        in >> v;
      }
      for (int i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        in >> x >> y;
        image.points.Add({x, y});
      }
      images.push_back(std::move(image));
    } else if (word == "case") {
      SFixtureCase c{};
      std::string mode;
      words >> mode >> c.order;
      c.mode = modes.at(mode);
      c.expected.resize(images.back().points.GetSize());
      for (double& v : c.expected) {
        in >> v;
      }
      images.back().cases.push_back(std::move(c));
    }
  }
  return images;
}

CVyrImage MakeImage(int width, int height, const std::vector<double>& pixels) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.SetValue(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
    }
  }
  return image;
}

std::vector<double> Read(const CVyrImage& image, const TVyrPhsPointList& points, const SVyrReadOptions& options,
                         std::vector<std::uint8_t>* inside = nullptr) {
  std::vector<double> values(static_cast<std::size_t>(points.GetSize()) *
                             static_cast<std::size_t>(image.GetChannels()));
  if (inside != nullptr) {
    inside->assign(points.GetSize(), 2);
  }
  EXPECT_EQ(image.GetValueSet(points, options, values.data(), values.size(), inside ? inside->data() : nullptr,
                              inside ? inside->size() : 0),
            CVyrImage::ERR_NONE);
  return values;
}

const char* ModeName(EVyrBorderMode mode) {
  static const char* const names[] = {"constant", "nearest", "reflect", "mirror", "wrap"};
  return names[mode];
}

} // namespace

// Every order and border mode, at points inside, across and far beyond the
// border, equals scipy's map_coordinates to 1e-12 of the largest value (for
// the reflect mode's cubic reading of narrow images, the exact value, which
// scipy misses there by up to 1e-7; see the fixture's script).
TEST(VyrImageValueSet, MatchesScipyMapCoordinates) {
  const std::vector<SFixtureImage> images = ReadFixture();
  ASSERT_EQ(images.size(), 4u);
  for (const SFixtureImage& f : images) {
    const CVyrImage image = MakeImage(f.width, f.height, f.pixels);
    double scale = std::abs(f.cval);
    for (double v : f.pixels) {
      scale = std::max(scale, std::abs(v));
    }
    ASSERT_EQ(f.cases.size(), 15u);
    for (const SFixtureCase& c : f.cases) {
      const std::vector<double> got = Read(image, f.points, {c.order, c.mode, f.cval});
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_LE(std::abs(got[i] - c.expected[i]), 1e-12 * scale)
            << f.width << " x " << f.height << " image, " << ModeName(c.mode) << " order " << c.order << ", point ("
            << f.points[static_cast<unsigned int>(i)].x << ", " << f.points[static_cast<unsigned int>(i)].y
            << "): " << got[i] << " against " << c.expected[i];
      }
    }
  }
}

// Order 1 in the nearest mode is the point services' bilinear reading, bit
// for bit, wherever the nearest pixel lies in the image.
TEST(VyrImageValueSet, LinearNearestIsTheBilinearRule) {
  CVyrImage image;
  ASSERT_EQ(image.Create(13, 11, VYR_PIXEL_U16, 3), CVyrImage::ERR_NONE);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 13; ++x) {
      for (int c = 0; c < 3; ++c) {
        image.SetValue(x, y, (x * 7919 + y * 104729 + c * 31) % 65536, c);
      }
    }
  }
  TVyrPhsPointList points;
  for (int i = 0; i < 500; ++i) {
    points.Add({-0.49 + 13.0 * ((i * 37) % 500) / 500.0, -0.49 + 11.0 * ((i * 91) % 500) / 500.0});
  }
  CVyrImage bilinear;
  ASSERT_EQ(bilinear.SetEmpty(VYR_PIXEL_F64, 3), CVyrImage::ERR_NONE);
  ASSERT_EQ(image.GetPixelSet(points, &bilinear, true), CVyrImage::ERR_NONE);
  std::vector<std::uint8_t> inside;
  const std::vector<double> values = Read(image, points, {1, VYR_BORDER_NEAREST, 0.0}, &inside);
  const auto* expected = static_cast<const double*>(bilinear.GetData());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (inside[i / 3] != 0) {
      EXPECT_EQ(values[i], expected[i]) << "value " << i;
    }
  }
}

// Linear reading next to infinite pixels, and with an infinite fill value,
// is the IEEE weighted sum of the taps of positive weight: those of zero
// weight do not count, at the border as inside.
TEST(VyrImageValueSet, LinearNextToInfinitePixels) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  CVyrImage image;
  ASSERT_EQ(image.Create(3, 2, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  const double pixels[2][3] = {{1, 2, 3}, {4, kInf, 6}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      image.SetValue(x, y, pixels[y][x]);
    }
  }
  struct SCase {
    SVyrReadOptions options;
    double x;
    double y;
    double expected;
  };
  const SCase kCases[] = {
      // Inside: the point services' reading.
      {{1, VYR_BORDER_NEAREST, 0.0}, 1.0, 0.5, kInf},
      {{1, VYR_BORDER_NEAREST, 0.0}, 0.5, 0.5, kInf},
      {{1, VYR_BORDER_NEAREST, 0.0}, 0.0, 0.5, 2.5},
      // On the last row, whose taps below are folded or the fill value.
      {{1, VYR_BORDER_NEAREST, 0.0}, 1.0, 1.0, kInf},
      {{1, VYR_BORDER_NEAREST, 0.0}, 1.5, 1.0, kInf},
      {{1, VYR_BORDER_NEAREST, 0.0}, 0.0, 1.0, 4.0},
      {{1, VYR_BORDER_REFLECT, 0.0}, 1.5, 1.25, kInf},
      {{1, VYR_BORDER_CONSTANT, 0.0}, 1.5, 1.0, kInf},
      {{1, VYR_BORDER_CONSTANT, 0.0}, 2.0, 1.0, 6.0},
      // An infinite fill value: of zero weight on the pixel, else it counts.
      {{1, VYR_BORDER_CONSTANT, -kInf}, 2.0, 1.0, 6.0},
      {{1, VYR_BORDER_CONSTANT, -kInf}, 2.0, 0.0, 3.0},
      {{1, VYR_BORDER_CONSTANT, -kInf}, 2.25, 0.0, -kInf},
      {{1, VYR_BORDER_CONSTANT, -kInf}, 1.25, 1.0, kInf},
      {{1, VYR_BORDER_CONSTANT, -kInf}, 1.5, 1.25, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const SCase& k : kCases) {
    TVyrPhsPointList points;
    points.Add({k.x, k.y});
    const std::vector<double> got = Read(image, points, k.options);
    const bool same = std::isnan(k.expected) ? std::isnan(got[0]) : got[0] == k.expected;
    EXPECT_TRUE(same) << ModeName(k.options.mode) << " (fill " << k.options.cval << ") at (" << k.x << ", " << k.y
                      << "): " << got[0] << " instead of " << k.expected;
  }
}

// The inside flag is the nearest pixel's; a NaN or infinite coordinate reads
// cval in every mode; an empty image reads cval everywhere.
TEST(VyrImageValueSet, InsideFlagsAndPointsThatReadTheFillValue) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4, 3, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TVyrPhsPointList points{{-0.5, 0.0}, {-0.51, 0.0}, {3.49, 2.49}, {3.5, 0.0},
                                {0.0, 2.5},  {nan, 0.0},   {0.0, inf}};
  for (int mode = VYR_BORDER_CONSTANT; mode <= VYR_BORDER_WRAP; ++mode) {
    std::vector<std::uint8_t> inside;
    const std::vector<double> values = Read(image, points, {0, static_cast<EVyrBorderMode>(mode), 7.5}, &inside);
    EXPECT_EQ(inside, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0})) << ModeName(static_cast<EVyrBorderMode>(mode));
    EXPECT_EQ(values[5], 7.5);
    EXPECT_EQ(values[6], 7.5);
  }
  const CVyrImage empty;
  std::vector<std::uint8_t> inside;
  const std::vector<double> values = Read(empty, points, {3, VYR_BORDER_REFLECT, -2.0}, &inside);
  EXPECT_EQ(values, std::vector<double>(points.GetSize(), -2.0));
  EXPECT_EQ(inside, std::vector<std::uint8_t>(points.GetSize(), 0));
}

// Far beyond the border every mode still gives a value between the image's
// extremes (and the fill value): the periodic modes fold any finite
// coordinate back exactly.
TEST(VyrImageValueSet, FarCoordinatesFoldIntoTheImage) {
  CVyrImage image;
  ASSERT_EQ(image.Create(5, 4, VYR_PIXEL_F32), CVyrImage::ERR_NONE);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.SetValue(x, y, 10.0 + x + 5.0 * y);
    }
  }
  const TVyrPhsPointList points{{1e300, -1e300}, {-1e17, 3e16}, {-4.5e15, 2.25}, {7.25, -1e9}};
  for (int mode = VYR_BORDER_CONSTANT; mode <= VYR_BORDER_WRAP; ++mode) {
    for (int order : {0, 1}) {
      for (double v : Read(image, points, {order, static_cast<EVyrBorderMode>(mode), 20.0})) {
        EXPECT_GE(v, 10.0) << ModeName(static_cast<EVyrBorderMode>(mode)) << " order " << order;
        EXPECT_LE(v, 29.0) << ModeName(static_cast<EVyrBorderMode>(mode)) << " order " << order;
      }
    }
  }
  // Moving by whole periods changes nothing, from one period to beyond 2^52
  // (where only whole coordinates exist); the periods of 5 x 4 pixels.
  struct SPeriod {
    EVyrBorderMode mode;
    double x;
    double y;
  };
  for (const SPeriod& period : {SPeriod{VYR_BORDER_REFLECT, 10.0, 8.0}, SPeriod{VYR_BORDER_MIRROR, 8.0, 6.0},
                                SPeriod{VYR_BORDER_WRAP, 5.0, 4.0}}) {
    const TVyrPhsPointList near{{1.25, 2.5}, {3.75, 0.125}, {0.5, 3.0}, {3.0, 2.0}};
    for (const double k : {1.0, -1.0, 3.0, -1000.0, 0x1p40, -0x1p40, 0x1p49, -0x1p49}) {
      const bool huge = std::fabs(k) == 0x1p49; // only the whole coordinates of `near` stay exact
      TVyrPhsPointList nearHere;
      TVyrPhsPointList far;
      for (unsigned int i = huge ? 3 : 0; i < near.GetSize(); ++i) {
        nearHere.Add(near[i]);
        far.Add(TVyrPhsPoint(near[i].x + k * period.x, near[i].y - k * period.y));
      }
      for (int order : {0, 1, 3}) {
        EXPECT_EQ(Read(image, far, {order, period.mode, 0.0}), Read(image, nearHere, {order, period.mode, 0.0}))
            << ModeName(period.mode) << " order " << order << ", " << k << " periods";
      }
    }
  }
}

// A set of points reads as its points read one at a time, bit for bit and
// with the same inside flags: the vector kernels that take the set four
// points and 64-point runs at a time, and the points they leave to the plain
// reading (near and beyond the border, NaN, a set's last few), give the
// plain reading's values. Every order, mode, sample type and 1 or 3
// channels, on a set of 517 points (not a multiple of four or of a run).
TEST(VyrImageValueSet, ASetReadsAsItsPointsOneByOne) {
  TVyrPhsPointList points;
  unsigned int seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  };
  for (int i = 0; i < 517; ++i) {
    const double u = next();
    if (i % 97 == 5) {
      points.Add(TVyrPhsPoint(std::numeric_limits<double>::quiet_NaN(), 3.0));
    } else if (i % 61 == 7) {
      points.Add(TVyrPhsPoint(-1e6 * u - 0.3, 2e7 * u + 0.7)); // far beyond
    } else if (i < 300) {
      points.Add(TVyrPhsPoint(2.0 + 30.0 * u, 2.0 + 22.0 * next())); // interior runs
    } else {
      points.Add(TVyrPhsPoint(-4.0 + 45.0 * u, -4.0 + 37.0 * next())); // some across the border
    }
  }
  for (const EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32, VYR_PIXEL_F64}) {
    for (const int channels : {1, 3}) {
      CVyrImage image;
      ASSERT_EQ(image.Create(37, 29, type, channels), CVyrImage::ERR_NONE);
      for (int y = 0; y < 29; ++y) {
        for (int x = 0; x < 37; ++x) {
          for (int c = 0; c < channels; ++c) {
            image.SetValue(x, y, static_cast<double>((x * 37 + y * 101 + c * 53) % 251), c);
          }
        }
      }
      for (int mode = VYR_BORDER_CONSTANT; mode <= VYR_BORDER_WRAP; ++mode) {
        for (const int order : {0, 1, 3}) {
          SCOPED_TRACE(testing::Message() << "type " << type << " x" << channels << ", "
                                          << ModeName(static_cast<EVyrBorderMode>(mode)) << " order " << order);
          const SVyrReadOptions options{order, static_cast<EVyrBorderMode>(mode), 7.5};
          CVyrSplineCoefficients spline;
          if (order == 3) {
            ASSERT_EQ(image.GetSplineCoefficients(options, &spline), CVyrImage::ERR_NONE);
          }
          const auto ch = static_cast<std::size_t>(channels);
          std::vector<double> all(points.GetSize() * ch);
          std::vector<std::uint8_t> inside(points.GetSize());
          ASSERT_EQ(image.GetValueSet(points, options, all.data(), all.size(), inside.data(), inside.size(),
                                      order == 3 ? &spline : nullptr),
                    CVyrImage::ERR_NONE);
          for (unsigned int i = 0; i < points.GetSize(); ++i) {
            const TVyrPhsPointList one{points[i]};
            double value[3];
            std::uint8_t in = 2;
            ASSERT_EQ(image.GetValueSet(one, options, value, ch, &in, 1, order == 3 ? &spline : nullptr),
                      CVyrImage::ERR_NONE);
            EXPECT_EQ(inside[i], in) << "point " << i;
            for (std::size_t c = 0; c < ch; ++c) {
              // Both NaN, or the same bits.
              const double a = all[i * ch + c];
              EXPECT_TRUE((std::isnan(a) && std::isnan(value[c])) || std::memcmp(&a, &value[c], sizeof a) == 0)
                  << "point " << i << " (" << points[i].x << ", " << points[i].y << ") channel " << c << ": " << a
                  << " in the set, " << value[c] << " alone";
            }
          }
        }
      }
    }
  }
}

TEST(VyrImageValueSet, RefusesWhatItCannotDoAndWritesNothing) {
  CVyrImage image;
  ASSERT_EQ(image.Create(6, 5, VYR_PIXEL_U8, 2), CVyrImage::ERR_NONE);
  const TVyrPhsPointList points{{1.0, 1.0}, {2.5, 3.5}};
  std::vector<double> values(4, -1.0);
  std::vector<std::uint8_t> inside(2, 7);
  EXPECT_EQ(image.GetValueSet(points, {2, VYR_BORDER_MIRROR, 0.0}, values.data(), 4, inside.data(), 2),
            CVyrImage::ERR_BAD_ORDER);
  EXPECT_EQ(image.GetValueSet(points, {1, static_cast<EVyrBorderMode>(5), 0.0}, values.data(), 4, inside.data(), 2),
            CVyrImage::ERR_BAD_MODE);
  EXPECT_EQ(image.GetValueSet(points, {}, values.data(), 3, inside.data(), 2), CVyrImage::ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(image.GetValueSet(points, {}, values.data(), 4, inside.data(), 1), CVyrImage::ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(values, std::vector<double>(4, -1.0));
  EXPECT_EQ(inside, std::vector<std::uint8_t>(2, 7));
}

// Outputs over the bytes the image's pixels span (from the first to the
// last, row padding included) or over each other are refused, and so are
// values not aligned to a double: before anything is written, at every
// order. Memory just beyond the last pixel is the caller's.
TEST(VyrImageValueSet, RefusesOverlappingOutputsAndWritesNothing) {
  std::vector<double> original(7 * 5 + 4, -1.0);
  for (int i = 0; i < 7 * 5; ++i) {
    original[static_cast<std::size_t>(i)] = i % 7 < 6 ? 1000.0 * (i / 7) + i % 7 : -1.0;
  }
  const TVyrPhsPointList points{{1.5, 1.0}, {4.0, 3.25}};
  std::vector<double> separate(2, -1.0);
  alignas(8) std::uint8_t bytes[24] = {};
  struct SCase {
    const char* name;
    std::ptrdiff_t valuesAt; // double of the memory where values start; -1: `separate`, -2: misaligned
    std::ptrdiff_t insideAt; // byte of the memory where inside starts; -1: its own, -2: over `separate`
    CVyrImage::ERR_TYPE result;
  };
  const SCase kCases[] = {
      {"values over row 1", 7, -1, CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"values over the padding of row 0", 6, -1, CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"values over the last pixel", 4 * 7 + 5, -1, CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"inside over a pixel", -1, 8 * 10 + 3, CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"inside over the values", -1, -2, CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"values not aligned", -2, -1, CVyrImage::ERR_BAD_ALIGNMENT},
      {"values just beyond the last pixel", 4 * 7 + 6, -1, CVyrImage::ERR_NONE},
  };
  for (const int order : {0, 1, 3}) {
    for (const SCase& k : kCases) {
      SCOPED_TRACE(testing::Message() << k.name << ", order " << order);
      std::vector<double> memory = original;
      separate.assign(2, -1.0);
      CVyrImage image;
      ASSERT_EQ(image.Attach(memory.data(), 6, 5, 7 * sizeof(double), VYR_PIXEL_F64), CVyrImage::ERR_NONE);
      const SVyrReadOptions options{order, VYR_BORDER_MIRROR, 0.0};
      const std::vector<double> expected = Read(CVyrImage(image), points, options);
      double* values = k.valuesAt == -1   ? separate.data()
                       : k.valuesAt == -2 ? reinterpret_cast<double*>(bytes + 4)
                                          : memory.data() + k.valuesAt;
      std::vector<std::uint8_t> own(2, 7);
      std::uint8_t* inside = k.insideAt == -1   ? own.data()
                             : k.insideAt == -2 ? reinterpret_cast<std::uint8_t*>(separate.data()) + 9
                                                : reinterpret_cast<std::uint8_t*>(memory.data()) + k.insideAt;
      const std::vector<std::uint8_t> ownBefore = own;
      const std::vector<double> separateBefore = separate;
      EXPECT_EQ(image.GetValueSet(points, options, values, 2, inside, 2), k.result);
      if (k.result != CVyrImage::ERR_NONE) {
        EXPECT_EQ(memory, original);
        EXPECT_EQ(own, ownBefore);
        EXPECT_EQ(separate, separateBefore);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + sizeof(bytes)), std::vector<std::uint8_t>(sizeof(bytes)));
      } else {
        EXPECT_EQ(std::vector<double>(values, values + 2), expected);
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 4 * 7 + 6, memory.begin()));
      }
    }
  }
}

// Coefficients too large to describe are refused before anything is made or
// read (these views of one byte are never read): a byte size beyond 64 bits
// saturates, and a side that the padding would take beyond an int is refused.
TEST(VyrImageValueSet, SplineCoefficientsOfHugeViewsAreRefused) {
  if (sizeof(void*) < 8) {
    GTEST_SKIP() << "views this large need 64-bit addresses";
  }
  // The outputs lie before the byte the views start at (members keep their
  // order in memory), so that they never fall inside the views' span, which
  // would be refused as an overlap first.
  static struct {
    double value;
    std::uint8_t inside;
    std::uint8_t byte;
  } memory{};
  std::uint8_t& byte = memory.byte;
  // Padded by 12 a side, 2^30 x 2^29 pixels of four channels: 2^64 bytes of
  // coefficients, which 64 bits would wrap to 0.
  CVyrImage square;
  ASSERT_EQ(square.AttachStrided(&byte, (1 << 30) - 24, (1 << 29) - 24, 1, 4, VYR_PIXEL_U8, 4), CVyrImage::ERR_NONE);
  CVyrImage row; // 2^31 - 11 pixels a byte apart: 2^31 + 13 once padded
  ASSERT_EQ(row.AttachStrided(&byte, std::numeric_limits<int>::max() - 10, 1, 1, 1, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  ASSERT_EQ(square.GetSplineByteSize(VYR_BORDER_CONSTANT), std::numeric_limits<std::uint64_t>::max());
  for (const EVyrBorderMode mode : {VYR_BORDER_CONSTANT, VYR_BORDER_NEAREST}) {
    CVyrSplineCoefficients spline;
    EXPECT_EQ(square.GetSplineCoefficients({3, mode, 0.0}, &spline), CVyrImage::ERR_SIZE_OVERFLOW);
    EXPECT_EQ(row.GetSplineCoefficients({3, mode, 0.0}, &spline), CVyrImage::ERR_SIZE_OVERFLOW);
    EXPECT_TRUE(spline.IsEmpty());
    memory.value = -1.0;
    memory.inside = 7;
    EXPECT_EQ(row.GetValueSet(TVyrPhsPointList{{1.0, 0.0}}, {3, mode, 0.0}, &memory.value, 1, &memory.inside, 1),
              CVyrImage::ERR_SIZE_OVERFLOW);
    EXPECT_EQ(memory.value, -1.0);
    EXPECT_EQ(memory.inside, 7);
  }
}

// Coefficients are made for one image as it is, one mode and (in the constant
// mode) one fill value; a change of the pixels makes them stale.
TEST(VyrImageValueSet, SplineCoefficientsBelongToTheImageAsItIs) {
  CVyrImage image;
  ASSERT_EQ(image.Create(6, 5, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  image.SetValue(2, 2, 1.0);
  const SVyrReadOptions options{3, VYR_BORDER_CONSTANT, 0.5};
  CVyrSplineCoefficients spline;
  EXPECT_FALSE(spline.IsFor(image, options));
  ASSERT_EQ(image.GetSplineCoefficients(options, &spline), CVyrImage::ERR_NONE);
  EXPECT_EQ(spline.GetByteSize(), image.GetSplineByteSize(VYR_BORDER_CONSTANT));
  EXPECT_EQ(spline.GetByteSize(), (6u + 24u) * (5u + 24u) * sizeof(double));
  EXPECT_TRUE(spline.IsFor(image, options));
  EXPECT_FALSE(spline.IsFor(image, {3, VYR_BORDER_CONSTANT, 0.25}));
  EXPECT_FALSE(spline.IsFor(image, {3, VYR_BORDER_MIRROR, 0.5}));
  // A NaN fill value finds its own coefficients (once refused as stale).
  const SVyrReadOptions nanFill{3, VYR_BORDER_CONSTANT, std::numeric_limits<double>::quiet_NaN()};
  CVyrSplineCoefficients nanSpline;
  ASSERT_EQ(image.GetSplineCoefficients(nanFill, &nanSpline), CVyrImage::ERR_NONE);
  EXPECT_TRUE(nanSpline.IsFor(image, nanFill));

  const TVyrPhsPointList points{{2.25, 1.75}, {-1.0, 6.5}};
  std::vector<double> cached(2);
  ASSERT_EQ(image.GetValueSet(points, options, cached.data(), 2, nullptr, 0, &spline), CVyrImage::ERR_NONE);
  EXPECT_EQ(cached, Read(image, points, options));

  const CVyrImage copy(image);
  EXPECT_FALSE(spline.IsFor(copy, options));
  image.SetValue(0, 0, 2.0);
  EXPECT_FALSE(spline.IsFor(image, options));
  EXPECT_EQ(image.GetValueSet(points, options, cached.data(), 2, nullptr, 0, &spline),
            CVyrImage::ERR_STALE_COEFFICIENTS);
  ASSERT_EQ(image.GetSplineCoefficients(options, &spline), CVyrImage::ERR_NONE);
  image.PixelsChanged();
  EXPECT_FALSE(spline.IsFor(image, options));
}
