/*
 * Checks that straightening a path gives an image with one column per path sample and one row per
 * offset across the band. The first test compares it value for value with an unreduced profile
 * from the same profiler, the second with pixel values worked out by hand. The last covers
 * refusals, which must leave the caller's image as it was. Images whose values encode their own
 * position make a swapped row, column or channel show up as a wrong number.
 */
#include <vyr/VyrStraighten.h>

#include <vyr/VyrImage.h>

#include <gtest/gtest.h>

namespace {

// Channel c of pixel (x, y) holds 1000 y + x + 100000 c.
CVyrImage IndexImage(int width, int height, int channels) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, VYR_PIXEL_F64, channels), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Values stay distinct while width is at most 1000 and height at most 100: pixel (5, 18)
        // holds 18005 in channel 0 and 118005 in channel 1.
        image.SetValue(x, y, 1000.0 * y + x + 100000.0 * c, c);
      }
    }
  }
  return image;
}

double At(const CVyrImage& image, int x, int y, int c = 0) {
  // Rows are stepped in bytes by the stride, not by width times pixel size, so padding at a row's
  // end does no harm. The cast holds for VYR_PIXEL_F64 images only.
  const auto* row =
      static_cast<const unsigned char*>(image.GetData()) + static_cast<std::ptrdiff_t>(y) * image.GetStride();
  return reinterpret_cast<const double*>(row)[x * image.GetChannels() + c];
}

} // namespace

// The straightened image is the band kept whole, its rows from the normal's
// side down: a spline read cubically in three channels, value for value.
TEST(VyrStraighten, IsTheBandKeptWhole) {
  const CVyrImage image = IndexImage(80, 60, 3);
  CVyrProfilePath path;
  ASSERT_EQ(path.SetSpline(TVyrPhsPointList{{10.0, 50.0}, {30.5, 12.25}, {55.0, 40.0}, {70.0, 8.0}}),
            CVyrProfilePath::ERR_NONE);
  SVyrProfileOptions options;
  options.width = 7;
  options.order = 3;
  options.mode = VYR_BORDER_MIRROR;
  options.reduce = VYR_REDUCE_MEDIAN; // not used: every row is kept
  CVyrProfiler profiler(&image);
  CVyrImage straight;
  ASSERT_EQ(VyrStraighten(profiler, path, options, &straight), CVyrProfiler::ERR_NONE);
  // Profile does apply the reduction, so the reference band has to ask for none to keep its 7
  // rows.
  options.reduce = VYR_REDUCE_NONE;
  CVyrProfileValues band;
  ASSERT_EQ(profiler.Profile(path, options, &band), CVyrProfiler::ERR_NONE);
  ASSERT_EQ(straight.GetWidth(), static_cast<int>(path.GetSampleCount()));
  ASSERT_EQ(straight.GetHeight(), 7);
  ASSERT_EQ(straight.GetChannels(), 3);
  // Has to hold before At reads the buffer as doubles.
  ASSERT_EQ(straight.GetPixelType(), VYR_PIXEL_F64);
  for (int r = 0; r < 7; ++r) {
    for (unsigned int i = 0; i < band.GetSampleCount(); ++i) {
      for (int c = 0; c < 3; ++c) {
        // Band row 0 lies at the most negative offset along the normal, so the order flips: image
        // row 0 is band row 6.
        ASSERT_EQ(At(straight, static_cast<int>(i), r, c), band.GetValue(6 - r, i, c))
            << "row " << r << ", column " << i << ", channel " << c;
      }
    }
  }
}

// A line drawn left to right straightens into the pixels as they lie: the
// image's rows above the line on top.
TEST(VyrStraighten, ALineLeftToRightKeepsItsRowsInPlace) {
  const CVyrImage image = IndexImage(40, 40, 1);
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(5.0, 20.0, 25.0, 20.0), CVyrProfilePath::ERR_NONE);
  SVyrProfileOptions options;
  options.width = 5;
  CVyrImage straight;
  ASSERT_EQ(VyrStraighten(CVyrProfiler(&image), path, options, &straight), CVyrProfiler::ERR_NONE);
  // From x = 5 to 25 in unit steps, both ends included, makes 21 samples.
  ASSERT_EQ(straight.GetWidth(), 21);
  ASSERT_EQ(straight.GetHeight(), 5);
  for (int r = 0; r < 5; ++r) {
    for (int i = 0; i < 21; ++i) {
      // Width 5 around y = 20 covers rows 18 to 22, so the top left value is 18005.
      EXPECT_EQ(At(straight, i, r), 1000.0 * (18 + r) + 5 + i) << "row " << r << ", column " << i;
    }
  }
}

TEST(VyrStraighten, FailsWithoutTouchingTheOutput) {
  const CVyrImage image = IndexImage(10, 10, 1);
  CVyrProfiler profiler(&image);
  CVyrImage out;
  // A 2 by 2 U8 image differs in size and type from what a successful call would give here, so an
  // overwrite would be noticed.
  ASSERT_EQ(out.Create(2, 2, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  SVyrProfileOptions options;
  options.width = 3;
  EXPECT_EQ(VyrStraighten(profiler, CVyrProfilePath(), options, &out), CVyrProfiler::ERR_EMPTY_PATH);
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(1.0, 1.0, 8.0, 1.0), CVyrProfilePath::ERR_NONE);
  options.width = 0;
  EXPECT_EQ(VyrStraighten(profiler, path, options, &out), CVyrProfiler::ERR_BAD_WIDTH);
  EXPECT_EQ(out.GetWidth(), 2);
  EXPECT_EQ(out.GetPixelType(), VYR_PIXEL_U8);
  // A valid width again, which leaves the null output as the sole reason to refuse.
  options.width = 3;
  EXPECT_EQ(VyrStraighten(profiler, path, options, nullptr), CVyrProfiler::ERR_NO_OUTPUT);
  // A reduced band has lost its rows.
  CVyrProfileValues mean;
  ASSERT_EQ(profiler.Profile(path, options, &mean), CVyrProfiler::ERR_NONE);
  EXPECT_FALSE(VyrBandToImage(mean, &out));
  EXPECT_FALSE(VyrBandToImage(CVyrProfileValues(), &out));
  EXPECT_EQ(out.GetWidth(), 2);
}
