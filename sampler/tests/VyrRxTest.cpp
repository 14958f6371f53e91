// The base bodies of CVyrRx and CVyrRxBidim, reached through minimal
// subclasses that forward to them.
#include <vyr/VyrRxBidim.h>

#include <gtest/gtest.h>

namespace {

// GetBoundingRect is not overridden, so calls to it reach the inherited body directly. Extraction
// and injection are stubs that no test here calls.
class CProbeRx : public CVyrRxBidim {
public:
  using CVyrRxBidim::CVyrRxBidim;

  void Reset() override { CVyrRx::Reset(); }
  bool GetPhysicalCoords(TVyrPhsPointList* out) override { return CVyrRx::GetPhysicalCoords(out); }
  bool SetPhysicalCoords(const TVyrPhsPointList& in) override { return CVyrRx::SetPhysicalCoords(in); }
  bool GetLogicalCoords(CVyrRoiCoords* out) override { return CVyrRx::GetLogicalCoords(out); }
  bool SetLogicalCoords(const TVyrLogPointList& points) override { return CVyrRx::SetLogicalCoords(points); }
  bool SetLogicalCoords(const CVyrRoiCoords& coords) override { return CVyrRx::SetLogicalCoords(coords); }
  bool ExtractImg(CVyrImage*, bool) override { return false; }
  bool InjectImg(CVyrImage*) override { return false; }

  // These accessors expose the protected image pointer and the snapshot of its properties, which
  // the tests compare separately.
  CVyrImage* Image() const { return m_pImage; }
  const SVyrImageInfo& Info() const { return m_ImageInfo; }
  int changes = 0;

protected:
  // Counts the notifications sent after a change of the logical points. A virtual call made while
  // the base class is being constructed would not reach this override.
  void LogCoordChanged() override { ++changes; }
};

// Builds a coordinate set with its attributes in one expression, for use both as input and as
// expected value.
CVyrRoiCoords Labelled(std::initializer_list<TVyrLogPoint> points, double thickness, int label) {
  CVyrRoiCoords coords(points);
  coords.SetThickness(thickness);
  coords.SetLabel(label);
  return coords;
}

class VyrRx : public ::testing::Test {
protected:
  // Width and height differ, so exchanging them would show.
  void SetUp() override { ASSERT_EQ(m_Image.Create(30, 20, VYR_PIXEL_U8), CVyrImage::ERR_NONE); }
  CVyrImage m_Image;
};

TEST_F(VyrRx, ConstructorsTakeTheSnapshotAndTheCoordinates) {
  CProbeRx bare(&m_Image);
  CProbeRx full(&m_Image, Labelled({{1, 2}}, 2.5, 9));
  CProbeRx list(&m_Image, TVyrLogPointList{{3, 4}, {5, 6}});
  for (const CProbeRx* r : {&bare, &full, &list}) {
    EXPECT_EQ(r->Image(), &m_Image);
    EXPECT_EQ(r->Info().width, 30);
    EXPECT_EQ(r->Info().height, 20);
    EXPECT_EQ(r->changes, 0);
  }
  CVyrRoiCoords out;
  full.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({{1, 2}}, 2.5, 9));
  list.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({{3, 4}, {5, 6}}, 1.0, 0)); // default attributes
  bare.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({}, 1.0, 0));
}

// Each successful set notifies once, even when the points stay the same or the list is empty. The
// construction does not count, hence 3 in the end.
TEST_F(VyrRx, SetLogicalCoordsReplacesAndNotifiesEveryTime) {
  CProbeRx region(&m_Image, Labelled({{1, 1}}, 4.0, 3));
  CVyrRoiCoords out;
  EXPECT_TRUE(region.SetLogicalCoords(TVyrLogPointList{{7, 8}}));
  region.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({{7, 8}}, 4.0, 3)); // a bare list keeps the attributes
  EXPECT_TRUE(region.SetLogicalCoords(Labelled({{7, 8}}, 0.5, -1)));
  region.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({{7, 8}}, 0.5, -1));
  EXPECT_TRUE(region.SetLogicalCoords(TVyrLogPointList{}));
  EXPECT_EQ(region.changes, 3);
}

TEST_F(VyrRx, ResetClearsCoordinatesOnly) {
  CProbeRx region(&m_Image, Labelled({{1, 1}, {2, 2}}, 4.0, 3));
  region.Reset();
  CVyrRoiCoords out;
  region.GetLogicalCoords(&out);
  // Reset leaves the thickness at 0, not at the 1.0 that a region constructed without attributes
  // starts with.
  EXPECT_EQ(out, Labelled({}, 0.0, 0));
  EXPECT_EQ(region.Image(), &m_Image);
  EXPECT_EQ(region.Info().width, 30);
  EXPECT_EQ(region.changes, 0);
}

TEST_F(VyrRx, BaseBodiesAnswerWithoutPhysicalCoordinates) {
  // The points would span a real rectangle, (2, 3) to (5, 9), but the inherited body still answers
  // with zeros.
  CProbeRx region(&m_Image, TVyrLogPointList{{5, 9}, {2, 3}});
  TVyrPhsPointList list{{1.5, 2.5}};
  EXPECT_FALSE(region.GetPhysicalCoords(&list));
  EXPECT_FALSE(region.SetPhysicalCoords(list));
  EXPECT_EQ(list, (TVyrPhsPointList{{1.5, 2.5}}));
  RECT rect{1, 2, 3, 4};
  region.GetBoundingRect(&rect);
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
}

TEST_F(VyrRx, CopyKeepsTheSnapshotAndAssignmentRebinds) {
  CProbeRx source(&m_Image, Labelled({{1, 2}}, 2.0, 5));
  // The region took its snapshot at construction. Re-creating the image as 8 x 8 leaves the old
  // width of 30 in the source, which makes it visible whether a copy carries the snapshot or asks
  // the image again.
  ASSERT_EQ(m_Image.Create(8, 8, VYR_PIXEL_U8), CVyrImage::ERR_NONE); // the image changes afterwards
  const CProbeRx copy(source);
  EXPECT_EQ(copy.Image(), &m_Image);
  EXPECT_EQ(copy.Info().width, 30); // not asked again

  CVyrImage other;
  other.Create(3, 4, VYR_PIXEL_F32);
  CProbeRx target(&other, TVyrLogPointList{{9, 9}});
  // Assignment replaces the image pointer, the snapshot and the coordinates together, and does not
  // notify.
  target = source;
  EXPECT_EQ(target.Image(), &m_Image);
  EXPECT_EQ(target.Info().width, 30);
  EXPECT_EQ(target.changes, 0);
  CVyrRoiCoords out;
  target.GetLogicalCoords(&out);
  EXPECT_EQ(out, Labelled({{1, 2}}, 2.0, 5));
}

TEST_F(VyrRx, DestroyingARegionLeavesTheImageAndOtherRegions) {
  auto* first = new CProbeRx(&m_Image, TVyrLogPointList{{1, 1}});
  const CProbeRx second(&m_Image);
  m_Image.SetValue(1, 1, 42.0);
  // Deleting through the base pointer relies on a virtual destructor. The region refers to the
  // image without owning it, so the pixel and the second region's pointer must survive.
  delete static_cast<CVyrRx*>(first);
  EXPECT_EQ(m_Image.GetValue(1, 1), 42.0);
  EXPECT_EQ(second.Image(), &m_Image);
}

} // namespace
