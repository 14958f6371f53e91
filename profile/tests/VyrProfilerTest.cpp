#include <vyr/VyrProfiler.h>

#include <vyr/VyrImage.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A double image filled by f(x, y).
CVyrImage Filled(int width, int height, const std::function<double(int, int)>& f, int channels = 1) {
  CVyrImage image;
  EXPECT_EQ(image.Create(width, height, VYR_PIXEL_F64, channels), CVyrImage::ERR_NONE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        image.SetValue(x, y, f(x, y) + 100.0 * c, c);
      }
    }
  }
  return image;
}

CVyrProfilePath Line(double x0, double y0, double x1, double y1) {
  CVyrProfilePath path;
  EXPECT_EQ(path.SetLine(x0, y0, x1, y1), CVyrProfilePath::ERR_NONE);
  return path;
}

SVyrProfileOptions Options(int width, EVyrReduce reduce, int order = 1, EVyrBorderMode mode = VYR_BORDER_CONSTANT,
                           double cval = 0.0) {
  SVyrProfileOptions options;
  options.width = width;
  options.reduce = reduce;
  options.order = order;
  options.mode = mode;
  options.cval = cval;
  return options;
}

CVyrProfileValues Profile(const CVyrImage& image, const CVyrProfilePath& path, const SVyrProfileOptions& options) {
  CVyrProfiler profiler(&image);
  CVyrProfileValues values;
  EXPECT_EQ(profiler.Profile(path, options, &values), CVyrProfiler::ERR_NONE);
  return values;
}

std::vector<double> Row(const CVyrProfileValues& v, int row, int channel = 0) {
  std::vector<double> out;
  for (unsigned int i = 0; i < v.GetSampleCount(); ++i) {
    out.push_back(v.GetValue(row, i, channel));
  }
  return out;
}

} // namespace

// Across a band of width 3 along a horizontal line on the image y^2: the
// offsets read y - 1, y, y + 1 (row 0 at offset -1 along the normal (0, -1),
// that is one pixel down), and each reduction of 36, 25, 16.
TEST(VyrProfiler, EachReductionAcrossTheBand) {
  const CVyrImage image = Filled(
      12, 10, [](int, int y) { return static_cast<double>(y * y); }, 2);
  const CVyrProfilePath path = Line(2.0, 5.0, 6.0, 5.0);
  struct {
    EVyrReduce reduce;
    double value;
  } const cases[] = {
      {VYR_REDUCE_MEAN, 77.0 / 3.0}, {VYR_REDUCE_MEDIAN, 25.0}, {VYR_REDUCE_MIN, 16.0},
      {VYR_REDUCE_MAX, 36.0},        {VYR_REDUCE_SUM, 77.0},
  };
  for (const auto& c : cases) {
    const CVyrProfileValues v = Profile(image, path, Options(3, c.reduce));
    ASSERT_EQ(v.GetRows(), 1);
    ASSERT_EQ(v.GetChannels(), 2);
    EXPECT_EQ(Row(v, 0), std::vector<double>(5, c.value)) << "reduce " << c.reduce;
    const double second = c.reduce == VYR_REDUCE_SUM ? c.value + 300.0 : c.value + 100.0;
    EXPECT_EQ(Row(v, 0, 1), std::vector<double>(5, second)) << "reduce " << c.reduce << ", channel 1";
  }
  const CVyrProfileValues none = Profile(image, path, Options(3, VYR_REDUCE_NONE));
  ASSERT_EQ(none.GetRows(), 3);
  EXPECT_EQ(Row(none, 0), std::vector<double>(5, 36.0));
  EXPECT_EQ(Row(none, 1), std::vector<double>(5, 25.0));
  EXPECT_EQ(Row(none, 2), std::vector<double>(5, 16.0));
  EXPECT_EQ(none.GetPoints()[0].y, 6.0);
  EXPECT_EQ(none.GetPoints()[10].y, 4.0);

  // An even width: the median is the mean of the two middle values, the
  // offsets fall between the pixels (y - 1.5 ... y + 1.5).
  const CVyrProfileValues four = Profile(image, path, Options(4, VYR_REDUCE_NONE));
  EXPECT_EQ(four.GetPoints()[0].y, 6.5);
  EXPECT_EQ(four.GetPoints()[15].y, 3.5);
  EXPECT_EQ(Row(Profile(image, path, Options(4, VYR_REDUCE_MEDIAN)), 0), std::vector<double>(5, (20.5 + 30.5) / 2.0));
}

// A circle read with width 3 is an annulus: three concentric paths at the
// radius less one, the radius and the radius plus one, at the same angles.
TEST(VyrProfiler, CircleBandIsAnAnnulus) {
  const CVyrImage image = Filled(40, 40, [](int x, int) { return static_cast<double>(x); });
  CVyrRxArc circle(const_cast<CVyrImage*>(&image), CVyrRoiCoords{{20, 20}, {28, 20}});
  CVyrProfilePath path;
  ASSERT_EQ(path.SetRegion(circle), CVyrProfilePath::ERR_NONE);
  const CVyrProfileValues v = Profile(image, path, Options(3, VYR_REDUCE_NONE));
  const unsigned int n = v.GetSampleCount();
  for (unsigned int i = 0; i < n; ++i) {
    const TVyrPhsPoint& s = path.GetSamples()[i];
    const double angle = std::atan2(s.y - 20.0, s.x - 20.0);
    for (int r = 0; r < 3; ++r) {
      const TVyrPhsPoint& p = v.GetPoints()[static_cast<unsigned int>(r) * n + i];
      EXPECT_NEAR(std::hypot(p.x - 20.0, p.y - 20.0), 7.0 + r, 1e-12) << "sample " << i << ", row " << r;
      EXPECT_NEAR(std::atan2(p.y - 20.0, p.x - 20.0), angle, 1e-12) << "sample " << i << ", row " << r;
      // On the ramp x, linear reading is exact up to the points' rounding.
      EXPECT_NEAR(v.GetValue(r, i), p.x, 1e-12);
    }
  }
  // The mean across the annulus of a linear ramp is the ramp at the circle.
  const CVyrProfileValues mean = Profile(image, path, Options(3, VYR_REDUCE_MEAN));
  for (unsigned int i = 0; i < n; ++i) {
    EXPECT_NEAR(mean.GetValue(0, i), path.GetSamples()[i].x, 1e-12);
  }
}

// A line that leaves the image is read, not refused: beyond the border the
// constant mode reads the fill value and the values say they did not see the
// image; after a reduction a value saw it when any point across the band did.
TEST(VyrProfiler, LineCrossingTheBorderReadsTheFillValue) {
  const CVyrImage image = Filled(6, 6, [](int x, int y) { return 1000.0 * y + x; });
  const CVyrProfilePath path = Line(3.0, 2.0, 9.0, 2.0);
  CVyrProfileValues v = Profile(image, path, Options(1, VYR_REDUCE_MEAN, 1, VYR_BORDER_CONSTANT, -7.0));
  EXPECT_EQ(Row(v, 0), (std::vector<double>{2003.0, 2004.0, 2005.0, -7.0, -7.0, -7.0, -7.0}));
  std::vector<bool> inside;
  for (unsigned int i = 0; i < v.GetSampleCount(); ++i) {
    inside.push_back(v.IsInside(0, i));
  }
  EXPECT_EQ(inside, (std::vector<bool>{true, true, true, false, false, false, false}));
  // Wholly outside, with fractional end points.
  v = Profile(image, Line(-4.5, -3.25, -1.0, -9.0), Options(1, VYR_REDUCE_MEAN, 1, VYR_BORDER_CONSTANT, 2.5));
  EXPECT_EQ(Row(v, 0), std::vector<double>(v.GetSampleCount(), 2.5));
  EXPECT_FALSE(v.IsInside(0, 0));
  // A band along the top border: the row above is outside, the mean still saw
  // the image.
  v = Profile(image, Line(1.0, 0.0, 4.0, 0.0), Options(3, VYR_REDUCE_MEAN, 0, VYR_BORDER_NEAREST));
  EXPECT_TRUE(v.IsInside(0, 0));
  EXPECT_EQ(v.GetValue(0, 0), (1001.0 + 1.0 + 1.0) / 3.0);
}

// Each border mode reads beyond the border as its extension says; the
// line runs left from pixel 1 of row 0 of the ramp 0 1 2 3 4.
TEST(VyrProfiler, EachModeAtEachOrder) {
  const CVyrImage image = Filled(5, 1, [](int x, int) { return static_cast<double>(x); });
  const CVyrProfilePath path = Line(1.0, 0.0, -3.0, 0.0);
  struct {
    EVyrBorderMode mode;
    std::vector<double> values; // at x = 1, 0, -1, -2, -3
  } const cases[] = {
      {VYR_BORDER_CONSTANT, {1, 0, 9, 9, 9}}, {VYR_BORDER_NEAREST, {1, 0, 0, 0, 0}},
      {VYR_BORDER_REFLECT, {1, 0, 0, 1, 2}},  {VYR_BORDER_MIRROR, {1, 0, 1, 2, 3}},
      {VYR_BORDER_WRAP, {1, 0, 4, 3, 2}},
  };
  for (const auto& c : cases) {
    for (int order : {0, 1}) {
      EXPECT_EQ(Row(Profile(image, path, Options(1, VYR_REDUCE_MEAN, order, c.mode, 9.0)), 0), c.values)
          << "mode " << c.mode << ", order " << order;
    }
    // The cubic spline passes through every pixel of the extension.
    const std::vector<double> cubic = Row(Profile(image, path, Options(1, VYR_REDUCE_MEAN, 3, c.mode, 9.0)), 0);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      if (c.mode != VYR_BORDER_CONSTANT || i < 2) {
        EXPECT_NEAR(cubic[i], c.values[i], 1e-12) << "mode " << c.mode << ", cubic, sample " << i;
      }
    }
  }
}

// Taps stored as an image of another type would hold them, before the
// reduction: integers by adding 0.5 and truncating, saturated.
TEST(VyrProfiler, TapsRoundedToTheTapType) {
  const std::vector<double> pixels{2.5, 0.49999999999999994, 255.7, -3.0, 70000.0};
  const CVyrImage image = Filled(5, 1, [&](int x, int) { return pixels[static_cast<std::size_t>(x)]; });
  const CVyrProfilePath path = Line(0.0, 0.0, 4.0, 0.0);
  SVyrProfileOptions options = Options(1, VYR_REDUCE_NONE, 0);
  options.tapType = VYR_PIXEL_U8;
  EXPECT_EQ(Row(Profile(image, path, options), 0), (std::vector<double>{3, 1, 255, 0, 255}));
  options.tapType = VYR_PIXEL_U16;
  EXPECT_EQ(Row(Profile(image, path, options), 0), (std::vector<double>{3, 1, 256, 0, 65535}));
  options.tapType = VYR_PIXEL_F32;
  EXPECT_EQ(Row(Profile(image, path, options), 0)[2], static_cast<double>(255.7f));
}

TEST(VyrProfiler, RefusesBeforeItReads) {
  const CVyrImage image = Filled(8, 8, [](int x, int) { return static_cast<double>(x); });
  CVyrProfiler profiler(&image);
  const CVyrProfilePath path = Line(1.0, 1.0, 5.0, 1.0);
  CVyrProfileValues out = Profile(image, path, Options(1, VYR_REDUCE_MEAN));
  const std::vector<double> before = Row(out, 0);
  SVyrProfileOptions badTap;
  badTap.tapType = VYR_PIXEL_NONE;
  struct {
    SVyrProfileOptions options;
    CVyrProfiler::ERR_TYPE err;
  } const cases[] = {
      {Options(0, VYR_REDUCE_MEAN), CVyrProfiler::ERR_BAD_WIDTH},
      {Options(1, static_cast<EVyrReduce>(6)), CVyrProfiler::ERR_BAD_REDUCE},
      {Options(1, VYR_REDUCE_MEAN, 2), CVyrProfiler::ERR_BAD_ORDER},
      {Options(1, VYR_REDUCE_MEAN, 1, static_cast<EVyrBorderMode>(-1)), CVyrProfiler::ERR_BAD_MODE},
      {badTap, CVyrProfiler::ERR_BAD_TAP_TYPE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profiler.Profile(path, c.options, &out), c.err);
    EXPECT_EQ(Row(out, 0), before) << "a refusal leaves the result as it was";
  }
  // 4,097 samples times 4,097 offsets: over the 2^24 points, refused before
  // anything is allocated.
  EXPECT_EQ(profiler.Profile(Line(0.0, 0.0, 4096.0, 0.0), Options(4097, VYR_REDUCE_MEAN), &out),
            CVyrProfiler::ERR_TOO_LARGE);
  // A host may bound it tighter: 5 samples times 3 offsets over 14 points.
  CVyrProfiler bounded(&image);
  bounded.SetPointLimit(14);
  EXPECT_EQ(bounded.Profile(path, Options(3, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_TOO_LARGE);
  EXPECT_EQ(bounded.Profile(path, Options(2, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_NONE);
  EXPECT_EQ(profiler.Profile(CVyrProfilePath(), Options(1, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_EMPTY_PATH);

  // Width above 1 needs normals.
  CVyrRxArc installed(const_cast<CVyrImage*>(&image), CVyrRoiCoords{{1, 1}});
  installed.SetPhysicalCoords(TVyrPhsPointList{{1.0, 1.0}, {2.0, 2.0}});
  CVyrProfilePath noNormals;
  ASSERT_EQ(noNormals.SetRegion(installed), CVyrProfilePath::ERR_NONE);
  for (int width : {2, 3}) {
    EXPECT_EQ(profiler.Profile(noNormals, Options(width, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_NO_NORMALS)
        << "width " << width;
  }
  EXPECT_EQ(profiler.Profile(noNormals, Options(1, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_NONE);

  // Cubic coefficients above the limit.
  profiler.SetCoefficientLimit(image.GetSplineByteSize(VYR_BORDER_MIRROR) - 1);
  EXPECT_EQ(profiler.Profile(path, Options(1, VYR_REDUCE_MEAN, 3, VYR_BORDER_MIRROR), &out),
            CVyrProfiler::ERR_TOO_LARGE);
  EXPECT_EQ(CVyrProfiler(nullptr).Profile(path, Options(1, VYR_REDUCE_MEAN), &out), CVyrProfiler::ERR_NO_IMAGE);
  EXPECT_EQ(profiler.Profile(path, Options(1, VYR_REDUCE_MEAN), nullptr), CVyrProfiler::ERR_NO_OUTPUT);
}

// The coefficients are made once and kept while the image is unchanged; a
// change through the image is seen at the next profile, also from several
// threads at once.
TEST(VyrProfiler, CubicCoefficientsFollowTheImage) {
  CVyrImage image = Filled(30, 20, [](int x, int y) { return std::sin(x * 0.7) * 40.0 + y; });
  CVyrProfiler profiler(&image);
  const CVyrProfilePath path = Line(2.25, 3.5, 25.75, 17.0);
  const SVyrProfileOptions options = Options(3, VYR_REDUCE_MEAN, 3, VYR_BORDER_REFLECT);
  CVyrProfileValues first;
  ASSERT_EQ(profiler.Profile(path, options, &first), CVyrProfiler::ERR_NONE);
  EXPECT_EQ(Row(first, 0), Row(Profile(image, path, options), 0));

  image.SetValue(10, 10, 500.0);
  CVyrProfileValues changed;
  ASSERT_EQ(profiler.Profile(path, options, &changed), CVyrProfiler::ERR_NONE);
  EXPECT_NE(Row(changed, 0), Row(first, 0));
  EXPECT_EQ(Row(changed, 0), Row(Profile(image, path, options), 0));

  image.PixelsChanged();
  std::vector<std::vector<double>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] {
      CVyrProfileValues v;
      if (profiler.Profile(path, options, &v) == CVyrProfiler::ERR_NONE) {
        result = Row(v, 0);
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (const auto& result : results) {
    EXPECT_EQ(result, Row(changed, 0));
  }
}

// The kept coefficients are bounded: by default the set used last alone, so
// that a host trying one fill value after another (the viewer's page sends
// one per keystroke) keeps one set, not one per value. With room for more,
// the set used least recently goes first.
TEST(VyrProfiler, CoefficientCacheIsBounded) {
  const CVyrImage image = Filled(30, 20, [](int x, int y) { return std::sin(x * 0.7) * 40.0 + y; });
  const CVyrProfilePath path = Line(-3.25, 2.5, 33.75, 17.0);
  const std::uint64_t padded = image.GetSplineByteSize(VYR_BORDER_CONSTANT);
  const std::uint64_t unpadded = image.GetSplineByteSize(VYR_BORDER_REFLECT);
  ASSERT_NE(padded, unpadded);
  CVyrProfiler profiler(&image);
  for (int cval = 0; cval < 20; ++cval) {
    const SVyrProfileOptions options = Options(1, VYR_REDUCE_MEAN, 3, VYR_BORDER_CONSTANT, cval);
    CVyrProfileValues v;
    ASSERT_EQ(profiler.Profile(path, options, &v), CVyrProfiler::ERR_NONE);
    EXPECT_EQ(Row(v, 0), Row(Profile(image, path, options), 0)) << "cval " << cval;
  }
  EXPECT_EQ(profiler.GetCoefficientCacheBytes(), padded);

  // Room for a padded and an unpadded set: constant, reflect, constant, wrap
  // drops reflect (used least recently), not constant (made first).
  profiler.SetCoefficientCacheLimit(padded + unpadded);
  CVyrProfileValues v;
  for (EVyrBorderMode mode : {VYR_BORDER_REFLECT, VYR_BORDER_CONSTANT, VYR_BORDER_WRAP}) {
    ASSERT_EQ(profiler.Profile(path, Options(1, VYR_REDUCE_MEAN, 3, mode, 19.0), &v), CVyrProfiler::ERR_NONE);
  }
  EXPECT_EQ(profiler.GetCoefficientCacheBytes(), padded + unpadded);
  // A lower bound applies at once, keeping the set used last.
  profiler.SetCoefficientCacheLimit(0);
  EXPECT_EQ(profiler.GetCoefficientCacheBytes(), unpadded);
}

// Sets dropped from the cache while other threads read with them stay valid
// for those reads.
TEST(VyrProfiler, DroppedCoefficientsOutliveTheirReads) {
  const CVyrImage image = Filled(40, 30, [](int x, int y) { return std::cos(x * 0.3) * 20.0 + y * y; });
  const CVyrProfilePath path = Line(-2.5, 1.25, 41.0, 29.5);
  std::vector<std::vector<double>> expected;
  for (int cval = 0; cval < 8; ++cval) {
    expected.push_back(Row(Profile(image, path, Options(3, VYR_REDUCE_MEAN, 3, VYR_BORDER_CONSTANT, cval)), 0));
  }
  CVyrProfiler profiler(&image);
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 16; ++k) {
        const int cval = (t + k) % 8;
        CVyrProfileValues v;
        const bool same = profiler.Profile(path, Options(3, VYR_REDUCE_MEAN, 3, VYR_BORDER_CONSTANT, cval), &v) ==
                              CVyrProfiler::ERR_NONE &&
                          Row(v, 0) == expected[static_cast<std::size_t>(cval)];
        mismatches[static_cast<std::size_t>(t)] += same ? 0 : 1;
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
  EXPECT_EQ(profiler.GetCoefficientCacheBytes(), image.GetSplineByteSize(VYR_BORDER_CONSTANT));
}

// An image that GetPixelSet writes in place (the destination of the right
// shape keeps its buffer) has changed: its cached coefficients are not used
// again.
TEST(VyrProfiler, CubicCoefficientsFollowAGetPixelSetDestination) {
  const CVyrImage source = Filled(40, 3, [](int x, int y) { return std::sin(x * 0.9) * 50.0 + y; });
  TVyrPhsPointList row0;
  TVyrPhsPointList row2;
  for (int x = 0; x < 40; ++x) {
    row0.Add({static_cast<double>(x), 0.0});
    row2.Add({static_cast<double>(x), 2.0});
  }
  CVyrImage profileImage;
  ASSERT_EQ(source.GetPixelSet(row0, &profileImage, false), CVyrImage::ERR_NONE);
  CVyrProfiler profiler(&profileImage);
  const CVyrProfilePath path = Line(1.25, 0.0, 37.5, 0.0);
  const SVyrProfileOptions options = Options(1, VYR_REDUCE_NONE, 3, VYR_BORDER_MIRROR);
  CVyrProfileValues first;
  ASSERT_EQ(profiler.Profile(path, options, &first), CVyrProfiler::ERR_NONE);

  const CVyrImage& seen = profileImage; // the writable GetData would count as a change
  const void* pixels = seen.GetData();
  ASSERT_EQ(source.GetPixelSet(row2, &profileImage, false), CVyrImage::ERR_NONE);
  ASSERT_EQ(seen.GetData(), pixels); // written in place
  CVyrProfileValues changed;
  ASSERT_EQ(profiler.Profile(path, options, &changed), CVyrProfiler::ERR_NONE);
  EXPECT_NE(Row(changed, 0), Row(first, 0));
  EXPECT_EQ(Row(changed, 0), Row(Profile(profileImage, path, options), 0));
}

// Sums run as numpy's reductions run (pairwise from eight values on, in
// single precision for float taps), so that means and sums equal numpy's to
// the bit; the literals are numpy's, which a plain running sum misses.
TEST(VyrProfiler, SumsAreNumpysSums) {
  const std::vector<double> singles{16777216.0, 1.0, 1.0, 3.0, 1.0, 1.0, 1.0, 1.0, 5.0, 0.25, 0.0010000000474974513};
  const std::vector<double> doubles{18454937.6, 1.1, 1.1,   3.3000000000000003,   1.1, 1.1, 1.1,
                                    1.1,        5.5, 0.275, 0.0011000000522471964};
  // Eight values are the first summed pairwise: a running sum loses each 1.
  const std::vector<double> eight{16777216.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  struct {
    const std::vector<double>& values;
    EVyrPixelType tapType;
    double sum;
    double mean;
  } const cases[] = {
      {singles, VYR_PIXEL_F32, 16777228.0, 1525202.5},
      {doubles, VYR_PIXEL_F64, 18454953.2761, 1677723.0251},
      {eight, VYR_PIXEL_F32, 16777222.0, 2097152.75},
  };
  for (const auto& c : cases) {
    // Row r of a band of width w along y = (w - 1) / 2 reads the pixel row
    // w - 1 - r.
    const int w = static_cast<int>(c.values.size());
    const double y = (w - 1) / 2.0;
    const CVyrImage image = Filled(3, w, [&](int, int row) { return c.values[static_cast<std::size_t>(w - 1 - row)]; });
    SVyrProfileOptions options = Options(w, VYR_REDUCE_SUM, 0);
    options.tapType = c.tapType;
    EXPECT_EQ(Profile(image, Line(0.0, y, 2.0, y), options).GetValue(0, 1), c.sum) << w << " values";
    options.reduce = VYR_REDUCE_MEAN;
    EXPECT_EQ(Profile(image, Line(0.0, y, 2.0, y), options).GetValue(0, 1), c.mean) << w << " values";
  }
}

// A wide band along many samples: each sample's sum and mean equal that
// sample profiled alone (the reduction takes the samples side by side, in
// runs), and across 300 rows of float taps they are numpy's pairwise sums
// (halves of 144 and 156 rows, which halves of 150 miss; the literals are
// numpy's float32 sums).
TEST(VyrProfiler, WideBandsSumAsNumpyForEverySample) {
  const CVyrImage image =
      Filled(320, 310, [](int x, int y) { return (x * 7 + y * 13) % 11 == 0 ? 33554432.0 + x : 1.0 + 0.1 * y; });
  SVyrProfileOptions options = Options(300, VYR_REDUCE_SUM, 0);
  options.tapType = VYR_PIXEL_F32;
  // Rows 5..304 across samples x = 0..299 at y = 154.5.
  for (const EVyrReduce reduce : {VYR_REDUCE_SUM, VYR_REDUCE_MEAN}) {
    options.reduce = reduce;
    const CVyrProfileValues band = Profile(image, Line(0.0, 154.5, 299.0, 154.5), options);
    ASSERT_EQ(band.GetSampleCount(), 300u);
    EXPECT_EQ(band.GetValue(0, 0), reduce == VYR_REDUCE_SUM ? 905974208.0 : 3019914.0);
    EXPECT_EQ(band.GetValue(0, 299), reduce == VYR_REDUCE_SUM ? 905982208.0 : 3019940.75);
    for (unsigned int i = 0; i < 300; ++i) {
      const double x = static_cast<double>(i);
      EXPECT_EQ(band.GetValue(0, i), Profile(image, Line(x, 154.5, x, 154.5), options).GetValue(0, 0))
          << "sample " << i;
    }
  }
}

// Where a point's span across the band divided by w - 1 underflows to 0,
// numpy.linspace takes its other form (j / div * span + start): a sample at
// x = 2^-1020 with a normal of x component 2^-1074 spans one subnormal step
// of 2^-1073 across a band of 5, and its points' x are numpy's literals.
TEST(VyrProfiler, BandPointsFollowLinspaceWhereItsStepUnderflows) {
  const CVyrImage image = Filled(4, 4, [](int x, int y) { return x + 4.0 * y; });
  const CVyrProfilePath path = Line(0x1p-1020, 0.0, 1.0, 0x1p-1074);
  ASSERT_EQ(path.GetNormals()[0].x, 0x1p-1074);
  const CVyrProfileValues band = Profile(image, path, Options(5, VYR_REDUCE_NONE));
  const double x[5] = {0x1.fffffffffffffp-1021, 0x1.fffffffffffffp-1021, 0x1p-1020, 0x1p-1020, 0x1p-1020};
  const unsigned int n = band.GetSampleCount();
  for (unsigned int r = 0; r < 5; ++r) {
    EXPECT_EQ(band.GetPoints()[r * n].x, x[r]) << "row " << r;
    EXPECT_EQ(band.GetPoints()[r * n].y, 2.0 - r) << "row " << r;
  }
}

// One profiler and one result reused across profiles of other sizes and
// reductions (the profiler recycles a replaced result's lists), and shared
// by threads: every result is the one a fresh profiler gives, points,
// values and inside flags.
TEST(VyrProfiler, ReusedResultsAreFreshResults) {
  const CVyrImage image = Filled(40, 30, [](int x, int y) { return x * x + 3.0 * y; });
  struct SCase {
    CVyrProfilePath path;
    SVyrProfileOptions options;
  };
  const std::vector<SCase> cases{
      {Line(-3.0, 2.5, 45.0, 20.0), Options(5, VYR_REDUCE_MEAN, 1, VYR_BORDER_REFLECT)},
      {Line(1.0, 1.0, 8.0, 3.0), Options(3, VYR_REDUCE_NONE)},
      {Line(0.0, 29.0, 39.0, 0.0), Options(7, VYR_REDUCE_MAX, 3, VYR_BORDER_MIRROR)},
      {Line(5.0, 5.0, 5.0, 5.0), Options(1, VYR_REDUCE_SUM, 0)},
      {Line(-3.0, 2.5, 45.0, 20.0), Options(5, VYR_REDUCE_NONE, 1, VYR_BORDER_WRAP)},
  };
  auto same = [](const CVyrProfileValues& a, const CVyrProfileValues& b) {
    if (a.GetSampleCount() != b.GetSampleCount() || a.GetRows() != b.GetRows() || !(a.GetPoints() == b.GetPoints())) {
      return false;
    }
    for (int r = 0; r < a.GetRows(); ++r) {
      for (unsigned int i = 0; i < a.GetSampleCount(); ++i) {
        if (a.GetValue(r, i) != b.GetValue(r, i) || a.IsInside(r, i) != b.IsInside(r, i)) {
          return false;
        }
      }
    }
    return true;
  };
  CVyrProfiler profiler(&image);
  CVyrProfileValues reused;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      ASSERT_EQ(profiler.Profile(cases[k].path, cases[k].options, &reused), CVyrProfiler::ERR_NONE);
      EXPECT_TRUE(same(reused, Profile(image, cases[k].path, cases[k].options))) << "case " << k;
    }
  }
  std::vector<CVyrProfileValues> fresh;
  for (const SCase& c : cases) {
    fresh.push_back(Profile(image, c.path, c.options));
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      CVyrProfileValues mine;
      for (int round = 0; round < 50; ++round) {
        const std::size_t k = static_cast<std::size_t>(round + t) % cases.size();
        if (profiler.Profile(cases[k].path, cases[k].options, &mine) != CVyrProfiler::ERR_NONE ||
            !same(mine, fresh[k])) {
          ++wrong[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
