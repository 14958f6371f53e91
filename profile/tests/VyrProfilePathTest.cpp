#include <vyr/VyrProfilePath.h>

#include <vyr/VyrImage.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectPoint(const TVyrPhsPoint& p, double x, double y, const char* what) {
  EXPECT_EQ(p.x, x) << what;
  EXPECT_EQ(p.y, y) << what;
}

} // namespace

// Inclusive lines: ceil(length + 1) samples, both end points, spaced as
// numpy.linspace spaces them (the literals are numpy's).
TEST(VyrProfilePath, InclusiveLinesArePlacedAsLinspacePlacesThem) {
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(0.0, 0.0, 3.0, 4.0), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 6u);
  ExpectPoint(path.GetSamples()[3], 1.7999999999999998, 2.4000000000000004, "(0, 0) to (3, 4), sample 3");
  ExpectPoint(path.GetSamples()[5], 3.0, 4.0, "(0, 0) to (3, 4), the end point");

  ASSERT_EQ(path.SetLine(10.5, 20.25, -1.75, 27.0), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 15u);
  ExpectPoint(path.GetSamples()[0], 10.5, 20.25, "fractional line, sample 0");
  ExpectPoint(path.GetSamples()[1], 9.625, 20.732142857142858, "fractional line, sample 1");
  ExpectPoint(path.GetSamples()[13], -0.875, 26.517857142857142, "fractional line, sample 13");
  ExpectPoint(path.GetSamples()[14], -1.75, 27.0, "fractional line, the end point");
  // The normal is (dy, -dx) / length at every sample.
  const double length = std::sqrt(12.25 * 12.25 + 6.75 * 6.75);
  for (const TVyrPhsPoint& n : path.GetNormals()) {
    ExpectPoint(n, 6.75 / length, 12.25 / length, "fractional line, normal");
  }

  // The last sample is the end point itself, where start + (n - 1) * step
  // misses it (y: 51.00999999999999).
  ASSERT_EQ(path.SetLine(26.87, 169.49, 152.75, 51.01), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 174u);
  ExpectPoint(path.GetSamples()[172], 152.02236994219655, 51.69485549132948, "long line, sample 172");
  ExpectPoint(path.GetSamples()[173], 152.75, 51.01, "long line, the end point");

  // One point: one sample, taken as running along +x (a band across it runs
  // along the column, as scikit-image lays it).
  ASSERT_EQ(path.SetLine(2.5, 2.5, 2.5, 2.5), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 1u);
  ExpectPoint(path.GetNormals()[0], 0.0, -1.0, "a line of one point");
}

// A line of a given count and normal: the samples of linspace(start, end,
// count), the normal as given.
TEST(VyrProfilePath, InclusiveLineOfAGivenCountAndNormal) {
  CVyrProfilePath counted;
  CVyrProfilePath measured;
  ASSERT_EQ(measured.SetLine(10.5, 20.25, -1.75, 27.0), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(counted.SetLine(10.5, 20.25, -1.75, 27.0, 15, {0.5, 0.25}), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(counted.GetSampleCount(), 15u);
  for (unsigned int i = 0; i < 15; ++i) {
    ExpectPoint(counted.GetSamples()[i], measured.GetSamples()[i].x, measured.GetSamples()[i].y, "as measured");
    ExpectPoint(counted.GetNormals()[i], 0.5, 0.25, "the normal given");
  }
  // One sample fewer than measured: numpy.linspace(0, 3, 5) and (0, 4, 5).
  ASSERT_EQ(counted.SetLine(0.0, 0.0, 3.0, 4.0, 5, {0.8, -0.6}), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(counted.GetSampleCount(), 5u);
  ExpectPoint(counted.GetSamples()[1], 0.75, 1.0, "five samples, sample 1");
  ExpectPoint(counted.GetSamples()[4], 3.0, 4.0, "five samples, the end point");

  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(counted.SetLine(0.0, 0.0, inf, 0.0, 5, {0.0, 1.0}), CVyrProfilePath::ERR_NOT_FINITE);
  EXPECT_EQ(counted.GetSampleCount(), 0u) << "a failure empties the path";
  EXPECT_EQ(counted.SetLine(0.0, 0.0, 3.0, 4.0, 5, {inf, 1.0}), CVyrProfilePath::ERR_NOT_FINITE);
  EXPECT_EQ(counted.SetLine(0.0, 0.0, 3.0, 4.0, 0, {0.0, 1.0}), CVyrProfilePath::ERR_TOO_LONG);
  EXPECT_EQ(counted.SetLine(0.0, 0.0, 3.0, 4.0, CVyrProfilePath::kMaxSamples + 1, {0.0, 1.0}),
            CVyrProfilePath::ERR_TOO_LONG);
}

// A polyline samples each segment inclusively and each shared vertex once,
// with the normal of the segment it ends.
TEST(VyrProfilePath, PolylineOverThreeSegments) {
  CVyrProfilePath path;
  const TVyrPhsPointList vertices{{1.0, 1.0}, {5.0, 1.0}, {5.0, 4.0}, {2.0, 0.0}};
  ASSERT_EQ(path.SetPolyline(vertices), CVyrProfilePath::ERR_NONE);
  // 5 + 4 + 6 samples, less the two shared vertices.
  ASSERT_EQ(path.GetSampleCount(), 13u);
  const TVyrPhsPointList& s = path.GetSamples();
  const TVyrPhsPointList& n = path.GetNormals();
  ExpectPoint(s[4], 5.0, 1.0, "the first vertex shared");
  ExpectPoint(s[5], 5.0, 2.0, "the second segment");
  ExpectPoint(s[7], 5.0, 4.0, "the second vertex shared");
  ExpectPoint(s[8], 4.4, 3.2, "the third segment");
  ExpectPoint(s[12], 2.0, 0.0, "the last vertex");
  ExpectPoint(n[4], 0.0, -1.0, "the first vertex ends the first segment");
  ExpectPoint(n[5], 1.0, 0.0, "the second segment's normal");
  ExpectPoint(n[8], -0.8, 0.6, "the third segment's normal");
}

TEST(VyrProfilePath, RefusesPathsItCannotSample) {
  CVyrProfilePath path;
  ASSERT_EQ(path.SetLine(0.0, 0.0, 4.0, 0.0), CVyrProfilePath::ERR_NONE);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(path.SetLine(0.0, nan, 4.0, 0.0), CVyrProfilePath::ERR_NOT_FINITE);
  EXPECT_EQ(path.GetSampleCount(), 0u) << "a failure empties the path";
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{1.0, 1.0}}), CVyrProfilePath::ERR_TOO_FEW_POINTS);
  // Too long, also as a whole: each segment fits, their sum does not.
  EXPECT_EQ(path.SetLine(0.0, 0.0, 1e300, 1e300), CVyrProfilePath::ERR_TOO_LONG);
  EXPECT_EQ(path.SetLine(0.0, 0.0, 16777216.0, 0.0), CVyrProfilePath::ERR_TOO_LONG);
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{0.0, 0.0}, {1e7, 0.0}, {0.0, 0.0}}), CVyrProfilePath::ERR_TOO_LONG);
  EXPECT_STREQ(CVyrProfilePath::Describe(CVyrProfilePath::ERR_TOO_LONG),
               "the path would have more than 16777216 samples");
}

// A region's path is the region's own samples, bit for bit, with the
// perpendicular of a line and the outward radius of a circle or an arc.
TEST(VyrProfilePath, RegionsKeepTheirOwnSamples) {
  CVyrImage image;
  ASSERT_EQ(image.Create(40, 30, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  CVyrRxLine line(&image, CVyrRoiCoords{{2, 3}, {30, 20}});
  TVyrPhsPointList expected;
  ASSERT_TRUE(line.GetPhysicalCoords(&expected));
  CVyrProfilePath path;
  ASSERT_EQ(path.SetRegion(line), CVyrProfilePath::ERR_NONE);
  EXPECT_EQ(path.GetSamples(), expected);
  const double length = std::sqrt(28.0 * 28.0 + 17.0 * 17.0);
  ExpectPoint(path.GetNormals()[7], 17.0 / length, -28.0 / length, "the line's normal");

  CVyrRxArc circle(&image, CVyrRoiCoords{{20, 15}, {26, 15}});
  ASSERT_EQ(path.SetRegion(circle), CVyrProfilePath::ERR_NONE);
  ASSERT_TRUE(circle.GetPhysicalCoords(&expected));
  EXPECT_EQ(path.GetSamples(), expected);
  ExpectPoint(path.GetNormals()[0], 1.0, 0.0, "the circle's first sample lies right of the centre");
  for (unsigned int i = 0; i < path.GetSampleCount(); ++i) {
    const TVyrPhsPoint& s = path.GetSamples()[i];
    const TVyrPhsPoint& n = path.GetNormals()[i];
    EXPECT_NEAR(s.x - 6.0 * n.x, 20.0, 1e-12);
    EXPECT_NEAR(s.y - 6.0 * n.y, 15.0, 1e-12);
  }

  // Installed samples on an arc whose points define no curve: no normals.
  CVyrRxArc installed(&image, CVyrRoiCoords{{1, 1}});
  ASSERT_TRUE(installed.SetPhysicalCoords(TVyrPhsPointList{{1.0, 1.0}, {2.0, 2.0}}));
  ASSERT_EQ(path.SetRegion(installed), CVyrProfilePath::ERR_NONE);
  EXPECT_EQ(path.GetSampleCount(), 2u);
  EXPECT_FALSE(path.HasNormals());

  // A region its own rules refuse: a diagonal line touching x = width.
  CVyrRxLine outside(&image, CVyrRoiCoords{{30, 10}, {40, 20}});
  EXPECT_EQ(path.SetRegion(outside), CVyrProfilePath::ERR_NO_SAMPLES);
}
