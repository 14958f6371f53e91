#include <vyr/VyrVector.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(VyrVector, NewAndClearedListsHaveNoStorage) {
  TVyrPhsPointList list;
  EXPECT_EQ(list.GetSize(), 0u);
  EXPECT_EQ(list.GetStorage(), nullptr);
  list.SetSize(4);
  EXPECT_NE(list.GetStorage(), nullptr);
  list.RemoveAll();
  EXPECT_EQ(list.GetSize(), 0u);
  EXPECT_EQ(list.GetStorage(), nullptr);
}

TEST(VyrVector, SetSizeKeepsWrittenPointsAndZeroesNewOnes) {
  TVyrPhsPointList list;
  list.SetSize(7);
  TVyrPhsPoint* p = list.GetStorage();
  for (unsigned int i = 0; i < 7; ++i) {
    EXPECT_EQ(p[i], TVyrPhsPoint(0.0, 0.0));
    p[i].x = i + 0.5;
    p[i].y = -1.0 * i;
  }
  list.SetSize(5);
  ASSERT_EQ(list.GetSize(), 5u);
  for (unsigned int i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i], TVyrPhsPoint(i + 0.5, -1.0 * i));
  }
  list.SetSize(6);
  EXPECT_EQ(list[5], TVyrPhsPoint(0.0, 0.0));
}

TEST(VyrVector, CopiesAreIndependent) {
  TVyrLogPointList source{{1, 2}, {3, 4}};
  TVyrLogPointList constructed(source);
  TVyrLogPointList assigned;
  assigned = source;
  source.RemoveAll();
  source.SetSize(9);
  const TVyrLogPointList expected{{1, 2}, {3, 4}};
  EXPECT_EQ(constructed, expected);
  EXPECT_EQ(assigned, expected);
}

TEST(VyrVector, IndexOutsideThePointsThrows) {
  TVyrLogPointList list{{1, 2}};
  EXPECT_EQ(list[0].y, 2);
  EXPECT_THROW(list[1], std::out_of_range);
  const TVyrLogPointList empty;
  EXPECT_THROW(empty[0], std::out_of_range);
}

TEST(VyrVector, AppendAndIterateInOrder) {
  TVyrLogPointList list;
  list.Add({5, 6});
  list.Add({7, 8});
  int sum = 0;
  for (const TVyrLogPoint& p : list) {
    sum = sum * 100 + p.x * 10 + p.y;
  }
  EXPECT_EQ(sum, 5678);
}

} // namespace
