#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>

#include <gtest/gtest.h>

TEST(VyrProfiler, ReadsALine) {
  CVyrImage image;
  ASSERT_EQ(image.Create(8, 8, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(1.0, 1.0, 5.0, 1.0), CVyrProfilePath::ERR_NONE);
  CVyrProfiler profiler(&image);
  CVyrProfileValues values;
  ASSERT_EQ(profiler.Profile(path, SVyrProfileOptions{}, &values), CVyrProfiler::ERR_NONE);
  EXPECT_EQ(values.GetSampleCount(), 5u);
}
