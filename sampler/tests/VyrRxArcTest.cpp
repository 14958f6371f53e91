/*
 * Checks how CVyrRxArc turns two logical points into a full circle and three into an arc, and how
 * the resulting samples drive the bounding rectangle, extraction and injection. Each test builds
 * its regions on the address of the fixture's fresh 40 x 30 image. Samples are either computed
 * from the logical points or installed with SetPhysicalCoords, and the Rect helper reads the
 * rectangle in both situations.
 */
#include <vyr/VyrRxArc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SRect {
  std::int32_t left, top, right, bottom;
  friend bool operator==(const SRect&, const SRect&) = default;
  // GoogleTest uses this operator to print the four numbers when a comparison fails, instead of
  // the raw bytes of the struct.
  friend std::ostream& operator<<(std::ostream& os, const SRect& r) {
    return os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
};

// Expected when no sample contributes: left and top hold the largest value, right and bottom the
// smallest, which is where a running minimum and maximum start.
const SRect kInverted{kMax, kMax, kMin, kMin};

// The rectangle, from a RECT that held garbage: the result must not depend on it.
SRect Rect(CVyrRxArc& arc) {
  RECT rect{-5, 99, 12345, -77};
  arc.GetBoundingRect(&rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

class VyrRxArc : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(m_Image.Create(40, 30, VYR_PIXEL_U16), CVyrImage::ERR_NONE); }
  CVyrImage m_Image;
};

TEST_F(VyrRxArc, TwoPointsGiveTheFullCircleAboutPointZero) {
  CVyrRxArc circle(&m_Image, TVyrLogPointList{{20, 15}, {25, 15}});
  TVyrPhsPointList s;
  ASSERT_TRUE(circle.GetPhysicalCoords(&s));
  ASSERT_EQ(s.GetSize(), static_cast<unsigned int>(std::ceil(2 * std::numbers::pi * 5)));
  EXPECT_EQ(s[0], TVyrPhsPoint(25, 15));
  for (const TVyrPhsPoint& p : s) {
    EXPECT_NEAR(std::hypot(p.x - 20, p.y - 15), 5.0, 1e-12);
  }
  EXPECT_GT(s[1].y, 15.0); // increasing angle: from +x toward +y
  // The 32 samples are a multiple of four, so one falls on each quarter turn and the rectangle
  // reaches the full radius on all four sides.
  EXPECT_EQ(Rect(circle), (SRect{15, 10, 25, 20}));
}

TEST_F(VyrRxArc, ThreePointsGiveTheArcFromPointZeroToPointTwo) {
  CVyrRxArc arc(&m_Image, TVyrLogPointList{{7, 10}, {10, 7}, {13, 10}});
  TVyrPhsPointList s;
  ASSERT_TRUE(arc.GetPhysicalCoords(&s));
  ASSERT_EQ(s.GetSize(), 11u); // ceil(3 pi) = 10 steps of a half circle of radius 3
  EXPECT_EQ(s[0], TVyrPhsPoint(7, 10));
  // An arc includes its end point, so 10 steps give 11 samples; the circle above does not repeat
  // its start.
  EXPECT_EQ(s[10], TVyrPhsPoint(13, 10));
  EXPECT_LT(s[5].y, 7.5); // through point 1, above the centre (10, 10)
  EXPECT_EQ(Rect(arc), (SRect{7, 7, 13, 10}));
}

TEST_F(VyrRxArc, ProfileOfAnArcOnTheCoordinateImage) {
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The value names its pixel, and the largest, 29039, still fits 16 bits.
      m_Image.SetValue(x, y, 1000.0 * y + x);
    }
  }
  CVyrRxArc arc(&m_Image, TVyrLogPointList{{7, 10}, {10, 7}, {13, 10}});
  CVyrImage profile;
  ASSERT_TRUE(arc.ExtractImg(&profile, false));
  std::vector<double> values;
  for (int i = 0; i < profile.GetWidth(); ++i) {
    values.push_back(profile.GetValue(i, 0));
  }
  // Nearest pixels along the half circle: sample 2 lies near (7.57, 8.24) and sample 3 near (8.24,
  // 7.57), so both read pixel (8, 8) and 8008 appears twice.
  EXPECT_EQ(values, (std::vector<double>{10007, 9007, 8008, 8008, 7009, 7010, 7011, 8012, 8012, 9013, 10013}));
}

TEST_F(VyrRxArc, OtherCountsAndRefusedPointsHaveNoSamples) {
  const std::vector<TVyrLogPointList> cases = {
      {},
      {{3, 3}},
      {{1, 1}, {5, 1}, {5, 5}, {1, 5}}, // four points: refused as a whole
      {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {3, 3}},
      {{4, 4}, {4, 4}},                     // coincident
      {{1, 1}, {2, 2}, {3, 3}},             // collinear
      {{kMin, kMin}, {0, 0}, {kMax, kMax}}, // collinear across the whole range
  };
  for (const TVyrLogPointList& points : cases) {
    CVyrRxArc arc(&m_Image, points);
    // Known content in the output list shows that a refusal leaves the caller's list as it was.
    TVyrPhsPointList out{{1.0, 2.0}};
    EXPECT_FALSE(arc.GetPhysicalCoords(&out)) << points.GetSize() << " points";
    EXPECT_EQ(out, (TVyrPhsPointList{{1.0, 2.0}}));
    CVyrImage dst;
    EXPECT_FALSE(arc.ExtractImg(&dst, true));
    EXPECT_EQ(Rect(arc), kInverted);
  }
}

TEST_F(VyrRxArc, RectangleTruncatesTowardZero) {
  struct Case {
    TVyrPhsPointList samples;
    SRect expected;
  };
  // Truncation differs from rounding down for negative values: -2.7 gives -2, not -3, and -0.6
  // gives 0.
  const Case cases[] = {
      {{{-2.7, 3.9}, {5.2, -0.6}}, {-2, 0, 5, 3}},
      {{{7.99, -7.99}}, {7, -7, 7, -7}},
      // NaN samples are skipped; beyond the 32-bit range values saturate.
      {{{kNaN, 1.0}, {1e300, -1e300}, {3.5, 2.5}}, {3, kMin, kMax, 2}},
      {{{kNaN, kNaN}}, kInverted},
      {{{-2147483648.9, 2147483647.5}}, {kMin, kMax, kMin, kMax}},
  };
  for (const Case& c : cases) {
    CVyrRxArc arc(&m_Image); // no logical points: the calculator is never asked
    arc.SetPhysicalCoords(c.samples);
    EXPECT_EQ(Rect(arc), c.expected);
  }
}

TEST_F(VyrRxArc, InstalledCopiedAndResetSamples) {
  // Radius 2 gives ceil(4 pi) = 13 samples, so none falls on the quarter turn and the largest y
  // stays just under 17.
  CVyrRxArc arc(&m_Image, TVyrLogPointList{{20, 15}, {22, 15}});
  arc.SetPhysicalCoords(TVyrPhsPointList{{1.5, 1.5}});
  EXPECT_EQ(Rect(arc), (SRect{1, 1, 1, 1}));
  // Empty: computed from the logical points; no sample reaches y = 17 exactly.
  arc.SetPhysicalCoords(TVyrPhsPointList{});
  EXPECT_EQ(Rect(arc), (SRect{18, 13, 22, 16}));

  const CVyrRxArc copy(arc);
  arc.SetLogicalCoords(TVyrLogPointList{{5, 5}, {6, 5}});
  EXPECT_EQ(Rect(arc), (SRect{4, 4, 6, 5}));
  // Rect needs a non-const region, so the const copy is copied once more. Its rectangle is still
  // that of the old circle, although the source has moved since.
  CVyrRxArc copied(copy);
  EXPECT_EQ(Rect(copied), (SRect{18, 13, 22, 16}));

  CVyrRxArc assigned(&m_Image);
  assigned = copied;
  TVyrPhsPointList a;
  TVyrPhsPointList b;
  ASSERT_TRUE(assigned.GetPhysicalCoords(&a));
  ASSERT_TRUE(copied.GetPhysicalCoords(&b));
  EXPECT_EQ(a, b);

  assigned.Reset();
  // Without logical points there is nothing to compute from, so the copied samples must be gone
  // too.
  EXPECT_FALSE(assigned.GetPhysicalCoords(&a));
  EXPECT_EQ(Rect(assigned), kInverted);
}

TEST_F(VyrRxArc, SamplesOutsideTheImageReadZeroAndAreSkippedOnInjection) {
  CVyrRxArc circle(&m_Image, TVyrLogPointList{{0, 0}, {3, 0}});
  TVyrPhsPointList s;
  ASSERT_TRUE(circle.GetPhysicalCoords(&s));
  CVyrImage values;
  values.Create(static_cast<int>(s.GetSize()), 1, VYR_PIXEL_U16);
  for (int i = 0; i < values.GetWidth(); ++i) {
    values.SetValue(i, 0, 500.0);
  }
  ASSERT_TRUE(circle.InjectImg(&values));
  CVyrImage profile;
  ASSERT_TRUE(circle.ExtractImg(&profile, false));
  for (unsigned int i = 0; i < s.GetSize(); ++i) {
    // Same rounding as the nearest-pixel access: -0.4 goes to pixel 0 and is inside, -0.6 goes to
    // -1 and is outside. The upper borders need no test, since radius 3 stays far from them.
    const bool inside = std::floor(s[i].x + 0.5) >= 0 && std::floor(s[i].y + 0.5) >= 0;
    EXPECT_EQ(profile.GetValue(static_cast<int>(i), 0), inside ? 500.0 : 0.0) << i;
  }
}

} // namespace
