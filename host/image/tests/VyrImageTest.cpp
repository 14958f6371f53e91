/*
 * Checks CVyrImage against results worked out by hand, on small images whose pixel values tell
 * which pixel was read. CoordinateImage builds such a ramp, GetPixelSet samples it at a list of
 * points or SetPixelSet writes values back to the nearest pixels, and Row turns a one-row result
 * into a list to compare with literals. The refusal tests pair an error code with a look at the
 * image afterwards, because a refused call must leave it as it was. The last three tests deal with
 * memory that source and destination share, and with the stamp that changes on a write. No state
 * is shared between tests.
 */
#include <vyr/VyrImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

using ERR = CVyrImage::ERR_TYPE;
// Serves as a pixel value and as a coordinate. NaN fails every ordered comparison, so range checks
// must be written in a form that rejects it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// value = 1000 * y + x: an extracted value names the point that was read, and
// bilinear interpolation of this ramp is exact.
CVyrImage CoordinateImage(int width, int height, EVyrPixelType type = VYR_PIXEL_F32, int channels = 1) {
  CVyrImage image;
  // EXPECT_EQ, since ASSERT_EQ returns without a value and so cannot stand in a function that
  // returns an image.
  EXPECT_EQ(image.Create(width, height, type, channels), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // A value names its pixel only while the type can hold it. F32 keeps whole numbers exactly
        // up to 2^24, so pixel (9, 6) reads back as exactly 6009; U8 saturates at 255. The channel
        // offset keeps channels apart while y stays below 100.
        image.SetValue(x, y, 1000.0 * y + x + 100000.0 * c, c);
      }
    }
  }
  return image;
}

// GetPixelSet returns its results as a single row with pixel i holding point i, so this is the
// list of results in the order of the points. An empty image gives an empty list. Values are
// widened to double, which lets one comparison serve each pixel type.
std::vector<double> Row(const CVyrImage& image, int channel = 0) {
  std::vector<double> values;
  for (int x = 0; x < image.GetWidth(); ++x) {
    values.push_back(image.GetValue(x, 0, channel));
  }
  return values;
}

TEST(VyrImage, CreateRefusesBadArguments) {
  struct Case {
    int width, height;
    EVyrPixelType type;
    int channels;
    ERR expected;
  };
  // The last case has valid dimensions, type and channel count, and is refused for its size alone:
  // INT_MAX squared is nearly 2^62 pixels, and 4 channels of 8 bytes bring that to nearly 2^67
  // bytes, more than 64 bits can count.
  const Case cases[] = {
      {0, 5, VYR_PIXEL_U8, 1, CVyrImage::ERR_BAD_DIMENSION},
      {5, -1, VYR_PIXEL_U8, 1, CVyrImage::ERR_BAD_DIMENSION},
      {5, 5, VYR_PIXEL_NONE, 1, CVyrImage::ERR_BAD_PIXEL_TYPE},
      {5, 5, static_cast<EVyrPixelType>(99), 1, CVyrImage::ERR_BAD_PIXEL_TYPE},
      {5, 5, VYR_PIXEL_U8, 0, CVyrImage::ERR_BAD_CHANNELS},
      {5, 5, VYR_PIXEL_U8, 5, CVyrImage::ERR_BAD_CHANNELS},
      {INT_MAX, INT_MAX, VYR_PIXEL_F64, 4, CVyrImage::ERR_SIZE_OVERFLOW},
  };
  for (const Case& c : cases) {
    CVyrImage image;
    // Width 3 and type U16 appear in none of the cases, so a member assigned before the arguments
    // were fully checked would show below.
    ASSERT_EQ(image.Create(3, 2, VYR_PIXEL_U16), CVyrImage::ERR_NONE);
    EXPECT_EQ(image.Create(c.width, c.height, c.type, c.channels), c.expected) << c.width << "x" << c.height;
    // A failed Create leaves the image as it was.
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetPixelType(), VYR_PIXEL_U16);
  }
}

TEST(VyrImage, CreateGivesZeroFilledOwnedPixels) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4, 3, VYR_PIXEL_F32, 2), CVyrImage::ERR_NONE);
  SVyrImageInfo info;
  ASSERT_EQ(image.GetInfo(&info), CVyrImage::ERR_NONE);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.pixelType, VYR_PIXEL_F32);
  EXPECT_EQ(info.channels, 2);
  // 4 pixels of 2 channels of 4 bytes: rows made by Create follow each other without padding.
  EXPECT_EQ(info.rowStride, 32);
  EXPECT_EQ(info.ownsPixels, 1);
  // The last sample of the last pixel, at the far end of the buffer.
  EXPECT_EQ(image.GetValue(3, 2, 1), 0.0);
  EXPECT_EQ(image.GetInfo(nullptr), CVyrImage::ERR_NULL_POINTER);
}

TEST(VyrImage, EmptyImageInfo) {
  const CVyrImage image;
  SVyrImageInfo info;
  // A value that an empty image cannot report, so the zero below must have been written by
  // GetInfo. Having no pixels is a valid state and not an error.
  info.width = 77;
  ASSERT_EQ(image.GetInfo(&info), CVyrImage::ERR_NONE);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.height, 0);
  EXPECT_EQ(info.pixelType, VYR_PIXEL_NONE);
}

TEST(VyrImage, AttachWrapsCallerMemoryAndCopiesOwnTheirPixels) {
  std::vector<std::uint16_t> memory(3 * 8, 0); // 3 rows of 8 samples, 5 used
  CVyrImage image;
  // The stride counts bytes: 8 samples of 2 bytes are 16, although only 5 samples of each row
  // belong to the image.
  ASSERT_EQ(image.Attach(memory.data(), 5, 3, 16, VYR_PIXEL_U16), CVyrImage::ERR_NONE);
  EXPECT_FALSE(image.OwnsPixels());
  ASSERT_EQ(image.SetValue(4, 2, 123.0), CVyrImage::ERR_NONE);
  // The write went straight to the caller's array: row 2 starts at sample 16, and column 4 is
  // sample 20.
  EXPECT_EQ(memory[2 * 8 + 4], 123);

  // Copying a wrapped image copies its pixels into a buffer of its own, so the 7 written to the
  // copy does not reach the caller's memory.
  CVyrImage copy(image);
  EXPECT_TRUE(copy.OwnsPixels());
  EXPECT_EQ(copy.GetValue(4, 2), 123.0);
  copy.SetValue(4, 2, 7.0);
  EXPECT_EQ(memory[2 * 8 + 4], 123);

  // Moving hands over the pixels, including the 7 written just before, and leaves the source
  // empty.
  CVyrImage moved(std::move(copy));
  EXPECT_EQ(moved.GetValue(4, 2), 7.0);
  EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): moved-from state is documented
}

TEST(VyrImage, AttachRefusesBadMemory) {
  // Aligned to 8 so that memory + 1 is certain to be misaligned for a float. Without alignas the
  // array could start anywhere, and the alignment case below might pass or fail by chance.
  alignas(8) std::uint8_t memory[64] = {};
  CVyrImage image;
  EXPECT_EQ(image.Attach(nullptr, 2, 2, 8, VYR_PIXEL_U8), CVyrImage::ERR_NULL_POINTER);
  EXPECT_EQ(image.Attach(memory, 4, 2, 3, VYR_PIXEL_U8), CVyrImage::ERR_BAD_STRIDE);  // shorter than a row
  EXPECT_EQ(image.Attach(memory, 2, 2, -8, VYR_PIXEL_U8), CVyrImage::ERR_BAD_STRIDE); // negative
  // 9 bytes are enough for the 4 that a row needs, but the second row would start in the middle of
  // a sample.
  EXPECT_EQ(image.Attach(memory, 2, 2, 9, VYR_PIXEL_U16), CVyrImage::ERR_BAD_STRIDE); // not whole samples
  EXPECT_EQ(image.Attach(memory + 1, 2, 2, 8, VYR_PIXEL_F32), CVyrImage::ERR_BAD_ALIGNMENT);
  EXPECT_EQ(image.Attach(memory, 0, 2, 8, VYR_PIXEL_U8), CVyrImage::ERR_BAD_DIMENSION);
  // The stride is long enough for a row; it is the distance to the last row that no address can
  // express. The check has to be made without touching memory, as the array holds only 64 bytes.
  EXPECT_EQ(image.Attach(memory, INT_MAX, INT_MAX, PTRDIFF_MAX, VYR_PIXEL_U8), CVyrImage::ERR_SIZE_OVERFLOW);
  // None of the refused calls bound the image to anything.
  EXPECT_TRUE(image.IsEmpty());
}

TEST(VyrImage, SetValueRoundsAndSaturatesIntegers) {
  struct Case {
    EVyrPixelType type;
    double value;
    double stored;
  };
  // Integer types round halves up and then stay within their range: 2.5 gives 3, where rounding to
  // even would give 2. Infinities and 1e300 end at the nearest limit and NaN becomes 0; this must
  // be settled before the cast, because casting a double that the integer type cannot hold is
  // undefined in C++. Float types do not round to whole numbers: F32 returns the float nearest to
  // 0.1, widened.
  const Case cases[] = {
      {VYR_PIXEL_U8, -3.0, 0.0},
      {VYR_PIXEL_U8, 0.49, 0.0},
      {VYR_PIXEL_U8, 0.5, 1.0},
      {VYR_PIXEL_U8, 2.5, 3.0},
      {VYR_PIXEL_U8, 254.5, 255.0},
      {VYR_PIXEL_U8, 1e300, 255.0},
      {VYR_PIXEL_U8, kNaN, 0.0},
      {VYR_PIXEL_U8, -kInf, 0.0},
      {VYR_PIXEL_U16, 65534.4, 65534.0},
      {VYR_PIXEL_U16, 70000.0, 65535.0},
      {VYR_PIXEL_F32, 0.1, static_cast<double>(0.1f)},
      {VYR_PIXEL_F64, 0.1, 0.1},
  };
  for (const Case& c : cases) {
    CVyrImage image;
    ASSERT_EQ(image.Create(1, 1, c.type), CVyrImage::ERR_NONE);
    ASSERT_EQ(image.SetValue(0, 0, c.value), CVyrImage::ERR_NONE);
    EXPECT_EQ(image.GetValue(0, 0), c.stored) << "type " << c.type << " value " << c.value;
  }
  CVyrImage image;
  image.Create(2, 2, VYR_PIXEL_U8);
  // Column 2 is the first one past a width of 2, and channel 1 the first one past a single
  // channel.
  EXPECT_EQ(image.SetValue(2, 0, 1.0), CVyrImage::ERR_OUT_OF_RANGE);
  EXPECT_EQ(image.SetValue(0, -1, 1.0), CVyrImage::ERR_OUT_OF_RANGE);
  EXPECT_EQ(image.SetValue(0, 0, 1.0, 1), CVyrImage::ERR_OUT_OF_RANGE);
  // A read has no error code to return, so outside the image it gives 0.
  EXPECT_EQ(image.GetValue(5, 5), 0.0);
}

TEST(VyrImage, GetPixelSetNearestAndBilinearOnTheRamp) {
  const CVyrImage image = CoordinateImage(10, 7);
  // The fractions are sums of powers of two, so the weights and products are exact and the results
  // can be compared with ==. For (2.25, 3.5) the ramp gives 1000 * 3.5 + 2.25 = 3502.25.
  const TVyrPhsPointList points{{2.0, 3.0}, {2.25, 3.5}, {8.75, 0.125}, {2.375, 3.5}, {2.5, 3.5}};
  CVyrImage bilinear;
  // An empty destination can still carry a pixel type, and GetPixelSet then converts to that type.
  ASSERT_EQ(bilinear.SetEmpty(VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  ASSERT_EQ(image.GetPixelSet(points, &bilinear, true), CVyrImage::ERR_NONE);
  EXPECT_EQ(bilinear.GetHeight(), 1);
  EXPECT_EQ(bilinear.GetPixelType(), VYR_PIXEL_F64);
  EXPECT_EQ(Row(bilinear), (std::vector<double>{3002.0, 3502.25, 133.75, 3502.375, 3502.5}));

  CVyrImage nearest;
  ASSERT_EQ(image.GetPixelSet(points, &nearest, false), CVyrImage::ERR_NONE);
  EXPECT_EQ(nearest.GetPixelType(), VYR_PIXEL_F32); // taken from the source
  // Halves round up: (2.5, 3.5) reads pixel (3, 4).
  EXPECT_EQ(Row(nearest), (std::vector<double>{3002.0, 4002.0, 9.0, 4002.0, 4003.0}));
}

TEST(VyrImage, GetPixelSetReadsZeroOutsideAndClampsTapsAtTheBorder) {
  const CVyrImage image = CoordinateImage(10, 7);
  // A point is inside when its nearest pixel is, which for x means -0.5 <= x < width - 0.5. At
  // (9.25, 6) the bilinear taps are columns 9 and 10; column 10 is clamped to 9, so both taps hold
  // 6009 and so does the result. Values that are not finite or far too large must be rejected
  // before they are turned into a pixel index.
  const TVyrPhsPointList points{
      {-0.5, 2.0},  // nearest pixel (0, 2): inside, taps clamped
      {9.25, 6.0},  // right of the last column, within its half pixel
      {9.5, 2.0},   // nearest pixel x = 10 = width: outside
      {3.0, 7.0},   // y = height: outside
      {-0.51, 2.0}, // nearest pixel x = -1
      {kNaN, 1.0},  {1.0, kInf}, {-kInf, 1.0}, {1e300, -1e300},
  };
  // One list serves both modes: for the two points inside, the clamped taps are the same pixel
  // that the nearest reading takes.
  for (const bool bilinear : {true, false}) {
    CVyrImage values;
    values.SetEmpty(VYR_PIXEL_F64);
    ASSERT_EQ(image.GetPixelSet(points, &values, bilinear), CVyrImage::ERR_NONE);
    EXPECT_EQ(Row(values), (std::vector<double>{2000, 6009, 0, 0, 0, 0, 0, 0, 0})) << bilinear;
  }
}

TEST(VyrImage, GetPixelSetConvertsToATypedDestination) {
  CVyrImage image;
  ASSERT_EQ(image.Create(2, 1, VYR_PIXEL_F32, 3), CVyrImage::ERR_NONE);
  image.SetValue(0, 0, -5.0, 0);
  image.SetValue(0, 0, 100.0, 1);
  image.SetValue(0, 0, 300.0, 2);
  image.SetValue(1, 0, 0.0, 0);
  image.SetValue(1, 0, 101.0, 1);
  image.SetValue(1, 0, 300.0, 2);
  CVyrImage dst;
  ASSERT_EQ(dst.SetEmpty(VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  // Halfway between the two pixels each weighs 0.5, so the sums are -2.5, 100.5 and 300. The
  // conversion to U8 is applied to these sums. The destination had only a type set, and takes its
  // channel count from the source.
  ASSERT_EQ(image.GetPixelSet(TVyrPhsPointList{{0.5, 0.0}}, &dst, true), CVyrImage::ERR_NONE);
  EXPECT_EQ(dst.GetChannels(), 3);
  EXPECT_EQ(dst.GetPixelType(), VYR_PIXEL_U8);
  EXPECT_EQ(dst.GetValue(0, 0, 0), 0.0);   // -2.5 saturates
  EXPECT_EQ(dst.GetValue(0, 0, 1), 101.0); // 100.5 rounds half up
  EXPECT_EQ(dst.GetValue(0, 0, 2), 255.0);
}

TEST(VyrImage, GetPixelSetWritesInPlaceWhenTheShapeFits) {
  const CVyrImage image = CoordinateImage(4, 4);
  std::vector<float> out(3, -1.0f);
  CVyrImage dst;
  // Three F32 pixels in one row are just what three points need, so the results go into this
  // memory and the image stays bound to it.
  ASSERT_EQ(dst.Attach(out.data(), 3, 1, 12, VYR_PIXEL_F32), CVyrImage::ERR_NONE);
  ASSERT_EQ(image.GetPixelSet(TVyrPhsPointList{{1, 1}, {2, 1}, {3, 3}}, &dst, false), CVyrImage::ERR_NONE);
  EXPECT_EQ(dst.GetData(), out.data());
  EXPECT_EQ(out, (std::vector<float>{1001.0f, 1002.0f, 3003.0f}));
  // Another count reshapes it into an owned buffer; the caller's memory is untouched.
  ASSERT_EQ(image.GetPixelSet(TVyrPhsPointList{{0, 0}}, &dst, false), CVyrImage::ERR_NONE);
  EXPECT_TRUE(dst.OwnsPixels());
  EXPECT_EQ(out[0], 1001.0f);
}

TEST(VyrImage, GetPixelSetMisuse) {
  CVyrImage image = CoordinateImage(4, 4);
  const TVyrPhsPointList points{{1, 1}};
  EXPECT_EQ(image.GetPixelSet(points, nullptr, true), CVyrImage::ERR_NULL_POINTER);
  // Reading and writing the same object is refused before the destination is reshaped, which would
  // destroy the pixels to be read; the value checked next is still there.
  EXPECT_EQ(image.GetPixelSet(points, &image, true), CVyrImage::ERR_SAME_IMAGE);
  EXPECT_EQ(image.GetValue(1, 1), 1001.0);

  CVyrImage dst = CoordinateImage(2, 2);
  // No points means no pixels: the 2 x 2 destination becomes empty and the call succeeds, with a
  // pixel type still set.
  ASSERT_EQ(image.GetPixelSet(TVyrPhsPointList{}, &dst, true), CVyrImage::ERR_NONE);
  EXPECT_TRUE(dst.IsEmpty());
  EXPECT_EQ(dst.GetPixelType(), VYR_PIXEL_F32);
}

TEST(VyrImage, GetPixelSetFromAnEmptyImageReadsZeros) {
  const CVyrImage empty;
  CVyrImage dst;
  // With no pixels every point lies outside, so the result has one zero for each point. Neither
  // image has a pixel type here, and that must not make the call fail.
  ASSERT_EQ(empty.GetPixelSet(TVyrPhsPointList{{0, 0}, {0.2, 0.1}}, &dst, true), CVyrImage::ERR_NONE);
  EXPECT_EQ(dst.GetWidth(), 2);
  EXPECT_EQ(Row(dst), (std::vector<double>{0.0, 0.0}));
}

TEST(VyrImage, SetPixelSetWritesNearestPixelsAndSkipsOutside) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4, 3, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  CVyrImage src;
  ASSERT_EQ(src.Create(3, 2, VYR_PIXEL_F32), CVyrImage::ERR_NONE); // 6 pixels, row-major
  const double values[] = {10.4, 20.5, 300.0, 40.0, 50.0, 60.0};
  for (int i = 0; i < 6; ++i) {
    // The source need not be a single row: value i is its pixel i counted along the rows, here (i
    // % 3, i / 3).
    src.SetValue(i % 3, i / 3, values[i]);
  }
  // Point i takes value i, and a skipped point still uses up its own: (4, 0) and the NaN pass over
  // 40 and 50, so the last point writes 60. (0.4, 0) writes 10.4 to pixel 0, stored as 10, and (3,
  // 2) writes 300, stored as 255.
  const TVyrPhsPointList points{{0.4, 0.0}, {1.5, 0.0}, {3.0, 2.0}, {4.0, 0.0}, {kNaN, 0.0}, {2.0, 0.0}};
  ASSERT_EQ(image.SetPixelSet(points, &src), CVyrImage::ERR_NONE);
  CVyrImage expected;
  expected.Create(4, 3, VYR_PIXEL_U8);
  expected.SetValue(0, 0, 10.0);
  expected.SetValue(2, 0, 60.0); // (1.5, 0) wrote 21 there, the later (2, 0) wins
  expected.SetValue(3, 2, 255.0);
  // The whole image is compared, so a write to a wrong pixel shows as well.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(image.GetValue(x, y), expected.GetValue(x, y)) << x << "," << y;
    }
  }
}

TEST(VyrImage, SetPixelSetRefusalsWriteNothing) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4, 4, VYR_PIXEL_U16, 2), CVyrImage::ERR_NONE);
  const TVyrPhsPointList points{{0, 0}, {1, 1}, {2, 2}};
  // Two pixels for three points. The first two points could be served, so the 0 expected at (0, 0)
  // further down proves that the size is checked before the first write.
  CVyrImage small;
  small.Create(2, 1, VYR_PIXEL_U16, 2);
  small.SetValue(0, 0, 9.0);
  CVyrImage otherChannels;
  otherChannels.Create(3, 1, VYR_PIXEL_U16, 1);
  otherChannels.SetValue(0, 0, 9.0);
  const CVyrImage empty;
  EXPECT_EQ(image.SetPixelSet(points, &small), CVyrImage::ERR_SOURCE_TOO_SMALL);
  EXPECT_EQ(image.SetPixelSet(points, &empty), CVyrImage::ERR_SOURCE_TOO_SMALL);
  EXPECT_EQ(image.SetPixelSet(points, &otherChannels), CVyrImage::ERR_CHANNEL_MISMATCH);
  EXPECT_EQ(image.SetPixelSet(points, nullptr), CVyrImage::ERR_NULL_POINTER);
  EXPECT_EQ(image.SetPixelSet(points, &image), CVyrImage::ERR_SAME_IMAGE);
  EXPECT_EQ(image.GetValue(0, 0), 0.0);
  // Zero points need zero values, so even an empty source is large enough.
  EXPECT_EQ(image.SetPixelSet(TVyrPhsPointList{}, &empty), CVyrImage::ERR_NONE);
}

} // namespace

// Sources that wrap the image's own pixels give what an unshared copy of
// them gives: a row written back reversed or shifted (each write would
// otherwise overwrite values still to be read), a column through a strided
// view, the whole image turned half round (blocks of points inside, so the
// fast path runs too).
TEST(VyrImage, SetPixelSetFromTheImagesOwnPixels) {
  // U8 with three channels and F64 with one give pixels of 3 and 8 bytes, so overlaps are met at
  // different pixel sizes.
  for (const EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_F64}) {
    const int channels = type == VYR_PIXEL_U8 ? 3 : 1;
    const CVyrImage original = CoordinateImage(20, 10, type, channels);
    const auto stride = original.GetStride();
    struct SCase {
      const char* name;
      int offset; // bytes from the first pixel to the source's
      int width;
      int height;
      std::ptrdiff_t pixelStride; // 0: packed
      TVyrPhsPointList points;
    };
    // The loops below fill the point lists by position in this vector, so a new case belongs at
    // the end or the indices must follow.
    std::vector<SCase> cases;
    cases.push_back({"row reversed", 0, 20, 1, 0, {}});
    cases.push_back({"row shifted right", 0, 19, 1, 0, {}});
    cases.push_back({"column reversed", 0, 10, 1, stride, {}});
    cases.push_back({"half turn", 0, 20, 10, 0, {}});
    cases.push_back({"row 3 into row 2", static_cast<int>(3 * stride), 20, 1, 0, {}});
    for (int x = 0; x < 20; ++x) {
      // Value x goes to column 19 - x. Written one by one from shared memory, value 0 would land
      // on column 19 before that pixel had been read as value 19.
      cases[0].points.Add({19.0 - x, 0.0});
      cases[4].points.Add({static_cast<double>(x), 2.0});
    }
    for (int x = 0; x < 19; ++x) {
      // Each value moves one column to the right; a plain forward loop would spread pixel 0 over
      // the whole row.
      cases[1].points.Add({x + 1.0, 0.0});
    }
    for (int y = 0; y < 10; ++y) {
      // The source is column 0 seen as a single row of 10 pixels, each a full image row apart, and
      // it is written back from bottom to top.
      cases[2].points.Add({0.0, 9.0 - y});
    }
    for (int i = 0; i < 200; ++i) {
      // Value i comes from (i % 20, i / 20) and goes to the opposite place: 0 to (19, 9) and 199
      // to (0, 0).
      cases[3].points.Add({19.0 - i % 20, 9.0 - i / 20});
    }
    for (const SCase& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << ", type " << type);
      CVyrImage image = original;
      auto* data = static_cast<std::uint8_t*>(image.GetData()) + k.offset;
      CVyrImage view;
      // The strided case has one row, so its row stride is never stepped over, yet it must be
      // positive to be accepted.
      ASSERT_EQ(k.pixelStride == 0
                    ? view.Attach(data, k.width, k.height, stride, type, channels)
                    : view.AttachStrided(data, k.width, k.height, stride * k.height, k.pixelStride, type, channels),
                CVyrImage::ERR_NONE);
      // Must be taken before the image is written through the view; afterwards the view would show
      // the changed pixels.
      const CVyrImage unshared = view; // a deep copy
      CVyrImage expected = original;
      ASSERT_EQ(expected.SetPixelSet(k.points, &unshared), CVyrImage::ERR_NONE);
      ASSERT_EQ(image.SetPixelSet(k.points, &view), CVyrImage::ERR_NONE);
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
          for (int c = 0; c < channels; ++c) {
            ASSERT_EQ(image.GetValue(x, y, c), expected.GetValue(x, y, c)) << x << "," << y << " " << c;
          }
        }
      }
    }
  }
}

// A destination over the image's own bytes is refused and nothing is
// written, whether it would be written in place or replaced; memory just
// beyond the image's last byte is the caller's to fill.
TEST(VyrImage, GetPixelSetRefusesADestinationOverTheImagesPixels) {
  // Four rows of 7 floats and 8 more behind them, room for the six results of the case that is
  // allowed.
  std::vector<float> memory(7 * 4 + 8, -1.0f);
  CVyrImage image; // 6 x 4 in rows of 7 floats: its last byte is float 3 * 7 + 5
  ASSERT_EQ(image.Attach(memory.data(), 6, 4, 7 * sizeof(float), VYR_PIXEL_F32), CVyrImage::ERR_NONE);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      image.SetValue(x, y, 1000.0 * y + x);
    }
  }
  // Taken after the fill, and includes the padding and the tail, which still hold -1.
  const std::vector<float> before = memory;
  // Six points, so a destination is written in place only if it is 6 x 1.
  const TVyrPhsPointList points{{1.5, 1.0}, {2.0, 2.5}, {5.0, 3.0}, {0.0, 0.0}, {4.0, 1.0}, {3.0, 3.0}};
  struct SCase {
    const char* name;
    std::size_t first; // float where the destination starts
    int width;
    std::ptrdiff_t pixelStride; // 0: packed
    bool refused;
  };
  // What counts is the span from the image's first byte to its last. Float 6 is padding that holds
  // no pixel, but it lies within the span and is refused; float 27 is the first one past the last
  // pixel, float 26, and is accepted. The destination of width 10 would be replaced by a new
  // buffer and is refused all the same.
  const SCase kCases[] = {
      {"row 2, the profile's shape", 14, 6, 0, true},      {"another shape over rows 0 and 1", 0, 10, 0, true},
      {"a strided column", 2, 4, 7 * sizeof(float), true}, {"the last pixel", 3 * 7 + 5, 1, 0, true},
      {"the padding between rows", 6, 1, 0, true},         {"just beyond the last pixel", 3 * 7 + 6, 6, 0, false},
  };
  for (const SCase& k : kCases) {
    SCOPED_TRACE(k.name);
    CVyrImage dst;
    ASSERT_EQ(k.pixelStride == 0 ? dst.Attach(memory.data() + k.first, k.width, 1,
                                              static_cast<std::ptrdiff_t>(k.width * 4), VYR_PIXEL_F32)
                                 : dst.AttachStrided(memory.data() + k.first, k.width, 1, k.width * k.pixelStride,
                                                     k.pixelStride, VYR_PIXEL_F32),
              CVyrImage::ERR_NONE);
    const CVyrImage::ERR_TYPE err = image.GetPixelSet(points, &dst, true);
    if (k.refused) {
      EXPECT_EQ(err, CVyrImage::ERR_OVERLAPPING_DESTINATION);
      EXPECT_EQ(memory, before);
      // A refused destination keeps its binding too.
      EXPECT_EQ(dst.GetData(), memory.data() + k.first);
    } else {
      ASSERT_EQ(err, CVyrImage::ERR_NONE);
      EXPECT_EQ(dst.GetData(), memory.data() + k.first); // written in place
      // The first point, (1.5, 1), reads 1000 + 1.5 from the ramp.
      EXPECT_EQ(memory[3 * 7 + 6], 1001.5f);
      // Floats 0 to 26, the image with its padding, are unchanged.
      EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + 3 * 7 + 6, before.begin()));
    }
  }
}

// Every write through an image gives it a new stamp, so that what was made
// from its pixels (spline coefficients) is seen to be stale: GetPixelSet's
// destination whether written in place, wrapped or replaced, SetPixelSet's
// target also from its own pixels, every re-binding and assignment. A refusal
// leaves the stamp as it was, and so does reading the image.
TEST(VyrImage, EveryWriteThroughTheImageGivesANewStamp) {
  const CVyrImage source = CoordinateImage(4, 4);
  const std::uint64_t sourceStamp = source.GetStamp();
  const TVyrPhsPointList points{{1, 1}, {2.5, 1}, {3, 3}};
  std::vector<float> memory(16, 0.0f);
  CVyrImage other = CoordinateImage(2, 2);
  // Declared outside the cases because one case binds it in its setup and reads it in its
  // operation.
  CVyrImage view;
  const CVyrImage one = CoordinateImage(1, 1);
  // The const GetData is used on purpose: the writable one counts as a write and gives a new
  // stamp. The cast only makes the pointer fit Attach, and the one case that uses it is refused
  // before a pixel is written.
  auto* sourcePixels = const_cast<void*>(source.GetData());
  using FOp = std::function<ERR(CVyrImage&)>;
  struct SCase {
    const char* name;
    // Brings a new image into its starting state. Stamps given here do not matter, as the
    // comparison starts after it.
    FOp setup; // before the stamp is taken
    FOp op;
    ERR result;
  };
  // The inner lambda copies the arguments, since it runs long after this call has returned.
  auto create = [](int w, int h, EVyrPixelType type) { return [=](CVyrImage& im) { return im.Create(w, h, type); }; };
  // The list is held by reference, so it must outlive the cases.
  auto read = [&](const TVyrPhsPointList& list) {
    return [&](CVyrImage& im) { return source.GetPixelSet(list, &im, true); };
  };
  // A named list and not a temporary, because read keeps a reference to it.
  const TVyrPhsPointList none;
  // A new stamp says that a writing call succeeded, not that a pixel differs: creating the same
  // shape again, or emptying an image that is already empty, also counts.
  const SCase kCases[] = {
      // GetPixelSet's destination
      {"GetPixelSet in place, owned", create(3, 1, VYR_PIXEL_F32), read(points), CVyrImage::ERR_NONE},
      {"GetPixelSet in place, wrapped",
       [&](CVyrImage& im) { return im.Attach(memory.data(), 3, 1, 12, VYR_PIXEL_F32); }, read(points),
       CVyrImage::ERR_NONE},
      {"GetPixelSet reshaping", create(2, 2, VYR_PIXEL_U8), read(points), CVyrImage::ERR_NONE},
      {"GetPixelSet of no points", create(3, 1, VYR_PIXEL_F32), read(none), CVyrImage::ERR_NONE},
      // SetPixelSet's target
      {"SetPixelSet", create(4, 4, VYR_PIXEL_U16), [&](CVyrImage& im) { return im.SetPixelSet(points, &source); },
       CVyrImage::ERR_NONE},
      {"SetPixelSet from its own pixels",
       [&](CVyrImage& im) {
         // The copy owns its pixels, and the view then covers its first row: four values for three
         // points, taken from the image that is about to be written.
         im = source;
         return view.Attach(im.GetData(), 4, 1, 16, VYR_PIXEL_F32);
       },
       [&](CVyrImage& im) { return im.SetPixelSet(points, &view); }, CVyrImage::ERR_NONE},
      // Re-binding, assignment and the other writes
      {"Create again", create(4, 4, VYR_PIXEL_U8), create(4, 4, VYR_PIXEL_U8), CVyrImage::ERR_NONE},
      {"Attach", create(4, 4, VYR_PIXEL_F32),
       [&](CVyrImage& im) { return im.Attach(memory.data(), 4, 4, 16, VYR_PIXEL_F32); }, CVyrImage::ERR_NONE},
      {"AttachStrided the same memory",
       [&](CVyrImage& im) { return im.Attach(memory.data(), 4, 4, 16, VYR_PIXEL_F32); },
       [&](CVyrImage& im) { return im.AttachStrided(memory.data(), 4, 4, 16, 4, VYR_PIXEL_F32); }, CVyrImage::ERR_NONE},
      {"SetEmpty", create(2, 2, VYR_PIXEL_U8), [](CVyrImage& im) { return im.SetEmpty(VYR_PIXEL_U8); },
       CVyrImage::ERR_NONE},
      {"SetEmpty of an empty image", [](CVyrImage& im) { return im.SetEmpty(VYR_PIXEL_U8); },
       [](CVyrImage& im) { return im.SetEmpty(VYR_PIXEL_U8); }, CVyrImage::ERR_NONE},
      {"Release", create(2, 2, VYR_PIXEL_U8),
       [](CVyrImage& im) {
         im.Release();
         return CVyrImage::ERR_NONE;
       },
       CVyrImage::ERR_NONE},
      {"copy assignment", create(2, 2, VYR_PIXEL_F32),
       [&](CVyrImage& im) {
         im = other;
         return CVyrImage::ERR_NONE;
       },
       CVyrImage::ERR_NONE},
      {"move assignment", create(2, 2, VYR_PIXEL_F32),
       [&](CVyrImage& im) {
         // A separate copy is moved from, so that other keeps its pixels.
         CVyrImage moved = other;
         im = std::move(moved);
         return CVyrImage::ERR_NONE;
       },
       CVyrImage::ERR_NONE},
      {"SetValue", create(2, 2, VYR_PIXEL_F32), [](CVyrImage& im) { return im.SetValue(1, 1, 5.0); },
       CVyrImage::ERR_NONE},
      {"writable GetData", create(2, 2, VYR_PIXEL_F32),
       [](CVyrImage& im) { return im.GetData() != nullptr ? CVyrImage::ERR_NONE : CVyrImage::ERR_NULL_POINTER; },
       CVyrImage::ERR_NONE},
      // Refusals
      {"GetPixelSet over the source's pixels",
       [&](CVyrImage& im) { return im.Attach(sourcePixels, 3, 1, 12, VYR_PIXEL_F32); }, read(points),
       CVyrImage::ERR_OVERLAPPING_DESTINATION},
      {"SetPixelSet from too small a source", create(4, 4, VYR_PIXEL_F32),
       [&](CVyrImage& im) { return im.SetPixelSet(points, &one); }, CVyrImage::ERR_SOURCE_TOO_SMALL},
      {"Create refused", create(2, 2, VYR_PIXEL_F32), create(0, 2, VYR_PIXEL_F32), CVyrImage::ERR_BAD_DIMENSION},
      {"Attach refused", create(2, 2, VYR_PIXEL_F32),
       [&](CVyrImage& im) { return im.Attach(memory.data(), 4, 4, 8, VYR_PIXEL_F32); }, CVyrImage::ERR_BAD_STRIDE},
      {"SetValue outside", create(2, 2, VYR_PIXEL_F32), [](CVyrImage& im) { return im.SetValue(2, 0, 5.0); },
       CVyrImage::ERR_OUT_OF_RANGE},
  };
  for (const SCase& k : kCases) {
    SCOPED_TRACE(k.name);
    CVyrImage image;
    ASSERT_EQ(k.setup(image), CVyrImage::ERR_NONE);
    // Nothing that can write, not even the writable GetData, may come between this line and the
    // operation, or the stamp would change for another reason.
    const std::uint64_t before = image.GetStamp();
    ASSERT_EQ(k.op(image), k.result);
    // Tests both directions at once: the stamp must differ after a success and be the same after a
    // refusal.
    EXPECT_EQ(image.GetStamp() != before, k.result == CVyrImage::ERR_NONE);
  }
  // The source was read by many of the cases and was the target of a refused overlap, and none of
  // that counts as a write.
  EXPECT_EQ(source.GetStamp(), sourceStamp);
}
