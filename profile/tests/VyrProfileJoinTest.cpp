#include <vyr/VyrProfilePath.h>
#include <vyr/VyrProfiler.h>

#include <vyr/VyrImage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

constexpr int kSize = 64;

// Pixel (x, y) holds 1000 y + x: a value read by nearest pixel names its
// pixel, and the image is a linear ramp that linear reading reads exactly.
CVyrImage IndexImage() {
  CVyrImage image;
  EXPECT_EQ(image.Create(kSize, kSize, VYR_PIXEL_F64), CVyrImage::ERR_NONE);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      image.SetValue(x, y, 1000.0 * y + x);
    }
  }
  return image;
}

CVyrProfileValues Band(const CVyrImage& image, const CVyrProfilePath& path, int width, EVyrReduce reduce, int order) {
  SVyrProfileOptions options;
  options.width = width;
  options.reduce = reduce;
  options.order = order;
  CVyrProfiler profiler(&image);
  CVyrProfileValues values;
  EXPECT_EQ(profiler.Profile(path, options, &values), CVyrProfiler::ERR_NONE);
  return values;
}

// The pixels a band read by nearest pixel saw.
std::set<int> PixelsRead(const CVyrProfileValues& band) {
  std::set<int> read;
  for (int r = 0; r < band.GetRows(); ++r) {
    for (unsigned int i = 0; i < band.GetSampleCount(); ++i) {
      read.insert(static_cast<int>(band.GetValue(r, i)));
    }
  }
  return read;
}

double DistanceToPolyline(const TVyrPhsPoint& p, const TVyrPhsPointList& vertices) {
  double best = std::numeric_limits<double>::infinity();
  for (unsigned int i = 0; i + 1 < vertices.GetSize(); ++i) {
    const TVyrPhsPoint& a = vertices[i];
    const TVyrPhsPoint& b = vertices[i + 1];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    best = std::fmin(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

} // namespace

// A band of width 9 turning right through (30, 20): its outer corner is the
// quadrant x > 30, y <= 20 beyond both segments' perpendiculars. Each
// segment's own normal reads none of it (the 4 x 4 pixels above y = 20
// among them); the round join reads every pixel there whose centre lies
// within the band's half width of the vertex, none whose square lies wholly
// beyond it, and nothing new elsewhere.
TEST(VyrProfileJoin, RoundJoinReadsTheOuterCorner) {
  const CVyrImage image = IndexImage();
  const TVyrPhsPointList vertices{{10.0, 20.0}, {30.0, 20.0}, {30.0, 40.0}};
  CVyrProfilePath segment;
  ASSERT_EQ(segment.SetPolyline(vertices), CVyrProfilePath::ERR_NONE);
  CVyrProfilePath round;
  ASSERT_EQ(round.SetPolyline(vertices, CVyrProfilePath::JOIN_ROUND, 9), CVyrProfilePath::ERR_NONE);
  // 21 + 21 samples, the vertex once, and a fan of ceil(4 pi / 2) = 7 more:
  // the fewest that keep the outer path within a pixel a step.
  EXPECT_EQ(segment.GetSampleCount(), 41u);
  EXPECT_EQ(round.GetSampleCount(), 48u);

  const std::set<int> bySegment = PixelsRead(Band(image, segment, 9, VYR_REDUCE_NONE, 0));
  const std::set<int> byRound = PixelsRead(Band(image, round, 9, VYR_REDUCE_NONE, 0));
  for (int dy = 0; dy <= 4; ++dy) {
    for (int dx = 1; dx <= 4; ++dx) {
      SCOPED_TRACE(testing::Message() << "corner pixel (30 + " << dx << ", 20 - " << dy << ")");
      const int pixel = 1000 * (20 - dy) + 30 + dx;
      EXPECT_EQ(bySegment.count(pixel), 0u);
      const double nearest = std::hypot(dx - 0.5, dy > 0 ? dy - 0.5 : 0.0);
      if (dx * dx + dy * dy <= 16) {
        EXPECT_EQ(byRound.count(pixel), 1u);
      } else if (nearest > 4.0) {
        EXPECT_EQ(byRound.count(pixel), 0u);
      }
    }
  }
  for (int pixel : byRound) {
    const int dx = pixel % 1000 - 30;
    const int dy = 20 - pixel / 1000;
    EXPECT_TRUE(bySegment.count(pixel) == 1 || (dx >= 1 && dy >= 0)) << "pixel " << pixel;
  }
}

// Along a polyline with turns of every kind (right and left, acute,
// obtuse, a reversal) the round join walks every parallel path of a width-9
// band in steps of at most one pixel, without reading beyond the thick
// polyline (every point within 4 of it) and without a perpendicular twice.
TEST(VyrProfileJoin, RoundJoinKeepsEveryPathWithinAPixelAStep) {
  const TVyrPhsPointList vertices{{8.0, 8.0},    {30.5, 8.0},  {30.5, 30.0}, {12.0, 20.0},
                                  {40.0, 52.25}, {52.0, 30.0}, {52.0, 56.0}, {52.0, 44.0}};
  CVyrProfilePath path;
  ASSERT_EQ(path.SetPolyline(vertices, CVyrProfilePath::JOIN_ROUND, 9), CVyrProfilePath::ERR_NONE);
  const CVyrImage image = IndexImage();
  const CVyrProfileValues band = Band(image, path, 9, VYR_REDUCE_NONE, 1);
  const unsigned int n = band.GetSampleCount();
  const TVyrPhsPointList& points = band.GetPoints();
  for (int r = 0; r < 9; ++r) {
    for (unsigned int i = 0; i < n; ++i) {
      const TVyrPhsPoint& p = points[static_cast<unsigned int>(r) * n + i];
      EXPECT_LE(DistanceToPolyline(p, vertices), 4.0 + 1e-9) << "row " << r << ", sample " << i;
      if (i + 1 < n) {
        const TVyrPhsPoint& q = points[static_cast<unsigned int>(r) * n + i + 1];
        EXPECT_LE(std::hypot(q.x - p.x, q.y - p.y), 1.0 + 1e-9) << "row " << r << ", sample " << i;
      }
    }
  }
  for (unsigned int i = 0; i + 1 < n; ++i) {
    EXPECT_FALSE(path.GetSamples()[i] == path.GetSamples()[i + 1] && path.GetNormals()[i] == path.GetNormals()[i + 1])
        << "sample " << i;
  }
  // Each segment's own normal jumps at the vertices.
  CVyrProfilePath segment;
  ASSERT_EQ(segment.SetPolyline(vertices), CVyrProfilePath::ERR_NONE);
  const CVyrProfileValues apart = Band(image, segment, 9, VYR_REDUCE_NONE, 1);
  double widest = 0.0;
  for (unsigned int i = 0; i + 1 < apart.GetSampleCount(); ++i) {
    const TVyrPhsPoint& p = apart.GetPoints()[i];
    const TVyrPhsPoint& q = apart.GetPoints()[i + 1];
    widest = std::fmax(widest, std::hypot(q.x - p.x, q.y - p.y));
  }
  EXPECT_GT(widest, 5.0);
}

// On a linear ramp a band's mean is the ramp at its sample, with either
// join: exactly where the perpendiculars lie along the axes, within
// rounding across the fans' turned ones (all at the vertex).
TEST(VyrProfileJoin, BandMeansOnARampAreTheRampAtTheSamples) {
  const CVyrImage image = IndexImage();
  const TVyrPhsPointList vertices{{8.0, 10.0}, {40.0, 10.0}, {40.0, 30.0}, {20.0, 30.0}, {20.0, 50.0}, {45.5, 50.0}};
  for (const CVyrProfilePath::JOIN_TYPE join : {CVyrProfilePath::JOIN_SEGMENT, CVyrProfilePath::JOIN_ROUND}) {
    SCOPED_TRACE(join == CVyrProfilePath::JOIN_ROUND ? "round" : "segment");
    CVyrProfilePath path;
    ASSERT_EQ(path.SetPolyline(vertices, join, 9), CVyrProfilePath::ERR_NONE);
    for (const int width : {2, 5, 9}) {
      const CVyrProfileValues mean = Band(image, path, width, VYR_REDUCE_MEAN, 1);
      for (unsigned int i = 0; i < mean.GetSampleCount(); ++i) {
        const TVyrPhsPoint& s = path.GetSamples()[i];
        const TVyrPhsPoint& u = path.GetNormals()[i];
        const double expected = 1000.0 * s.y + s.x;
        if (u.x == 0.0 || u.y == 0.0) {
          EXPECT_EQ(mean.GetValue(0, i), expected) << "width " << width << ", sample " << i;
        } else {
          EXPECT_NEAR(mean.GetValue(0, i), expected, 1e-9) << "width " << width << ", sample " << i;
        }
      }
    }
  }
}

TEST(VyrProfileJoin, RefusesWhatItCannotJoin) {
  CVyrProfilePath path;
  const TVyrPhsPointList repeated{{1.0, 1.0}, {5.0, 1.0}, {5.0, 1.0}, {5.0, 9.0}};
  ASSERT_EQ(path.SetLine(0.0, 0.0, 4.0, 0.0), CVyrProfilePath::ERR_NONE);
  EXPECT_EQ(path.SetPolyline(repeated, CVyrProfilePath::JOIN_ROUND, 5), CVyrProfilePath::ERR_REPEATED_POINT);
  EXPECT_EQ(path.GetSampleCount(), 0u) << "a failure empties the path";
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{1.0, 1.0}, {5.0, 1.0}}, CVyrProfilePath::JOIN_ROUND, 0),
            CVyrProfilePath::ERR_BAD_JOIN);
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{1.0, 1.0}, {5.0, 1.0}}, static_cast<CVyrProfilePath::JOIN_TYPE>(7), 5),
            CVyrProfilePath::ERR_BAD_JOIN);
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{1.0, 1.0}}, CVyrProfilePath::JOIN_ROUND, 5),
            CVyrProfilePath::ERR_TOO_FEW_POINTS);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(path.SetPolyline(TVyrPhsPointList{{1.0, 1.0}, {nan, 1.0}}, CVyrProfilePath::JOIN_ROUND, 5),
            CVyrProfilePath::ERR_NOT_FINITE);
  // A fan too wide for the sample limit: a reversal of a band 2^24 wide.
  EXPECT_EQ(
      path.SetPolyline(TVyrPhsPointList{{0.0, 0.0}, {4.0, 0.0}, {0.0, 0.0}}, CVyrProfilePath::JOIN_ROUND, 1 << 24),
      CVyrProfilePath::ERR_TOO_LONG);
  // Each segment's own normal still takes a repeated vertex, as before.
  EXPECT_EQ(path.SetPolyline(repeated), CVyrProfilePath::ERR_NONE);
  EXPECT_EQ(path.GetSampleCount(), 13u);
}
