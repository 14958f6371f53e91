/*
 * Checks when thickness and label travel with the points: assigning a bare list leaves them alone,
 * while copying from other coordinates brings them along.
 */
#include <vyr/VyrRoiCoords.h>

#include <gtest/gtest.h>

namespace {

TEST(VyrRoiCoords, DefaultAttributes) {
  const CVyrRoiCoords coords;
  EXPECT_EQ(coords.GetSize(), 0u);
  EXPECT_EQ(coords.GetThickness(), 1.0);
  EXPECT_EQ(coords.GetLabel(), 0);
}

TEST(VyrRoiCoords, AssigningABareListKeepsTheAttributes) {
  CVyrRoiCoords coords{{9, 9}};
  coords.SetThickness(2.5);
  coords.SetLabel(42);
  const TVyrLogPointList points{{1, 2}, {3, 4}};
  // The using declaration in the class makes the base assignment visible here.
  coords = points;
  EXPECT_EQ(static_cast<const TVyrLogPointList&>(coords), points);
  EXPECT_EQ(coords.GetThickness(), 2.5);
  EXPECT_EQ(coords.GetLabel(), 42);
}

TEST(VyrRoiCoords, AssigningCoordsCopiesTheAttributes) {
  CVyrRoiCoords source{{1, 2}};
  source.SetThickness(3.0);
  source.SetLabel(-7);
  CVyrRoiCoords target{{5, 5}, {6, 6}};
  target = source;
  EXPECT_EQ(target, source);
  const CVyrRoiCoords copy(source);
  EXPECT_EQ(copy, source);
  // Emptying the source must not reach the copy, which still holds one point.
  source.RemoveAll();
  EXPECT_EQ(copy.GetSize(), 1u);
}

} // namespace
