#include <vyr/VyrProfilePath.h>

#include <gtest/gtest.h>

TEST(VyrProfilePath, InclusiveLineIncludesBothEnds) {
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(0.0, 0.0, 3.0, 4.0), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 6u);
  EXPECT_EQ(path.GetSamples()[5].x, 3.0);
  EXPECT_EQ(path.GetSamples()[5].y, 4.0);
}
