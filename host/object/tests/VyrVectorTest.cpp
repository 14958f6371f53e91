/*
 * Exercises the point list through its public interface: growth, shrinking, copying, moving,
 * appending and index checks. Memory reuse is observed by comparing storage pointers, and object
 * lifetimes by a static counter in a local element type. Each test builds its own lists, so only
 * that counter outlives one.
 */
#include <vyr/VyrVector.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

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

TEST(VyrVector, SetSizeKeepsWrittenPoints) {
  TVyrPhsPointList list;
  list.SetSize(7);
  TVyrPhsPoint* p = list.GetStorage();
  for (unsigned int i = 0; i < 7; ++i) {
    p[i].x = i + 0.5;
    p[i].y = -1.0 * i;
  }
  list.SetSize(5);
  ASSERT_EQ(list.GetSize(), 5u);
  // 40 exceeds the capacity of 7, so the list reallocates and copies just the 5 points it still
  // holds.
  list.SetSize(40); // moves the points
  ASSERT_EQ(list.GetSize(), 40u);
  for (unsigned int i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i], TVyrPhsPoint(i + 0.5, -1.0 * i));
  }
}

TEST(VyrVector, ShrinkingEmptyingAndAssigningKeepTheMemory) {
  TVyrPhsPointList list;
  list.SetSize(10);
  const TVyrPhsPoint* storage = list.GetStorage();
  list.SetSize(2);
  list.SetSize(10);
  EXPECT_EQ(list.GetStorage(), storage);
  list.RemoveAll();
  list.SetSize(3);
  EXPECT_EQ(list.GetStorage(), storage);
  const TVyrPhsPointList shorter{{1.5, 2.5}, {3.5, 4.5}};
  list = shorter;
  EXPECT_EQ(list.GetStorage(), storage);
  EXPECT_EQ(list, shorter);
  TVyrPhsPointList longer;
  longer.SetSize(11);
  for (TVyrPhsPoint& p : longer) {
    p = TVyrPhsPoint(7.0, 8.0);
  }
  // 11 points exceed the capacity of 10, so this assignment allocates anew, and only the values
  // are compared.
  list = longer;
  EXPECT_EQ(list, longer);
}

// A point whose destructor counts: the list must destroy each point it made
// exactly once, and never one it did not make.
struct SCounted {
  static inline int s_nAlive = 0;
  SCounted() noexcept { ++s_nAlive; }
  SCounted(const SCounted& other) noexcept : value(other.value) { ++s_nAlive; }
  // Assigning over a live element creates none, so the count stays put.
  SCounted& operator=(const SCounted&) noexcept = default;
  ~SCounted() { --s_nAlive; }
  int value = 0;
};

TEST(VyrVector, PointsWithADestructorAreDestroyedOnceEach) {
  static_assert(kVyrDestroysNothing<TVyrPhsPoint> && kVyrDestroysNothing<TVyrLogPoint>);
  static_assert(!kVyrDestroysNothing<SCounted>);
  using TList = TVyrVector<SCounted, 1>;
  {
    TList list;
    list.SetSize(6);
    EXPECT_EQ(SCounted::s_nAlive, 6);
    list.SetSize(2);
    EXPECT_EQ(SCounted::s_nAlive, 2);
    list.SetSize(40);
    EXPECT_EQ(SCounted::s_nAlive, 40);
    TList copy(list);
    EXPECT_EQ(SCounted::s_nAlive, 80);
    copy.SetSize(3);
    // Three live elements are assigned over and 37 are copy-constructed behind them: 40 + 3 + 37 =
    // 80.
    copy = list;
    EXPECT_EQ(SCounted::s_nAlive, 80);
    list.SetSize(5);
    // Five elements are assigned and the other 35 destroyed, leaving 5 in each list.
    copy = list;
    EXPECT_EQ(SCounted::s_nAlive, 10);
    TList moved(std::move(copy));
    EXPECT_EQ(SCounted::s_nAlive, 10);
    list.RemoveAll();
    EXPECT_EQ(SCounted::s_nAlive, 5);
    for (int i = 0; i < 9; ++i) {
      // The moved list took over room for 40, so these appends construct in place without
      // reallocating: 5 + 9 = 14.
      moved.Add(moved[0]);
    }
    EXPECT_EQ(SCounted::s_nAlive, 14);
    list = std::move(moved);
    EXPECT_EQ(SCounted::s_nAlive, 14);
  }
  EXPECT_EQ(SCounted::s_nAlive, 0);
}

TEST(VyrVector, CopiesAreIndependent) {
  TVyrLogPointList source{{1, 2}, {3, 4}};
  TVyrLogPointList constructed(source);
  TVyrLogPointList assigned;
  assigned = source;
  source.RemoveAll();
  // Growing past 2 points frees the source's first array, so a copy that shared it would be left
  // dangling.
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
  list.Add(list[0]); // a point of the list itself, while the list grows
  int sum = 0;
  for (const TVyrLogPoint& p : list) {
    // Each point adds two digits, making the order visible: 56, 5678, 567856.
    sum = sum * 100 + p.x * 10 + p.y;
  }
  EXPECT_EQ(sum, 567856);
}

} // namespace
