// Images over strided memory (AttachStrided): one channel of an interleaved
// array, every other column, a transposed array. Each reads and writes as a
// packed copy of the same pixels does, and touches no byte outside its own.
#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A 7 x 5 array of 3-channel u16 pixels, filled with distinct values.
struct SParent {
  static constexpr int kWidth = 7;
  static constexpr int kHeight = 5;
  std::vector<std::uint16_t> samples;
  SParent() : samples(kWidth * kHeight * 3) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<std::uint16_t>((i * 7919) % 60000);
    }
  }
};

struct SView {
  const char* name;
  int width;
  int height;
  std::ptrdiff_t rowStride;
  std::ptrdiff_t pixelStride;
  std::size_t firstSample; ///< where pixel (0, 0) starts
  int channels;
};

// Views of the parent, as numpy gives them: rgb[..., 1], rgb[:, ::2, :],
// rgb[..., 2].T (7 rows of 5 pixels).
constexpr SView kViews[] = {
    {"one channel", SParent::kWidth, SParent::kHeight, SParent::kWidth * 6, 6, 1, 1},
    {"every other column", 4, SParent::kHeight, SParent::kWidth * 6, 12, 0, 3},
    {"transposed channel", SParent::kHeight, SParent::kWidth, 6, SParent::kWidth * 6, 2, 1},
};

CVyrImage Wrap(SParent& parent, const SView& v) {
  CVyrImage image;
  EXPECT_EQ(image.AttachStrided(parent.samples.data() + v.firstSample, v.width, v.height, v.rowStride, v.pixelStride,
                                VYR_PIXEL_U16, v.channels),
            CVyrImage::ERR_NONE)
      << v.name;
  return image;
}

TVyrPhsPointList Points() {
  TVyrPhsPointList points;
  for (int i = 0; i < 60; ++i) {
    points.Add({-1.5 + 0.17 * i, 6.0 - 0.13 * i});
  }
  return points;
}

} // namespace

TEST(VyrImageStrided, ReadsAsAPackedCopy) {
  for (const SView& v : kViews) {
    SParent parent;
    const CVyrImage view = Wrap(parent, v);
    const CVyrImage packed(view);
    EXPECT_EQ(packed.GetPixelStride(), 2 * v.channels) << v.name;
    EXPECT_EQ(view.GetPixelStride(), v.pixelStride) << v.name;
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) {
        const std::size_t at = v.firstSample + static_cast<std::size_t>(y * v.rowStride / 2 + x * v.pixelStride / 2);
        EXPECT_EQ(view.GetValue(x, y, v.channels - 1), parent.samples[at + static_cast<std::size_t>(v.channels - 1)]);
      }
    }
    const TVyrPhsPointList points = Points();
    for (bool bilinear : {false, true}) {
      CVyrImage a;
      CVyrImage b;
      ASSERT_EQ(view.GetPixelSet(points, &a, bilinear), CVyrImage::ERR_NONE);
      ASSERT_EQ(packed.GetPixelSet(points, &b, bilinear), CVyrImage::ERR_NONE);
      EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), points.GetSize() * 2u * static_cast<unsigned int>(v.channels)), 0)
          << v.name << (bilinear ? ", bilinear" : ", nearest");
    }
    for (int order : {0, 1, 3}) {
      const SVyrReadOptions options{order, VYR_BORDER_REFLECT, 0.0};
      std::vector<double> a(points.GetSize() * static_cast<unsigned int>(v.channels));
      std::vector<double> b(a.size());
      ASSERT_EQ(view.GetValueSet(points, options, a.data(), a.size(), nullptr, 0), CVyrImage::ERR_NONE);
      ASSERT_EQ(packed.GetValueSet(points, options, b.data(), b.size(), nullptr, 0), CVyrImage::ERR_NONE);
      EXPECT_EQ(a, b) << v.name << ", order " << order;
    }
  }
}

TEST(VyrImageStrided, WritesOnlyItsOwnSamples) {
  for (const SView& v : kViews) {
    SParent parent;
    const SParent original;
    CVyrImage view = Wrap(parent, v);
    CVyrImage packed(view);
    const TVyrPhsPointList points = Points();
    CVyrImage values;
    ASSERT_EQ(values.Create(static_cast<int>(points.GetSize()), 1, VYR_PIXEL_F64, v.channels), CVyrImage::ERR_NONE);
    for (unsigned int i = 0; i < points.GetSize(); ++i) {
      for (int c = 0; c < v.channels; ++c) {
        values.SetValue(static_cast<int>(i), 0, 60001.0 + i + 100.0 * c, c);
      }
    }
    ASSERT_EQ(view.SetPixelSet(points, &values), CVyrImage::ERR_NONE);
    ASSERT_EQ(packed.SetPixelSet(points, &values), CVyrImage::ERR_NONE);
    // The view holds what the packed copy holds, and every other sample of
    // the parent is as it was.
    std::vector<bool> mine(parent.samples.size(), false);
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) {
        for (int c = 0; c < v.channels; ++c) {
          EXPECT_EQ(view.GetValue(x, y, c), packed.GetValue(x, y, c)) << v.name;
          mine[v.firstSample + static_cast<std::size_t>(y * v.rowStride / 2 + x * v.pixelStride / 2 + c)] = true;
        }
      }
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (!mine[i]) {
        EXPECT_EQ(parent.samples[i], original.samples[i]) << v.name << ", sample " << i;
      }
    }
    // A strided source gives its pixels in row-major order, as its packed
    // copy does.
    TVyrPhsPointList few;
    for (unsigned int i = 0; i < 20; ++i) {
      few.Add(points[i]);
    }
    CVyrImage fromView(packed);
    CVyrImage fromPacked(packed);
    ASSERT_EQ(fromView.SetPixelSet(few, &view), CVyrImage::ERR_NONE);
    ASSERT_EQ(fromPacked.SetPixelSet(few, &packed), CVyrImage::ERR_NONE);
    EXPECT_EQ(std::memcmp(fromView.GetData(), fromPacked.GetData(),
                          static_cast<std::size_t>(v.width * v.height * v.channels) * 2u),
              0)
        << v.name;
  }
}

TEST(VyrImageStrided, AttachStridedRefusesWhatItCannotDescribe) {
  std::vector<double> buffer(64);
  // A pixel stride whose INT_MAX - 1 steps pass the largest address, on 32-
  // and 64-bit platforms alike (a multiple of 8).
  constexpr std::ptrdiff_t kBeyondMemory = (PTRDIFF_MAX / (INT_MAX - 1) / 8 + 1) * 8;
  CVyrImage image;
  struct {
    int width;
    std::ptrdiff_t row;
    std::ptrdiff_t pixel;
    int channels;
    CVyrImage::ERR_TYPE err;
  } const cases[] = {
      {4, 64, 8, 2, CVyrImage::ERR_BAD_STRIDE},  // pixels overlap their channels
      {4, 64, 12, 1, CVyrImage::ERR_BAD_STRIDE}, // not whole samples
      {4, 0, 8, 1, CVyrImage::ERR_BAD_STRIDE},   // no row stride
      {4, -64, 8, 1, CVyrImage::ERR_BAD_STRIDE},
      {0, 64, 8, 1, CVyrImage::ERR_BAD_DIMENSION},
      {INT_MAX, 64, kBeyondMemory, 1, CVyrImage::ERR_SIZE_OVERFLOW},
      {4, 8, 32, 1, CVyrImage::ERR_NONE}, // rows interleave with pixels: a transposed view
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image.AttachStrided(buffer.data(), c.width, 2, c.row, c.pixel, VYR_PIXEL_F64, c.channels), c.err)
        << c.width << " " << c.row << " " << c.pixel;
  }
  EXPECT_EQ(image.AttachStrided(reinterpret_cast<char*>(buffer.data()) + 4, 2, 2, 64, 8, VYR_PIXEL_F64),
            CVyrImage::ERR_BAD_ALIGNMENT);
  EXPECT_EQ(image.AttachStrided(nullptr, 2, 2, 64, 8, VYR_PIXEL_F64), CVyrImage::ERR_NULL_POINTER);
}
