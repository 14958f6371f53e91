#include <vyr/VyrImageJStraighten.h>

#include <vyr/VyrImage.h>

#include <gtest/gtest.h>

#include <cmath>

// A straight line of length 10.25: round(10.25) + 1 = 11 columns, 1.025 px
// apart, the ends on the vertices; rows one pixel apart along the normal,
// row 0 on the normal's side (above a line drawn left to right).
TEST(VyrImageJStraighten, SpacesRoundedLengthPlusOneColumnsAlongTheCurve) {
  SVyrImageJBand band;
  ASSERT_EQ(VyrImageJBand(TVyrPhsPointList{{2.0, 5.0}, {12.25, 5.0}}, 3, &band), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(band.columns, 11);
  ASSERT_EQ(band.rows, 3);
  ASSERT_EQ(band.points.GetSize(), 33u);
  for (unsigned int c = 0; c < 11; ++c) {
    EXPECT_NEAR(band.points[11 + c].x, 2.0 + 1.025 * c, 1e-12) << c;
    EXPECT_EQ(band.points[c].y, 4.0) << c;
    EXPECT_EQ(band.points[11 + c].y, 5.0) << c;
    EXPECT_EQ(band.points[22 + c].y, 6.0) << c;
  }
  EXPECT_EQ(band.points[11].x, 2.0);
  EXPECT_EQ(band.points[21].x, 12.25);
  // What the spline refuses, and a width below 1.
  EXPECT_EQ(VyrImageJBand(TVyrPhsPointList{{2.0, 5.0}, {2.0, 5.0}}, 3, &band), CVyrProfilePath::ERR_REPEATED_POINT);
  EXPECT_EQ(VyrImageJBand(TVyrPhsPointList{{2.0, 5.0}}, 3, &band), CVyrProfilePath::ERR_TOO_FEW_POINTS);
  EXPECT_EQ(VyrImageJBand(TVyrPhsPointList{{2.0, 5.0}, {9.0, 5.0}}, 0, &band), CVyrProfilePath::ERR_BAD_JOIN);
  EXPECT_EQ(band.columns, 11); // unchanged
}

// Beyond the border the border pixels are read out to x = -1 (and y), then
// 0; up to the last column, and not from x = width on.
TEST(VyrImageJStraighten, ReadsTheBorderOutToMinusOneThenZero) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4, 3, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      image.SetValue(x, y, 10.0 * y + x + 1);
    }
  }
  SVyrImageJBand band;
  band.columns = 6;
  band.rows = 1;
  band.points = TVyrPhsPointList{{-1.0, 1.0}, {-1.001, 1.0}, {3.999, 1.0}, {4.0, 1.0}, {1.5, -1.0}, {1.5, 0.5}};
  CVyrImage out;
  ASSERT_TRUE(VyrReadImageJBand(image, band, &out));
  const double expected[] = {11.0, 0.0, 14.0, 0.0, 2.5, 7.5};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(out.GetValue(c, 0), expected[c]) << c;
  }
  band.rows = 2; // points do not fill the rows
  EXPECT_FALSE(VyrReadImageJBand(image, band, &out));
}
