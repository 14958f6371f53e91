// The lazy computation, extraction and injection of CVyrRxUnidim, through a
// subclass whose CalcPhsCoords counts its calls and turns each logical point
// (x, y) into the sample (x + 0.5, y).
#include <vyr/VyrRxUnidim.h>

#include <gtest/gtest.h>

namespace {

// The samples lie half a column off the logical points, so a test can tell computed samples from
// the points they came from.
class CCountingRx : public CVyrRxUnidim {
public:
  using CVyrRxUnidim::CVyrRxUnidim;

  void GetBoundingRect(RECT* rect) override { CVyrRx::GetBoundingRect(rect); }
  int calls = 0;
  // When set, CalcPhsCoords fails and leaves the list empty, like a path that cannot be sampled.
  bool refuse = false;

protected:
  bool CalcPhsCoords() override {
    ++calls;
    // Clearing comes first because Add appends: without it a second computation would keep the old
    // samples, and a refusal would leave them in place.
    m_PhsCoords.RemoveAll();
    if (refuse) {
      return false;
    }
    for (const TVyrLogPoint& p : m_LogCoords) {
      m_PhsCoords.Add({p.x + 0.5, static_cast<double>(p.y)});
    }
    return true;
  }
};

class VyrRxUnidim : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(m_Image.Create(10, 10, VYR_PIXEL_F32), CVyrImage::ERR_NONE);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        // The value names its pixel: 2001 is x = 1, y = 2.
        m_Image.SetValue(x, y, 1000.0 * y + x);
      }
    }
  }
  // Returns the samples and records a failure if the region refuses them. Callers that only want
  // the computation to happen ignore the result.
  TVyrPhsPointList Samples(CCountingRx& region) {
    TVyrPhsPointList out;
    EXPECT_TRUE(region.GetPhysicalCoords(&out));
    return out;
  }
  CVyrImage m_Image;
};

TEST_F(VyrRxUnidim, ComputesOnFirstUseOnly) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}, {3, 4}});
  // Construction computes nothing; the three uses that follow share one computation.
  EXPECT_EQ(region.calls, 0);
  const TVyrPhsPointList expected{{1.5, 2.0}, {3.5, 4.0}};
  EXPECT_EQ(Samples(region), expected);
  EXPECT_EQ(Samples(region), expected);
  CVyrImage dst;
  EXPECT_TRUE(region.ExtractImg(&dst, true));
  EXPECT_EQ(region.calls, 1);
}

TEST_F(VyrRxUnidim, EveryChangeOfTheLogicalCoordinatesComputesAgain) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}});
  Samples(region);
  // Setting equal points still discards the samples, because the region does not compare old and
  // new points.
  region.SetLogicalCoords(TVyrLogPointList{{1, 2}}); // the same points
  Samples(region);
  region.SetLogicalCoords(CVyrRoiCoords{{4, 4}});
  EXPECT_EQ(Samples(region), (TVyrPhsPointList{{4.5, 4.0}}));
  EXPECT_EQ(region.calls, 3);
}

TEST_F(VyrRxUnidim, InstalledSamplesAreUsedAsTheyAre) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}});
  const TVyrPhsPointList installed{{2.0, 3.0}, {2.5, 3.0}};
  EXPECT_TRUE(region.SetPhysicalCoords(installed));
  CVyrImage dst;
  // A double destination keeps the interpolated 3002.5, read halfway between columns 2 and 3 of
  // row 3.
  dst.SetEmpty(VYR_PIXEL_F64);
  ASSERT_TRUE(region.ExtractImg(&dst, true));
  EXPECT_EQ(dst.GetValue(0, 0), 3002.0);
  EXPECT_EQ(dst.GetValue(1, 0), 3002.5);
  EXPECT_EQ(region.calls, 0);
  CVyrRoiCoords logical;
  region.GetLogicalCoords(&logical);
  // Installing samples does not alter the logical points, which is why the region can compute from
  // them again below.
  EXPECT_EQ(logical, (CVyrRoiCoords{{1, 2}}));

  region.SetPhysicalCoords(TVyrPhsPointList{}); // empty means "compute again"
  EXPECT_EQ(Samples(region), (TVyrPhsPointList{{1.5, 2.0}}));
  EXPECT_EQ(region.calls, 1);
}

TEST_F(VyrRxUnidim, RefusedPathFailsEveryTimeWithoutTouchingAnImage) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}});
  region.refuse = true;
  TVyrPhsPointList out{{7.0, 7.0}};
  EXPECT_FALSE(region.GetPhysicalCoords(&out));
  EXPECT_EQ(out, (TVyrPhsPointList{{7.0, 7.0}}));
  CVyrImage dst;
  dst.Create(3, 3, VYR_PIXEL_U8);
  EXPECT_FALSE(region.ExtractImg(&dst, false));
  EXPECT_EQ(dst.GetWidth(), 3);
  CVyrImage src;
  src.Create(5, 1, VYR_PIXEL_F32);
  EXPECT_FALSE(region.InjectImg(&src));
  EXPECT_EQ(m_Image.GetValue(1, 2), 2001.0);
  // One computation for each of the three refused operations: an empty list after a failure counts
  // as not computed, so the next use tries again.
  EXPECT_EQ(region.calls, 3);
}

TEST_F(VyrRxUnidim, ImageRefusalsBecomeFalseAndKeepTheSamples) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}, {3, 4}});
  EXPECT_FALSE(region.ExtractImg(nullptr, true));
  CVyrImage tooSmall;
  // One value for two samples. The injection must be refused as a whole, without writing even the
  // first pixel.
  tooSmall.Create(1, 1, VYR_PIXEL_F32);
  tooSmall.SetValue(0, 0, -1.0);
  EXPECT_FALSE(region.InjectImg(&tooSmall));
  EXPECT_EQ(m_Image.GetValue(1, 2), 2001.0); // nothing written
  EXPECT_EQ(Samples(region).GetSize(), 2u);
  // The samples from the first extraction attempt are still there; a refusal by the image does not
  // discard them.
  EXPECT_EQ(region.calls, 1);

  CVyrImage values;
  values.Create(2, 1, VYR_PIXEL_F32);
  values.SetValue(0, 0, -1.0);
  values.SetValue(1, 0, -2.0);
  EXPECT_TRUE(region.InjectImg(&values));
  EXPECT_EQ(m_Image.GetValue(2, 2), -1.0); // nearest pixel of (1.5, 2)
  // Halves round up, since the nearest pixel is floor(x + 0.5): 3.5 goes to column 4.
  EXPECT_EQ(m_Image.GetValue(4, 4), -2.0);
}

TEST_F(VyrRxUnidim, ResetEmptiesBothLists) {
  CCountingRx region(&m_Image, TVyrLogPointList{{1, 2}});
  Samples(region);
  region.Reset();
  EXPECT_EQ(Samples(region).GetSize(), 0u); // computed from no logical points
  // Reset only empties the lists; the second computation happens in the call after it, and this
  // subclass accepts an empty set of points.
  EXPECT_EQ(region.calls, 2);
}

TEST_F(VyrRxUnidim, CopiesCarryTheSamplesAndChangeIndependently) {
  CCountingRx source(&m_Image, TVyrLogPointList{{1, 2}});
  Samples(source);
  CCountingRx copy(source);
  // The copy takes over the counter along with the samples, so it is cleared to count only the
  // copy's own computations.
  copy.calls = 0;
  EXPECT_EQ(Samples(copy), (TVyrPhsPointList{{1.5, 2.0}}));
  EXPECT_EQ(copy.calls, 0);
  copy.SetLogicalCoords(TVyrLogPointList{{5, 5}});
  EXPECT_EQ(Samples(source), (TVyrPhsPointList{{1.5, 2.0}}));
  // Changing the copy neither discarded nor recomputed the source's samples.
  EXPECT_EQ(source.calls, 1);

  CCountingRx assigned(&m_Image);
  assigned = source;
  assigned.calls = 0;
  EXPECT_EQ(Samples(assigned), (TVyrPhsPointList{{1.5, 2.0}}));
  EXPECT_EQ(assigned.calls, 0);
}

} // namespace
