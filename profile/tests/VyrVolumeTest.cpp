/*
 * Checks the reading of voxel volumes and the line profiles taken through them, on fields whose
 * right values are known beforehand. Pages builds images from a function, View attaches them to a
 * volume and Read fetches one value, which the volume tests compare with a formula, a table or the
 * single image. The profiler tests use the same volumes and add Options for the request. The pages
 * belong to the test and must stay alive while the volume, or a profiler holding its address, is
 * in use. Random fields come from generators with fixed seeds, so a failure repeats.
 */
#include <vyr/VyrVolume.h>
#include <vyr/VyrVolumeProfiler.h>
#include <vyr/VyrVolumeSpline.h>

#include <vyr/VyrImage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The sweeps over border modes loop over this array, so a mode missing here is left out of them
// without any failure.
constexpr EVyrBorderMode kModes[] = {VYR_BORDER_CONSTANT, VYR_BORDER_NEAREST, VYR_BORDER_REFLECT, VYR_BORDER_MIRROR,
                                     VYR_BORDER_WRAP};

// depth pages of width x height, voxel (z, y, x) = f(z, y, x), stored as `type`.
template <class F> std::vector<CVyrImage> Pages(int depth, int height, int width, EVyrPixelType type, F f) {
  std::vector<CVyrImage> pages(static_cast<std::size_t>(depth));
  for (int z = 0; z < depth; ++z) {
    CVyrImage& page = pages[static_cast<std::size_t>(z)];
    // EXPECT, not ASSERT: the function returns a value, and googletest's fatal assertions compile
    // only in functions returning void.
    EXPECT_EQ(page.Create(width, height, type), CVyrImage::ERR_NONE);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // f runs once per voxel with z slowest and x fastest, so a lambda drawing from a seeded
        // generator fills the same voxels on each run. The image takes x first, f takes z first.
        page.SetValue(x, y, f(z, y, x));
      }
    }
  }
  return pages;
}

CVyrVolume View(const std::vector<CVyrImage>& pages) {
  // The pointer list is local and gone on return, while the volume is read afterwards, so
  // AttachPages must not need the list beyond the call.
  std::vector<const CVyrImage*> list;
  for (const CVyrImage& p : pages) {
    list.push_back(&p);
  }
  CVyrVolume volume;
  EXPECT_EQ(volume.AttachPages(list.data(), list.size()), CVyrVolume::ERR_NONE);
  return volume;
}

double Read(const CVyrVolume& v, SVyrVolumePoint p, int order, EVyrBorderMode mode, double cval = 0.0) {
  // A value no test expects, so a call that reports success without writing its result still fails
  // the comparison.
  double value = -12345.0;
  EXPECT_EQ(v.GetValueSet(&p, 1, {order, mode, cval}, &value, nullptr), CVyrVolume::ERR_NONE);
  return value;
}

TEST(VyrVolume, RefusesPagesAndMemoryItCannotView) {
  // `one` is 4 wide and 3 high, `other` 3 wide and 4 high: both hold 12 pixels, so a check of the
  // pixel count alone would not tell them apart.
  const auto one = Pages(1, 3, 4, VYR_PIXEL_U8, [](int, int, int) { return 1.0; });
  const auto other = Pages(1, 4, 3, VYR_PIXEL_U8, [](int, int, int) { return 1.0; });
  const auto f32 = Pages(1, 3, 4, VYR_PIXEL_F32, [](int, int, int) { return 1.0; });
  CVyrImage rgb;
  // The same size and pixel type as `one`, so that the channel count is the sole reason for
  // refusal.
  ASSERT_EQ(rgb.Create(4, 3, VYR_PIXEL_U8, 3), CVyrImage::ERR_NONE);
  CVyrImage empty;
  struct SCase {
    std::vector<const CVyrImage*> pages;
    CVyrVolume::ERR_TYPE err;
  } cases[] = {
      {{}, CVyrVolume::ERR_NULL_POINTER},
      {{&one[0], nullptr}, CVyrVolume::ERR_NULL_POINTER},
      {{&one[0], &other[0]}, CVyrVolume::ERR_BAD_DIMENSION},
      {{&one[0], &empty}, CVyrVolume::ERR_BAD_DIMENSION},
      {{&one[0], &f32[0]}, CVyrVolume::ERR_BAD_PIXEL_TYPE},
      {{&rgb}, CVyrVolume::ERR_BAD_CHANNELS},
  };
  for (const SCase& c : cases) {
    CVyrVolume volume;
    EXPECT_EQ(volume.AttachPages(c.pages.data(), c.pages.size()), c.err);
    EXPECT_TRUE(volume.IsEmpty()); // unchanged on failure
  }
  // Eight two-byte voxels, enough for a 2 x 2 x 2 view with strides of 8, 4 and 2 bytes for z, y
  // and x. Each refused call below departs from a valid one in a single argument group.
  std::uint16_t block[8] = {};
  CVyrVolume volume;
  EXPECT_EQ(volume.Attach(nullptr, 1, 1, 1, 2, 2, 2, VYR_PIXEL_U16), CVyrVolume::ERR_NULL_POINTER);
  EXPECT_EQ(volume.Attach(block, 0, 2, 2, 8, 4, 2, VYR_PIXEL_U16), CVyrVolume::ERR_BAD_DIMENSION);
  // An x stride of 3 bytes is no multiple of the two-byte voxel; the next call has a negative z
  // stride.
  EXPECT_EQ(volume.Attach(block, 2, 2, 2, 8, 4, 3, VYR_PIXEL_U16), CVyrVolume::ERR_BAD_STRIDE);
  EXPECT_EQ(volume.Attach(block, 2, 2, 2, -8, 4, 2, VYR_PIXEL_U16), CVyrVolume::ERR_BAD_STRIDE);
  EXPECT_EQ(volume.Attach(block, 2, 2, 2, 8, 4, 2, VYR_PIXEL_NONE), CVyrVolume::ERR_BAD_PIXEL_TYPE);
  EXPECT_TRUE(volume.IsEmpty());
  // An empty view reads the fill value, outside.
  SVyrVolumePoint p{0, 0, 0};
  // Both outputs start at values the call must change: 0.0 has to become the fill value 7.5, and
  // the inside flag has to drop from 1 to 0.
  double value = 0.0;
  std::uint8_t inside = 1;
  EXPECT_EQ(volume.GetValueSet(&p, 1, {3, VYR_BORDER_CONSTANT, 7.5}, &value, &inside), CVyrVolume::ERR_NONE);
  EXPECT_EQ(value, 7.5);
  EXPECT_EQ(inside, 0);
  // Options are checked even when there are no voxels to read: the same empty view accepted order
  // 3 above but refuses order 2 and a mode outside the enum.
  EXPECT_EQ(volume.GetValueSet(&p, 1, {2, VYR_BORDER_CONSTANT, 0.0}, &value, nullptr), CVyrVolume::ERR_BAD_ORDER);
  EXPECT_EQ(volume.GetValueSet(&p, 1, {1, static_cast<EVyrBorderMode>(9), 0.0}, &value, nullptr),
            CVyrVolume::ERR_BAD_MODE);
}

// A strided block (a transposed array) and the pages of the same voxels
// read the same values at every order and mode.
TEST(VyrVolume, BlockWithStridesReadsAsItsPages) {
  const int depth = 3, height = 4, width = 5;
  // Small whole numbers that a float holds exactly. One step along z, y or x shifts the value by
  // 14, 11 or 5 modulo 23, so mixed-up axes show. For example, f(2, 3, 4) is 127 % 23 = 12.
  auto f = [](int z, int y, int x) { return static_cast<double>((z * 37 + y * 11 + x * 5) % 23); };
  const auto pages = Pages(depth, height, width, VYR_PIXEL_F32, f);
  // Memory laid out [x][z][y]: the view's strides say where each voxel is.
  std::vector<float> block(static_cast<std::size_t>(depth * height * width));
  for (int z = 0; z < depth; ++z)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        block[static_cast<std::size_t>((x * depth + z) * height + y)] = static_cast<float>(f(z, y, x));
  CVyrVolume strided;
  // Strides are bytes in the order z, y, x, here 16, 4 and 48. Voxel (1, 2, 3) lies at byte 16 + 8
  // + 144 = 168, which is float 42, the same as (3 * 3 + 1) * 4 + 2 in the loop above.
  ASSERT_EQ(strided.Attach(block.data(), depth, height, width, height * 4, 4, depth * height * 4, VYR_PIXEL_F32),
            CVyrVolume::ERR_NONE);
  const CVyrVolume paged = View(pages);
  EXPECT_EQ(strided.GetValue(2, 3, 4), f(2, 3, 4));
  // Plane 3 is one past the last, and an index outside the view reads as 0.
  EXPECT_EQ(strided.GetValue(3, 0, 0), 0.0);
  // One point between voxels, two that leave the volume on several axes at once, at low and high
  // ends, and one exactly on a voxel.
  const SVyrVolumePoint points[] = {{1.25, 2.5, 3.75}, {-0.7, 1.0, 6.2}, {2.9, 3.6, -1.4}, {0.0, 0.0, 0.0}};
  for (const int order : {0, 1, 3}) {
    for (const EVyrBorderMode mode : kModes) {
      for (const SVyrVolumePoint& p : points) {
        // Compared for equality, not nearness: both views must go through the same arithmetic on
        // the same voxels.
        EXPECT_EQ(Read(strided, p, order, mode, 2.0), Read(paged, p, order, mode, 2.0))
            << "order " << order << " mode " << mode << " at " << p.z << ", " << p.y << ", " << p.x;
      }
    }
  }
}

// At a whole plane index, orders 0 and 1 give what the page itself gives,
// to the bit, inside, across and beyond its border in every mode: the
// volume folds each axis by the image's rules.
TEST(VyrVolume, WholePlaneReadsAsItsImage) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pixel(0.0, 255.0);
  // The range reaches more than a full height or width past both ends of the 5 x 6 pages, so
  // folding a coordinate back once is not always enough.
  std::uniform_real_distribution<double> coord(-9.0, 15.0);
  for (const EVyrPixelType type : {VYR_PIXEL_U8, VYR_PIXEL_F64}) {
    const auto pages = Pages(4, 5, 6, type, [&](int, int, int) { return pixel(rng); });
    const CVyrVolume volume = View(pages);
    for (int t = 0; t < 200; ++t) {
      const int z = t % 4;
      // The first 20 points have a whole y and the first 40 have x on a multiple of one half,
      // where nearest-pixel rounding has its ties. Unrounded random coordinates would hardly ever
      // hit these.
      const double y = t < 20 ? std::round(coord(rng)) : coord(rng);
      const double x = t < 40 ? std::round(coord(rng) * 2.0) / 2.0 : coord(rng);
      for (const int order : {0, 1}) {
        for (const EVyrBorderMode mode : kModes) {
          const SVyrReadOptions options{order, mode, 3.5};
          // The image point is (x, y) and the volume point (z, y, x); swapping them would still
          // compile, since all are doubles.
          TVyrPhsPointList point{{x, y}};
          double expected = 0.0;
          ASSERT_EQ(pages[static_cast<std::size_t>(z)].GetValueSet(point, options, &expected, 1, nullptr, 0),
                    CVyrImage::ERR_NONE);
          EXPECT_EQ(Read(volume, {static_cast<double>(z), y, x}, order, mode, 3.5), expected)
              << "type " << type << " order " << order << " mode " << mode << " at " << z << ", " << y << ", " << x;
        }
      }
    }
  }
}

// What lies beyond the border of a row a b c d, read by nearest voxel along
// each axis in turn (the documented extensions of VyrReadOptions.h).
TEST(VyrVolume, ModesExtendEveryAxis) {
  // The fill value used below is 9, which is not in the row, so a constant-mode read cannot be
  // taken for a voxel.
  const double row[4] = {1.0, 2.0, 3.0, 4.0};
  struct SCase {
    EVyrBorderMode mode;
    double beyond[6]; // at -3, -2, -1 and 4, 5, 6
  } cases[] = {
      {VYR_BORDER_CONSTANT, {9, 9, 9, 9, 9, 9}}, {VYR_BORDER_NEAREST, {1, 1, 1, 4, 4, 4}},
      {VYR_BORDER_REFLECT, {3, 2, 1, 4, 3, 2}},  {VYR_BORDER_MIRROR, {4, 3, 2, 3, 2, 1}},
      {VYR_BORDER_WRAP, {2, 3, 4, 1, 2, 3}},
  };
  const double at[6] = {-3, -2, -1, 4, 5, 6};
  for (int axis = 0; axis < 3; ++axis) {
    // The axis under test has length 4 and the others 1, so z + y + x is simply the index along
    // it. With axis 1, voxel (0, 2, 0) holds row[2] = 3.
    const int depth = axis == 0 ? 4 : 1, height = axis == 1 ? 4 : 1, width = axis == 2 ? 4 : 1;
    const auto pages = Pages(depth, height, width, VYR_PIXEL_U8, [&](int z, int y, int x) { return row[z + y + x]; });
    const CVyrVolume volume = View(pages);
    for (const SCase& c : cases) {
      for (int k = 0; k < 6; ++k) {
        SVyrVolumePoint p{0, 0, 0};
        (axis == 0 ? p.z : axis == 1 ? p.y : p.x) = at[k];
        // Reflect repeats the edge voxel and mirror does not: index -1 reads voxel 0 (value 1)
        // under reflect but voxel 1 (value 2) under mirror. Wrap takes voxel 3 there (value 4).
        EXPECT_EQ(Read(volume, p, 0, c.mode, 9.0), c.beyond[k])
            << "axis " << axis << " mode " << c.mode << " at " << at[k];
      }
    }
  }
}

// Trilinear reading of 10000 z + 100 y + x is exact (the fractions are
// binary), so every value tells which voxels were read and how.
TEST(VyrVolume, TrilinearIsExactOnCoordinates) {
  const auto pages = Pages(5, 6, 7, VYR_PIXEL_F64, [](int z, int y, int x) { return 10000.0 * z + 100.0 * y + x; });
  const CVyrVolume volume = View(pages);
  // All four points lie within the outermost voxels, so the border mode must not matter. The point
  // (4, 5, 6) is the very last voxel, where the neighbour beyond it has weight zero and the fill
  // value must not leak in.
  const SVyrVolumePoint points[] = {{0.5, 0.25, 0.125}, {3.75, 4.5, 5.875}, {4.0, 5.0, 6.0}, {0.0, 2.5, 5.5}};
  for (const SVyrVolumePoint& p : points) {
    const double expected = 10000.0 * p.z + 100.0 * p.y + p.x;
    for (const EVyrBorderMode mode : kModes) {
      EXPECT_EQ(Read(volume, p, 1, mode), expected) << p.z << ", " << p.y << ", " << p.x << " mode " << mode;
    }
  }
  // Beyond the last plane the constant mode blends in the fill value; the
  // nearest mode holds the last plane.
  EXPECT_EQ(Read(volume, {4.5, 1.0, 1.0}, 1, VYR_BORDER_CONSTANT, 0.0), (40101.0 + 0.0) / 2.0);
  // Voxel (4, 1, 1) holds 40000 + 100 + 1 = 40101. Half a plane beyond it, this mode keeps that
  // value where the constant mode halves it.
  EXPECT_EQ(Read(volume, {4.5, 1.0, 1.0}, 1, VYR_BORDER_NEAREST), 40101.0);
  // Non-finite coordinates read the fill value and lie outside.
  SVyrVolumePoint nan{std::nan(""), 1.0, 1.0};
  double value = 0.0;
  std::uint8_t inside = 1;
  // Reflect normally never needs the fill value, but NaN has no place to fold back to, so 6.0 is
  // expected here as well.
  ASSERT_EQ(volume.GetValueSet(&nan, 1, {1, VYR_BORDER_REFLECT, 6.0}, &value, &inside), CVyrVolume::ERR_NONE);
  EXPECT_EQ(value, 6.0);
  EXPECT_EQ(inside, 0);
}

// The cubic spline passes through every voxel in every mode, and its
// coefficients are checked against the view and the limit.
TEST(VyrVolume, CubicInterpolatesAndChecksItsCoefficients) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pixel(0.0, 1000.0);
  const auto pages = Pages(4, 5, 6, VYR_PIXEL_F64, [&](int, int, int) { return pixel(rng); });
  const CVyrVolume volume = View(pages);
  for (const EVyrBorderMode mode : kModes) {
    CVyrVolumeSpline spline;
    ASSERT_EQ(volume.GetSplineCoefficients({3, mode, 0.0}, &spline), CVyrVolume::ERR_NONE);
    // The size announced beforehand must equal what is really held, since callers can use it to
    // choose a limit.
    EXPECT_EQ(spline.GetByteSize(), volume.GetSplineByteSize(mode));
    for (int z = 0; z < 4; ++z)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
          SVyrVolumePoint p{static_cast<double>(z), static_cast<double>(y), static_cast<double>(x)};
          double value = 0.0;
          // Passing the coefficients lets all 120 reads share one set. They must come from this
          // volume with the same mode and fill value, or the call is refused.
          ASSERT_EQ(volume.GetValueSet(&p, 1, {3, mode, 0.0}, &value, nullptr, &spline), CVyrVolume::ERR_NONE);
          EXPECT_NEAR(value, volume.GetValue(z, y, x), 1e-9) << "mode " << mode;
        }
  }
  // In constant mode each axis of the 4 x 5 x 6 volume grows by 24 coefficients, giving 28 x 29 x
  // 30 doubles of 8 bytes. Reflect needs no such margin and keeps the volume's own size.
  EXPECT_EQ(volume.GetSplineByteSize(VYR_BORDER_CONSTANT), 28ull * 29 * 30 * 8);
  EXPECT_EQ(volume.GetSplineByteSize(VYR_BORDER_REFLECT), 4ull * 5 * 6 * 8);
  CVyrVolumeSpline spline;
  // The coefficients need 960 bytes and the limit is 959, so this tests the exact edge. The spline
  // must stay empty after the refusal.
  EXPECT_EQ(volume.GetSplineCoefficients({3, VYR_BORDER_REFLECT, 0.0}, &spline, 4 * 5 * 6 * 8 - 1),
            CVyrVolume::ERR_TOO_LARGE);
  EXPECT_TRUE(spline.IsEmpty());
  SVyrVolumePoint p{1, 1, 1};
  double value = 0.0;
  // With no coefficients passed in, a cubic read has to compute its own, and the limit of 100
  // bytes applies to those too.
  EXPECT_EQ(volume.GetValueSet(&p, 1, {3, VYR_BORDER_REFLECT, 0.0}, &value, nullptr, nullptr, 100),
            CVyrVolume::ERR_TOO_LARGE);
  // Coefficients of another mode, fill value or attachment are refused.
  ASSERT_EQ(volume.GetSplineCoefficients({3, VYR_BORDER_CONSTANT, 1.0}, &spline), CVyrVolume::ERR_NONE);
  EXPECT_EQ(volume.GetValueSet(&p, 1, {3, VYR_BORDER_CONSTANT, 2.0}, &value, nullptr, &spline),
            CVyrVolume::ERR_STALE_COEFFICIENTS);
  EXPECT_EQ(volume.GetValueSet(&p, 1, {3, VYR_BORDER_WRAP, 1.0}, &value, nullptr, &spline),
            CVyrVolume::ERR_STALE_COEFFICIENTS);
  // The same pages attached a second time. Equal voxels do not make the coefficients valid; they
  // are bound to the attachment they were computed from.
  const CVyrVolume again = View(pages);
  EXPECT_EQ(again.GetValueSet(&p, 1, {3, VYR_BORDER_CONSTANT, 1.0}, &value, nullptr, &spline),
            CVyrVolume::ERR_STALE_COEFFICIENTS);
}

// Fields not set here, tapType among them, keep the defaults of SVyrProfileOptions.
SVyrProfileOptions Options(int width, EVyrReduce reduce, int order = 1, EVyrBorderMode mode = VYR_BORDER_CONSTANT) {
  SVyrProfileOptions options;
  options.width = width;
  options.reduce = reduce;
  options.order = order;
  options.mode = mode;
  return options;
}

TEST(VyrVolumeProfiler, PlacesSamplesAsLinspaceWithBothEnds) {
  const auto pages = Pages(5, 6, 7, VYR_PIXEL_F64, [](int z, int y, int x) { return 10000.0 * z + 100.0 * y + x; });
  const CVyrVolume volume = View(pages);
  const CVyrVolumeProfiler profiler(&volume);
  CVyrVolumeProfileValues values;
  // Length 7 exactly: 8 samples, linspace's steps, the end itself last.
  ASSERT_EQ(profiler.ProfileLine({0, 0, 0}, {2, 3, 6}, Options(1, VYR_REDUCE_MEAN), &values),
            CVyrVolumeProfiler::ERR_NONE);
  ASSERT_EQ(values.GetSampleCount(), 8u);
  for (unsigned int i = 0; i < 8; ++i) {
    const SVyrVolumePoint& p = values.GetPoints()[i];
    // The last sample is compared with the end point itself because 7 * (6.0 / 7.0) need not round
    // to exactly 6.0. The other samples must equal index times step to the bit.
    EXPECT_EQ(p.x, i == 7 ? 6.0 : i * (6.0 / 7.0));
    EXPECT_EQ(p.y, i == 7 ? 3.0 : i * (3.0 / 7.0));
    EXPECT_EQ(p.z, i == 7 ? 2.0 : i * (2.0 / 7.0));
  }
  // The last sample sits on voxel (2, 3, 6), so the value is 20000 + 300 + 6 with no blending.
  EXPECT_EQ(values.GetValue(0, 7), 20306.0);
  // A single point, a fractional length, and anisotropic voxels: the
  // length is counted in the smallest voxel side.
  EXPECT_EQ(CVyrVolumeProfiler::CountSamples({1, 1, 1}, {1, 1, 1}), 1u);
  EXPECT_EQ(CVyrVolumeProfiler::CountSamples({0, 0, 0}, {1, 1, 1}), 3u); // ceil(sqrt(3) + 1)
  EXPECT_EQ(CVyrVolumeProfiler::CountSamples({0, 0, 0}, {3, 0, 0}, {2.0, 0.5, 0.5}),
            13u); // 3 planes of 4 smallest sides
  // Equal sides cancel out: the physical length is 35, which is 5 sides of 7, and one more sample
  // closes the line.
  EXPECT_EQ(CVyrVolumeProfiler::CountSamples({0, 0, 0}, {3, 0, 4}, {7.0, 7.0, 7.0}), 6u);
}

// A linear field: the mean over a square cross-section equals the centre
// line's value for any direction and spacing, since the taps lie in pairs
// symmetric about the centre, perpendicular to the line.
TEST(VyrVolumeProfiler, CrossSectionIsSquareAndPerpendicular) {
  // The lines below stay far enough from the faces for the taps to remain inside. A tap outside
  // would blend in the fill value and break the linearity the test relies on.
  const auto pages = Pages(12, 13, 14, VYR_PIXEL_F64, [](int z, int y, int x) { return 3.0 * z - 2.0 * y + 0.5 * x; });
  const CVyrVolume volume = View(pages);
  const CVyrVolumeProfiler profiler(&volume);
  struct SCase {
    SVyrVolumePoint a, b, spacing;
  } cases[] = {
      {{2, 2, 2}, {9, 10, 11}, {1, 1, 1}},
      {{6, 6, 1}, {6, 6, 12}, {1, 1, 1}}, // diagonal, along x
      {{1, 6, 6}, {10, 6, 6}, {1, 1, 1}},
      {{4, 3, 3}, {7, 9, 3}, {2, 1, 1}},             // along z, oblique in z-y
      {{5.5, 5.5, 5.5}, {5.5, 5.5, 5.5}, {1, 1, 1}}, // a single point
      {{3, 4, 5}, {8, 7.25, 9.5}, {3.5, 0.5, 1}},
  };
  for (const SCase& c : cases) {
    // The same line three times: one tap wide, the mean over 3 x 3 taps, and those nine taps kept
    // as separate rows.
    CVyrVolumeProfileValues centre, mean, taps;
    ASSERT_EQ(profiler.ProfileLine(c.a, c.b, Options(1, VYR_REDUCE_MEAN), &centre, c.spacing),
              CVyrVolumeProfiler::ERR_NONE);
    ASSERT_EQ(profiler.ProfileLine(c.a, c.b, Options(3, VYR_REDUCE_MEAN), &mean, c.spacing),
              CVyrVolumeProfiler::ERR_NONE);
    ASSERT_EQ(profiler.ProfileLine(c.a, c.b, Options(3, VYR_REDUCE_NONE), &taps, c.spacing),
              CVyrVolumeProfiler::ERR_NONE);
    ASSERT_EQ(taps.GetRows(), 9);
    ASSERT_EQ(mean.GetSampleCount(), centre.GetSampleCount());
    for (unsigned int i = 0; i < centre.GetSampleCount(); ++i) {
      EXPECT_NEAR(mean.GetValue(0, i), centre.GetValue(0, i), 1e-12 * 60.0) << "sample " << i;
      EXPECT_EQ(taps.GetValue(4, i), centre.GetValue(0, i)); // row 4 is the centre tap
    }
    const SVyrVolumePoint u = taps.GetU(), v = taps.GetV();
    auto dot = [](SVyrVolumePoint p, SVyrVolumePoint q) { return p.z * q.z + p.y * q.y + p.x * q.x; };
    // The direction is taken in physical space, since u and v are perpendicular there and not in
    // voxel indices. In the fourth case the index step (3, 6, 0) becomes (6, 6, 0) with spacing 2
    // along z. For the single point it is zero, and just the unit length and mutual angle of u and
    // v are really tested.
    const SVyrVolumePoint d{(c.b.z - c.a.z) * c.spacing.z, (c.b.y - c.a.y) * c.spacing.y,
                            (c.b.x - c.a.x) * c.spacing.x};
    EXPECT_NEAR(dot(u, u), 1.0, 1e-15);
    EXPECT_NEAR(dot(v, v), 1.0, 1e-15);
    EXPECT_NEAR(dot(u, v), 0.0, 1e-15);
    EXPECT_NEAR(dot(u, d), 0.0, 1e-12);
    EXPECT_NEAR(dot(v, d), 0.0, 1e-12);
    // Neighbouring taps lie one smallest voxel side apart in physical space.
    const double least = std::min({c.spacing.z, c.spacing.y, c.spacing.x});
    // Points are stored row by row and GetSampleCount counts samples along the line, so this index
    // is the first sample of the second tap row.
    const SVyrVolumePoint p0 = taps.GetPoints()[0], p1 = taps.GetPoints()[taps.GetSampleCount()];
    const SVyrVolumePoint step{(p1.z - p0.z) * c.spacing.z / least, (p1.y - p0.y) * c.spacing.y / least,
                               (p1.x - p0.x) * c.spacing.x / least};
    EXPECT_NEAR(dot(step, step), 1.0, 1e-12);
  }
  // The documented rule for a line along x: u along +y, v along -z.
  CVyrVolumeProfileValues along;
  ASSERT_EQ(profiler.ProfileLine({6, 6, 1}, {6, 6, 9}, Options(2, VYR_REDUCE_NONE), &along),
            CVyrVolumeProfiler::ERR_NONE);
  // Exact equality: a line along an axis must give a clean unit vector without rounding residue.
  EXPECT_EQ(along.GetU().y, 1.0);
  EXPECT_EQ(along.GetV().z, -1.0);
}

// The mean of the w x w taps is numpy's pairwise sum of the row of taps;
// integer taps are stored before they are reduced.
TEST(VyrVolumeProfiler, ReducesStoredTapsPairwise) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pixel(0.0, 1.0);
  const auto pages = Pages(8, 8, 8, VYR_PIXEL_F64, [&](int, int, int) { return pixel(rng); });
  const CVyrVolume volume = View(pages);
  const CVyrVolumeProfiler profiler(&volume);
  CVyrVolumeProfileValues taps, mean;
  ASSERT_EQ(profiler.ProfileLine({1, 2, 3}, {6, 5, 4.5}, Options(4, VYR_REDUCE_NONE), &taps),
            CVyrVolumeProfiler::ERR_NONE);
  ASSERT_EQ(profiler.ProfileLine({1, 2, 3}, {6, 5, 4.5}, Options(4, VYR_REDUCE_MEAN), &mean),
            CVyrVolumeProfiler::ERR_NONE);
  for (unsigned int i = 0; i < mean.GetSampleCount(); ++i) {
    // Sixteen taps go into eight running sums, so r[3] is tap 3 plus tap 11. Floating-point
    // addition depends on its order, and the equality below holds only if the profiler adds in
    // this same order.
    double r[8] = {};
    for (int k = 0; k < 16; ++k) {
      r[k % 8] = k < 8 ? taps.GetValue(k, i) : r[k % 8] + taps.GetValue(k, i);
    }
    const double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
    EXPECT_EQ(mean.GetValue(0, i), sum / 16.0);
  }
  SVyrProfileOptions u8 = Options(1, VYR_REDUCE_NONE);
  // Taps are now rounded to U8 on storage. The reads checked are 0.5 and 28.5, where rounding to
  // even would give 0 and 28 instead.
  u8.tapType = VYR_PIXEL_U8;
  const auto ramp = Pages(1, 1, 4, VYR_PIXEL_U8, [](int, int, int x) { return 10.0 * x; });
  const CVyrVolume line = View(ramp);
  CVyrVolumeProfileValues stored;
  ASSERT_EQ(CVyrVolumeProfiler(&line).ProfileLine({0, 0, 0.05}, {0, 0, 3.05}, u8, &stored),
            CVyrVolumeProfiler::ERR_NONE);
  EXPECT_EQ(stored.GetValue(0, 0), 1.0);  // 0.5 rounds half up
  EXPECT_EQ(stored.GetValue(0, 3), 29.0); // 30 - 0.05 * 30 towards the fill value 0, then rounded
}

TEST(VyrVolumeProfiler, RefusesBadRequestsBeforeWork) {
  const auto pages = Pages(2, 2, 2, VYR_PIXEL_U16, [](int, int, int) { return 1.0; });
  const CVyrVolume volume = View(pages);
  CVyrVolumeProfiler profiler(&volume);
  CVyrVolumeProfileValues values;
  const double inf = std::numeric_limits<double>::infinity();
  // Among the cases, 1e308 is finite but its square overflows a double, and that counts as not
  // finite too. The two size cases exceed the limit in different ways: about 1e7 samples of 4 taps
  // each, and 2 samples of 25 million taps each.
  struct SCase {
    SVyrVolumePoint a, b, spacing;
    SVyrProfileOptions options;
    CVyrVolumeProfiler::ERR_TYPE err;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, Options(0, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_BAD_WIDTH},
      {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, Options(1, VYR_REDUCE_MEAN, 2), CVyrVolumeProfiler::ERR_BAD_ORDER},
      {{0, 0, 0}, {1, inf, 1}, {1, 1, 1}, Options(1, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_NOT_FINITE},
      {{0, 0, 0}, {1e308, -1e308, 1e308}, {1, 1, 1}, Options(1, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_NOT_FINITE},
      {{0, 0, 0}, {1, 1, 1}, {1, 0, 1}, Options(1, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_BAD_SPACING},
      {{0, 0, 0}, {1, 1, 1}, {1, std::nan(""), 1}, Options(1, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_BAD_SPACING},
      {{0, 0, 0}, {0, 0, 1e7}, {1, 1, 1}, Options(2, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_TOO_LARGE},
      {{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, Options(5000, VYR_REDUCE_MEAN), CVyrVolumeProfiler::ERR_TOO_LARGE},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(profiler.ProfileLine(c.a, c.b, c.options, &values, c.spacing), c.err)
        << CVyrVolumeProfiler::Describe(c.err);
    // `values` is shared by all cases, so a refused request must not leave any samples in it.
    EXPECT_EQ(values.GetSampleCount(), 0u);
  }
  // With 24 extra coefficients per axis, as in the cubic test, constant mode needs 26 x 26 x 26 x
  // 8 = 140608 bytes for this tiny volume, far above 1000.
  profiler.SetCoefficientLimit(1000);
  EXPECT_EQ(profiler.ProfileLine({0, 0, 0}, {1, 1, 1}, Options(1, VYR_REDUCE_MEAN, 3), &values),
            CVyrVolumeProfiler::ERR_TOO_LARGE);
  // A null volume is accepted at construction and reported when a profile is asked for.
  EXPECT_EQ(CVyrVolumeProfiler(nullptr).ProfileLine({0, 0, 0}, {1, 1, 1}, Options(1, VYR_REDUCE_MEAN), &values),
            CVyrVolumeProfiler::ERR_NO_VOLUME);
}

} // namespace
