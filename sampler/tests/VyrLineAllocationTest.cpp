// Counts heap allocations with a replaced global operator new: computing a
// line's samples costs one allocation for the list, however long the line.
#include <vyr/VyrRxLine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
int g_nAllocations = 0;
} // namespace

void* operator new(std::size_t size) {
  ++g_nAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(VyrLineAllocation, OneAllocationForTheSamplesOfAnyLength) {
  CVyrImage image;
  ASSERT_EQ(image.Create(4000, 3000, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  struct Case {
    TVyrLogPoint a, b;
    unsigned int samples;
  };
  const Case cases[] = {
      {{0, 0}, {3999, 2999}, 5000}, // diagonal, L = hypot(4000, 3000) = 5000
      {{3999, 0}, {0, 2999}, 5000},
      {{0, 1500}, {3999, 1500}, 4000}, // horizontal
      {{7, 7}, {7, 7}, 1},
  };
  for (const Case& c : cases) {
    CVyrRxLine line(&image, TVyrLogPointList{c.a, c.b});
    TVyrPhsPointList out;
    out.Reserve(6000); // room enough: copying out allocates nothing
    const int before = g_nAllocations;
    ASSERT_TRUE(line.GetPhysicalCoords(&out));
    EXPECT_EQ(g_nAllocations - before, 1);
    EXPECT_EQ(out.GetSize(), c.samples);
    // Computing again after a move reuses the list's memory.
    line.SetLogicalCoords(TVyrLogPointList{c.b, c.a});
    const int again = g_nAllocations;
    ASSERT_TRUE(line.GetPhysicalCoords(&out));
    EXPECT_EQ(g_nAllocations - again, 0);
  }
}

} // namespace
