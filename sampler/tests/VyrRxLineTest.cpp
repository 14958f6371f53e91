/*
 * Checks the samples CVyrRxLine computes between two logical points, and what the region does with
 * them: profiles, injection and the bounding rectangle. A table of cases fixes counts and exact
 * coordinates, while a randomized test recomputes the count from the end points and checks spacing
 * and limits. Horizontal and vertical lines follow other rules than diagonal ones: they step by
 * whole pixels, include both ends and may touch x = width or y = height. The stepping routine
 * behind the diagonals is also called directly, so that both of its editions are covered whichever
 * one the library was built with.
 */
#include <vyr/VyrRxLine.h>

#include "VyrLineSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One expected sample. Coordinates are compared for exact equality, so the literals carry all the
// digits needed to identify a double.
struct SCheck {
  int index; // negative: counted from the end
  double x;
  double y;
};

// A line, the size of its image and the expected outcome. A size of 0 x 0 stands for an empty
// image; when ok is false, samples and checks are not looked at.
struct SLineCase {
  const char* name;
  TVyrLogPoint start;
  TVyrLogPoint end;
  int width;
  int height;
  bool ok;
  unsigned int samples;
  std::vector<SCheck> checks;
};

// The two editions round the diagonal steps differently in the last bits, so the expected values
// must follow the edition the library was built with.
const bool kEarlier = vyr::line::kBuiltEdition == vyr::line::EEdition::Earlier;

// For diagonals L = sqrt(dx * dx + dy * dy), where dx and dy are the coordinate differences plus
// one, and the count is L rounded up. From (0, 0) to (2, 3), L = sqrt(9 + 16) = 5, which gives 5
// samples in steps of 0.4 and 0.6. From (0, 0) to (3, 4), L is about 6.403: 7 samples, the last at
// x = 6 * 3 / 6.403 = 2.811. The step divides by the unrounded L.
std::vector<SLineCase> LineCases() {
  return {
      // Horizontal and vertical: one pixel apart, both ends included, and the
      // far border x = width / y = height accepted.
      {"horizontal", {0, 0}, {9, 0}, 100, 100, true, 10, {{0, 0, 0}, {1, 1, 0}, {-1, 9, 0}}},
      {"horizontal from x = width", {100, 10}, {90, 10}, 100, 100, true, 11, {{0, 100, 10}, {1, 99, 10}, {-1, 90, 10}}},
      {"vertical upwards", {5, 5}, {5, 0}, 100, 100, true, 6, {{0, 5, 5}, {1, 5, 4}, {4, 5, 1}, {-1, 5, 0}}},
      {"vertical to y = height", {5, 95}, {5, 100}, 100, 100, true, 6, {{0, 5, 95}, {-1, 5, 100}}},
      {"vertical past y = height", {5, 95}, {5, 101}, 100, 100, false, 0, {}},
      // A single point.
      {"single point", {3, 3}, {3, 3}, 100, 100, true, 1, {{0, 3, 3}}},
      {"single point, empty image", {0, 0}, {0, 0}, 0, 0, true, 1, {{0, 0, 0}}},
      // Diagonal: serial steps of (x1 - x0) / L, stopping short of the end.
      {"diagonal, L whole",
       {0, 0},
       {2, 3},
       100,
       100,
       true,
       5,
       kEarlier ? std::vector<SCheck>{{0, 0, 0},
                                      {1, 0.4, 0.6000000000000001},
                                      {2, 0.8, 1.2000000000000002},
                                      {3, 1.2000000000000002, 1.8000000000000003},
                                      {4, 1.6, 2.4000000000000004}}
                : std::vector<SCheck>{{0, 0, 0},
                                      {1, 0.4, 0.6},
                                      {2, 0.8, 1.2},
                                      {3, 1.2000000000000002, 1.7999999999999998},
                                      {4, 1.6, 2.4}}},
      {"diagonal, L rounded down",
       {0, 0},
       {3, 4},
       100,
       100,
       true,
       7,
       {{0, 0, 0}, {-1, 2.811127713994909, 3.748170285326546}}},
      {"diagonal touching the right border",
       {90, 10},
       {99, 20},
       100,
       100,
       true,
       15,
       {{0, 90, 10}, {-1, 98.47567720435356, 19.417419115948377}}},
      {"diagonal backwards",
       {99, 99},
       {0, 0},
       100,
       100,
       true,
       142,
       {{0, 99, 99}, {1, 98.29996428662531, 98.29996428662531}, {-1, 0.2949644141695249, 0.2949644141695249}}},
      // Outside the limits.
      {"diagonal to x = width", {90, 10}, {100, 20}, 100, 100, false, 0, {}},
      {"negative start", {-1, 0}, {5, 0}, 100, 100, false, 0, {}},
      {"diagonal in an empty image", {0, 0}, {1, 1}, 0, 0, false, 0, {}},
  };
}

// A size of zero or less skips Create and returns a default image, which serves as the empty one.
// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
CVyrImage MakeImage(int width, int height) {
  CVyrImage image;
  if (width > 0 && height > 0) {
    EXPECT_EQ(image.Create(width, height, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  }
  return image;
}

TEST(VyrRxLine, SamplesOfTheCaseTable) {
  for (const SLineCase& c : LineCases()) {
    SCOPED_TRACE(c.name);
    CVyrImage image = MakeImage(c.width, c.height);
    CVyrRxLine line(&image, TVyrLogPointList{c.start, c.end});
    // A marker that the computed samples must replace and that a refused line must leave in place.
    TVyrPhsPointList samples{{-7.0, -7.0}};
    ASSERT_EQ(line.GetPhysicalCoords(&samples), c.ok);
    if (!c.ok) {
      EXPECT_EQ(samples, (TVyrPhsPointList{{-7.0, -7.0}})); // untouched
      continue;
    }
    // Exactly the samples: no entry beyond the last one.
    ASSERT_EQ(samples.GetSize(), c.samples);
    for (const SCheck& check : c.checks) {
      const auto index =
          static_cast<unsigned int>(check.index < 0 ? static_cast<int>(c.samples) + check.index : check.index);
      EXPECT_EQ(samples[index].x, check.x) << "sample " << index;
      EXPECT_EQ(samples[index].y, check.y) << "sample " << index;
    }
  }
}

// The case table can only see the edition that was built in; here both run on the same line, with
// the length 5.0 passed in.
TEST(VyrRxLine, BothEditionsOfTheDiagonalStep) {
  const TVyrPhsPoint p0(0, 0);
  const TVyrPhsPoint p1(2, 3);
  // Two more elements than the 5 samples the call reports.
  TVyrPhsPoint out[7];
  ASSERT_EQ(vyr::line::WriteSamples(p0, p1, 5.0, out, vyr::line::EEdition::Later), 5u);
  // The editions part in the last digits: sample 3 has y = 1.7999999999999998 here and
  // 1.8000000000000003 in the earlier one.
  EXPECT_EQ(out[3].y, 1.7999999999999998);
  EXPECT_EQ(out[4].y, 2.4);
  ASSERT_EQ(vyr::line::WriteSamples(p0, p1, 5.0, out, vyr::line::EEdition::Earlier), 5u);
  const double earlier[] = {0.0, 0.6000000000000001, 1.2000000000000002, 1.8000000000000003, 2.4000000000000004};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(out[i].y, earlier[i]) << i;
  }
}

TEST(VyrRxLine, FailedLineFailsUntilItMoves) {
  CVyrImage image = MakeImage(100, 100);
  CVyrRxLine line(&image, TVyrLogPointList{{90, 10}, {100, 20}});
  TVyrPhsPointList samples;
  CVyrImage dst;
  // Repeating the calls shows that a failed computation is not remembered as a valid empty list:
  // the second and third attempts must fail like the first.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(line.GetPhysicalCoords(&samples));
    EXPECT_FALSE(line.ExtractImg(&dst, true));
  }
  EXPECT_TRUE(dst.IsEmpty());
  // Moving the end point from x = 100 to x = 99 brings the diagonal inside the 100 x 100 image; L
  // = sqrt(100 + 121) is about 14.87, hence 15 samples.
  line.SetLogicalCoords(TVyrLogPointList{{90, 10}, {99, 20}});
  EXPECT_TRUE(line.GetPhysicalCoords(&samples));
  EXPECT_EQ(samples.GetSize(), 15u);
}

TEST(VyrRxLine, FewerThanTwoPoints) {
  CVyrImage image = MakeImage(10, 10);
  CVyrRxLine none(&image);
  CVyrRxLine one(&image, TVyrLogPointList{{4, 6}});
  TVyrPhsPointList samples;
  EXPECT_FALSE(none.GetPhysicalCoords(&samples));
  EXPECT_FALSE(one.GetPhysicalCoords(&samples));
  // Nonzero content proves that the rectangle is written even when the region has no points.
  RECT rect{9, 9, 9, 9};
  none.GetBoundingRect(&rect);
  // The OR of the four sides is zero only if each of them is zero.
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
  // A single point cannot be sampled, yet it still has a rectangle: the point itself.
  one.GetBoundingRect(&rect);
  EXPECT_EQ(rect.left, 4);
  EXPECT_EQ(rect.top, 6);
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 6);
}

// The rectangle depends on the logical points alone. It is ordered whatever the direction of the
// line, extends to negative coordinates and the 32-bit limits, and ignores points after the
// second.
TEST(VyrRxLine, BoundingRectangleOfTheEndPoints) {
  struct Case {
    TVyrLogPointList points;
    RECT expected;
  };
  const Case cases[] = {
      {{{5, 9}, {2, 3}}, {2, 3, 5, 9}},
      {{{2, 3}, {5, 9}}, {2, 3, 5, 9}},
      {{{-4, 7}, {3, -2}}, {-4, -2, 3, 7}},
      {{{7, 7}, {7, 7}}, {7, 7, 7, 7}},
      {{{1, 8}, {6, 2}, {100, 100}, {-50, -50}}, {1, 2, 6, 8}},
      {{{90, 10}, {100, 20}}, {90, 10, 100, 20}}, // cannot be sampled
      {{{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
  };
  CVyrImage image = MakeImage(100, 100);
  for (const Case& c : cases) {
    CVyrRxLine line(&image, c.points);
    RECT rect{1, 1, 1, 1};
    line.GetBoundingRect(&rect);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
    // The rectangle computes no samples: a later installed list is kept.
    TVyrPhsPointList installed{{0.25, 0.25}};
    // The point (0.25, 0.25) is not on any line of the table, so getting it back shows that asking
    // for the rectangle neither computed samples nor replaced the installed ones. This also holds
    // for the line that cannot be sampled itself.
    line.SetPhysicalCoords(installed);
    line.GetBoundingRect(&rect);
    TVyrPhsPointList out;
    ASSERT_TRUE(line.GetPhysicalCoords(&out));
    EXPECT_EQ(out, installed);
  }
}

// value = 1000 * y + x in a float image
CVyrImage Ramp(int width, int height) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, VYR_PIXEL_F32), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.SetValue(x, y, 1000.0 * y + x);
    }
  }
  return image;
}

TEST(VyrRxLine, ProfileHasOneValuePerSampleOnTheLine) {
  CVyrImage image = Ramp(100, 100);
  CVyrRxLine line(&image, TVyrLogPointList{{0, 0}, {2, 3}});
  CVyrImage profile;
  // Setting the type of the empty destination beforehand asks for doubles, so the interpolated
  // values can be compared without a rounding to float.
  profile.SetEmpty(VYR_PIXEL_F64);
  ASSERT_TRUE(line.ExtractImg(&profile, true));
  ASSERT_EQ(profile.GetWidth(), 5);
  TVyrPhsPointList samples;
  line.GetPhysicalCoords(&samples);
  for (int i = 0; i < 5; ++i) {
    const auto& s = samples[static_cast<unsigned int>(i)];
    // Bilinear reading of the ramp, with the x step exactly one column.
    const double expected = (std::floor(s.y) * 1000.0 + s.x) + (s.y - std::floor(s.y)) * 1000.0;
    EXPECT_EQ(profile.GetValue(i, 0), expected) << i;
  }
}

TEST(VyrRxLine, InjectionChangesOnlyPixelsOnTheLine) {
  CVyrImage image;
  ASSERT_EQ(image.Create(20, 20, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  CVyrRxLine line(&image, TVyrLogPointList{{2, 3}, {12, 9}});
  TVyrPhsPointList samples;
  ASSERT_TRUE(line.GetPhysicalCoords(&samples));
  // One value more than there are samples: only the samples' pixels change.
  CVyrImage values;
  // From (2, 3) to (12, 9), L = sqrt(121 + 49) is about 13.04, so there are 14 samples and 15
  // values.
  ASSERT_EQ(values.Create(static_cast<int>(samples.GetSize()) + 1, 1, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  for (int i = 0; i <= static_cast<int>(samples.GetSize()); ++i) {
    values.SetValue(i, 0, 200.0);
  }
  ASSERT_TRUE(line.InjectImg(&values));
  // A mask indexed [y][x] of the pixels nearest to the samples. Several samples may round to one
  // pixel, so pixels are marked rather than counted.
  std::vector<std::vector<bool>> onLine(20, std::vector<bool>(20, false));
  for (const TVyrPhsPoint& s : samples) {
    onLine[static_cast<std::size_t>(std::floor(s.y + 0.5))][static_cast<std::size_t>(std::floor(s.x + 0.5))] = true;
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(image.GetValue(x, y), onLine[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] ? 200.0 : 0.0)
          << x << "," << y;
    }
  }
}

TEST(VyrRxLine, BorderSamplesReadZeroAndWriteNothingOutside) {
  // A 10 x 10 image inside a larger buffer: the guard bytes around it must
  // survive injections along x = width and y = height.
  std::vector<std::uint8_t> memory(16 * 12, 77);
  CVyrImage image;
  // The image starts one 16-byte row into the buffer and uses 10 bytes of each row. This leaves a
  // guard row above and below and 6 guard bytes to the right: pixel (x, y) is byte 16 * (y + 1) +
  // x, so a stray write to (10, 3) would land on byte 74.
  ASSERT_EQ(image.Attach(memory.data() + 16, 10, 10, 16, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      image.SetValue(x, y, 1.0);
    }
  }
  // Taken after the pixels are filled, so that later differences come from the injections.
  const std::vector<std::uint8_t> before = memory;
  CVyrRxLine right(&image, TVyrLogPointList{{10, 3}, {5, 3}});
  CVyrRxLine bottom(&image, TVyrLogPointList{{3, 10}, {3, 8}});
  CVyrImage profile;
  ASSERT_TRUE(right.ExtractImg(&profile, false));
  EXPECT_EQ(profile.GetWidth(), 6);
  // A read past the row would have returned the guard value 77 instead.
  EXPECT_EQ(profile.GetValue(0, 0), 0.0); // x = width reads 0
  EXPECT_EQ(profile.GetValue(1, 0), 1.0);
  CVyrImage values;
  // Six values match the samples x = 10 to 5 of the first line; the second line has three samples,
  // y = 10 to 8, and leaves the rest unused.
  values.Create(6, 1, VYR_PIXEL_U8);
  for (int i = 0; i < 6; ++i) {
    values.SetValue(i, 0, 9.0);
  }
  ASSERT_TRUE(right.InjectImg(&values));
  ASSERT_TRUE(bottom.InjectImg(&values));
  for (std::size_t i = 0; i < memory.size(); ++i) {
    const std::size_t row = i / 16;
    const std::size_t col = i % 16;
    const bool inside = row >= 1 && row <= 10 && col < 10;
    if (!inside) {
      EXPECT_EQ(memory[i], before[i]) << "guard byte " << i;
    }
  }
  // The sample next to the border one is still written on both lines, so skipping a sample outside
  // does not end the injection.
  EXPECT_EQ(image.GetValue(9, 3), 9.0);
  EXPECT_EQ(image.GetValue(3, 9), 9.0);
}

// The seed is fixed, but the standard leaves the algorithm of uniform_int_distribution to the
// library, so the lines may differ between platforms. The checks are therefore properties that
// hold for whatever lines are drawn.
TEST(VyrRxLine, PropertiesOfRandomLines) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 2000; ++trial) {
    const int width = std::uniform_int_distribution<int>(1, 300)(random);
    const int height = std::uniform_int_distribution<int>(1, 300)(random);
    // Coordinates stop at limit - 1, so both ends lie inside the image and sampling must succeed
    // for each line.
    auto coord = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
    TVyrLogPoint a(coord(width), coord(height));
    TVyrLogPoint b(coord(width), coord(height));
    // A quarter of the trials is forced horizontal and a quarter vertical, since free end points
    // would rarely line up.
    switch (trial % 4) {
    case 0: b.y = a.y; break; // horizontal
    case 1: b.x = a.x; break; // vertical
    default: break;
    }
    SCOPED_TRACE(testing::Message() << "(" << a.x << "," << a.y << ") to (" << b.x << "," << b.y << ") in " << width
                                    << "x" << height);
    CVyrImage image = MakeImage(width, height);
    CVyrRxLine line(&image, TVyrLogPointList{a, b});
    TVyrPhsPointList s;
    ASSERT_TRUE(line.GetPhysicalCoords(&s));
    const unsigned int m = s.GetSize();
    ASSERT_GE(m, 1u);
    EXPECT_EQ(s[0], TVyrPhsPoint(a.x, a.y));
    const bool axis = a.x == b.x || a.y == b.y;
    // Extents count both end pixels, but an unchanged coordinate contributes 0 rather than 1.
    const double dx = a.x != b.x ? std::abs(b.x - a.x) + 1.0 : 0.0;
    const double dy = a.y != b.y ? std::abs(b.y - a.y) + 1.0 : 0.0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Axis lines have one sample per pixel: x from 3 to 7 gives 5, and a single point gives 1.
    EXPECT_EQ(m, axis ? static_cast<unsigned int>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1)
                      : static_cast<unsigned int>(std::ceil(length)));
    for (unsigned int i = 0; i < m; ++i) {
      EXPECT_TRUE(s[i].x >= 0.0 && s[i].x <= width - (axis ? 0.0 : 1.0) && s[i].y >= 0.0 &&
                  s[i].y <= height - (axis ? 0.0 : 1.0));
      if (i > 0) {
        const double step = std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
        if (axis) {
          EXPECT_EQ(step, 1.0);
        } else {
          // The extra pixel in each extent makes L longer than the true distance, so diagonal
          // steps stay below one pixel: from (0, 0) to (2, 3) a step is 3.606 / 5 = 0.721.
          EXPECT_LT(step, 1.0);
        }
      }
    }
    // Only axis lines reach their end point exactly, so only they must give the same samples in
    // reverse when the ends are swapped.
    if (axis) {
      EXPECT_EQ(s[m - 1], TVyrPhsPoint(b.x, b.y));
      CVyrRxLine reversed(&image, TVyrLogPointList{b, a});
      TVyrPhsPointList r;
      ASSERT_TRUE(reversed.GetPhysicalCoords(&r));
      ASSERT_EQ(r.GetSize(), m);
      EXPECT_TRUE(std::equal(s.begin(), s.end(), std::make_reverse_iterator(r.end())));
    }
  }
}

// The samples the library writes carry the same virtual table as points made
// here: one table for the library and its callers, so that the compiler's
// guess of a point's type holds on both sides.
TEST(VyrRxLine, SamplesShareTheCallersVirtualTable) {
#ifdef _WIN32
  GTEST_SKIP() << "a DLL keeps its own copy of a template's virtual table";
#else
  CVyrImage image;
  ASSERT_EQ(image.Create(20, 10, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  CVyrRxLine line(&image, TVyrLogPointList{{0, 0}, {19, 9}});
  TVyrPhsPointList out;
  ASSERT_TRUE(line.GetPhysicalCoords(&out));
  const TVyrPhsPoint here(1.0, 2.0);
  const void* theirs = nullptr;
  const void* ours = nullptr;
  // Reads the first pointer-sized bytes of each object, where the common C++ ABIs place the
  // virtual table pointer of such a class. Copying the bytes avoids reading the object through an
  // unrelated pointer type.
  std::memcpy(&theirs, static_cast<const void*>(out.GetStorage()), sizeof theirs);
  std::memcpy(&ours, static_cast<const void*>(&here), sizeof ours);
  EXPECT_EQ(theirs, ours);
#endif
}

} // namespace
