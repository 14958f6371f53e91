// Allocation failure: a replaced global operator new throws std::bad_alloc on
// the k-th allocation after it is armed, and each test sweeps k over every
// allocation an operation of the line and the arc makes, until the operation
// completes. After each failure it checks that std::bad_alloc reached the
// caller (the library catches nothing), that every allocation was given back,
// that what the operation was to change is as it was, and that the region is
// still usable: the operation repeated without failure gives the result of an
// undisturbed region. LeakSanitizer and valgrind check the same runs in CI.
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct SAllocState {
  bool armed;
  bool fired;
  unsigned int countdown;
  long live; // allocations not yet given back
};
SAllocState g_Alloc{};

void* Allocate(std::size_t size) {
  if (g_Alloc.armed && --g_Alloc.countdown == 0) {
    g_Alloc.armed = false;
    g_Alloc.fired = true;
    throw std::bad_alloc();
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  ++g_Alloc.live;
  return p;
}

void Deallocate(void* p) noexcept {
  if (p != nullptr) {
    --g_Alloc.live;
    std::free(p);
  }
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Deallocate(p); }
void operator delete[](void* p) noexcept { Deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { Deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { Deallocate(p); }

namespace {

/// Runs `op` with the k-th allocation failing; true when std::bad_alloc
/// reached this caller, false when `op` completed with fewer allocations.
template <class F> bool FailsAt(unsigned int k, F&& op) {
  struct SDisarm {
    ~SDisarm() { g_Alloc.armed = false; }
  } disarm;
  g_Alloc.fired = false;
  g_Alloc.countdown = k;
  g_Alloc.armed = true;
  try {
    op();
  } catch (const std::bad_alloc&) {
    EXPECT_TRUE(g_Alloc.fired) << "a std::bad_alloc that was not injected";
    return true;
  }
  EXPECT_FALSE(g_Alloc.fired) << "the injected failure of allocation " << k << " was swallowed";
  return false;
}

/// Calls `attempt(k)` for k = 1, 2, ... until it reports that its operation
/// completed; each attempt builds and destroys its own objects, so every
/// allocation must have been given back when it returns. Returns the number of
/// allocations the operation makes and prints it. Unless `none` is allowed,
/// an operation that allocated nothing means that the replacement did not
/// reach the library (a tool that replaces operator new itself, for one).
template <class F> unsigned int Sweep(const char* operation, const char* shape, F attempt, bool none = false) {
  for (unsigned int k = 1; k < 1000; ++k) {
    const long live = g_Alloc.live;
    const bool failed = attempt(k);
    // A failed expectation keeps its message: count only while all passed.
    if (!::testing::Test::HasFailure()) {
      EXPECT_EQ(g_Alloc.live, live) << "leak after allocation " << k << " failed";
    }
    if (!failed) {
      std::printf("%-26s %-16s %u allocation(s) swept\n", operation, shape, k - 1);
      EXPECT_TRUE(none || k > 1) << operation << " allocated nothing";
      return k - 1;
    }
  }
  ADD_FAILURE() << "no end to the allocations";
  return 0;
}

struct SShape {
  const char* name;
  bool arc;
  TVyrLogPointList points;  // the region under test
  TVyrLogPointList longer;  // more points, for SetLogicalCoords to allocate
  TVyrLogPointList shorter; // fewer samples, for an assignment target
};

const std::vector<SShape>& Shapes() {
  static const std::vector<SShape> shapes = {
      {"diagonal line", false, {{1, 2}, {12, 9}}, {{14, 1}, {2, 13}, {5, 5}}, {{3, 3}, {4, 4}}},
      {"horizontal line", false, {{0, 5}, {15, 5}}, {{3, 0}, {3, 15}, {5, 5}}, {{6, 6}, {7, 6}}},
      {"circle", true, {{8, 8}, {12, 8}}, {{1, 1}, {9, 3}, {14, 14}}, {{8, 8}, {9, 8}}},
      {"arc", true, {{2, 8}, {8, 2}, {14, 8}}, {{1, 1}, {9, 3}, {14, 14}, {0, 0}}, {{8, 8}, {9, 8}}},
  };
  return shapes;
}

/// A 16 x 16 image whose pixel (x, y) holds 16 y + x.
CVyrImage Ramp() {
  CVyrImage image;
  EXPECT_EQ(image.Create(16, 16, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(image.SetValue(x, y, 16.0 * y + x), CVyrImage::ERR_NONE);
    }
  }
  return image;
}

bool SameImage(const CVyrImage& a, const CVyrImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetChannels() != b.GetChannels() ||
      a.GetPixelType() != b.GetPixelType()) {
    return false;
  }
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      for (int c = 0; c < a.GetChannels(); ++c) {
        if (a.GetValue(x, y, c) != b.GetValue(x, y, c)) {
          return false;
        }
      }
    }
  }
  return true;
}

/// The samples of `region`, or an empty list when it has none.
TVyrPhsPointList SamplesOf(CVyrRx& region) {
  TVyrPhsPointList samples;
  static_cast<void>(region.GetPhysicalCoords(&samples));
  return samples;
}

/// Undisturbed results for a shape's points, computed before any failure is armed.
template <class R> struct SExpected {
  SExpected(CVyrImage* image, const TVyrLogPointList& points) {
    R region(image, points);
    samples = SamplesOf(region);
    static_cast<void>(region.ExtractImg(&profile, true));
    EXPECT_EQ(exact.SetEmpty(VYR_PIXEL_F64), CVyrImage::ERR_NONE);
    static_cast<void>(region.ExtractImg(&exact, true));
    RECT r{};
    region.GetBoundingRect(&r);
    rect = r;
  }
  TVyrPhsPointList samples;
  CVyrImage profile; // of the image's pixel type
  CVyrImage exact;   // of doubles
  RECT rect{};
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <class R> void SweepConstructors(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  CVyrRoiCoords coords;
  coords = shape.points;
  coords.SetLabel(7);
  // Each form, built on the heap as a host builds its regions.
  Sweep("construct (image)", shape.name, [&](unsigned int k) {
    std::unique_ptr<R> region;
    const bool failed = FailsAt(k, [&] { region = std::make_unique<R>(&image); });
    EXPECT_EQ(region == nullptr, failed);
    return failed;
  });
  Sweep("construct (coords)", shape.name, [&](unsigned int k) {
    std::unique_ptr<R> region;
    const bool failed = FailsAt(k, [&] { region = std::make_unique<R>(&image, coords); });
    if (!failed) {
      EXPECT_TRUE(SamplesOf(*region) == expected.samples);
    }
    return failed;
  });
  Sweep("construct (points)", shape.name, [&](unsigned int k) {
    std::unique_ptr<R> region;
    const bool failed = FailsAt(k, [&] { region = std::make_unique<R>(&image, shape.points); });
    if (!failed) {
      EXPECT_TRUE(SamplesOf(*region) == expected.samples);
    }
    return failed;
  });
}

template <class R> void SweepCopies(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  R source(&image, shape.points);
  ASSERT_TRUE(SamplesOf(source) == expected.samples); // computed: the copy carries them
  Sweep("copy construction", shape.name, [&](unsigned int k) {
    std::unique_ptr<R> copy;
    const bool failed = FailsAt(k, [&] { copy = std::make_unique<R>(source); });
    EXPECT_TRUE(SamplesOf(source) == expected.samples);
    if (!failed) {
      EXPECT_TRUE(SamplesOf(*copy) == expected.samples);
    }
    return failed;
  });
  Sweep("assignment", shape.name, [&](unsigned int k) {
    R target(&image, shape.shorter);
    static_cast<void>(SamplesOf(target));
    const bool failed = FailsAt(k, [&] { target = source; });
    EXPECT_TRUE(SamplesOf(source) == expected.samples);
    if (failed) {
      // Whatever the target holds now, its samples are those of its points.
      CVyrRoiCoords now;
      EXPECT_TRUE(target.GetLogicalCoords(&now));
      R fresh(&image, now);
      EXPECT_TRUE(SamplesOf(target) == SamplesOf(fresh))
          << "after allocation " << k << " failed, the target kept the samples of its old points";
      // Usable: given the source's points anew, the target samples them.
      EXPECT_TRUE(target.SetLogicalCoords(shape.points));
      EXPECT_TRUE(SamplesOf(target) == expected.samples);
      target = source;
    }
    EXPECT_TRUE(SamplesOf(target) == expected.samples);
    return failed;
  });
}

template <class R> void SweepSetLogicalCoords(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> before(&image, shape.points);
  const SExpected<R> after(&image, shape.longer);
  CVyrRoiCoords longer;
  longer = shape.longer;
  longer.SetThickness(2.5);
  longer.SetLabel(9);
  for (const bool withAttributes : {false, true}) {
    Sweep(withAttributes ? "SetLogicalCoords (coords)" : "SetLogicalCoords (points)", shape.name, [&](unsigned int k) {
      CVyrRoiCoords given;
      given = shape.points;
      R region(&image, given);
      static_cast<void>(SamplesOf(region));
      const bool failed =
          FailsAt(k, [&] { withAttributes ? region.SetLogicalCoords(longer) : region.SetLogicalCoords(shape.longer); });
      CVyrRoiCoords now;
      EXPECT_TRUE(region.GetLogicalCoords(&now));
      if (failed) {
        // The old points and attributes, and their samples, are kept.
        EXPECT_TRUE(now == given);
        EXPECT_TRUE(SamplesOf(region) == before.samples);
        EXPECT_TRUE(withAttributes ? region.SetLogicalCoords(longer) : region.SetLogicalCoords(shape.longer));
      }
      EXPECT_TRUE(SamplesOf(region) == after.samples);
      return failed;
    });
  }
}

template <class R> void SweepGetPhysicalCoords(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  Sweep("GetPhysicalCoords", shape.name, [&](unsigned int k) {
    R region(&image, shape.points);
    const TVyrPhsPointList original{{-1.0, -2.0}};
    TVyrPhsPointList out = original;
    const bool failed = FailsAt(k, [&] { region.GetPhysicalCoords(&out); });
    if (failed) {
      EXPECT_TRUE(out == original);
      EXPECT_TRUE(region.GetPhysicalCoords(&out));
    }
    EXPECT_TRUE(out == expected.samples);
    return failed;
  });
}

template <class R> void SweepSetPhysicalCoords(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  TVyrPhsPointList installed;
  for (int i = 0; i < 40; ++i) {
    installed.Add(TVyrPhsPoint(0.25 * i, 15.0 - 0.25 * i));
  }
  Sweep("SetPhysicalCoords", shape.name, [&](unsigned int k) {
    R region(&image, shape.points);
    static_cast<void>(SamplesOf(region));
    const bool failed = FailsAt(k, [&] { region.SetPhysicalCoords(installed); });
    if (failed) {
      EXPECT_TRUE(SamplesOf(region) == expected.samples);
      EXPECT_TRUE(region.SetPhysicalCoords(installed));
    }
    EXPECT_TRUE(SamplesOf(region) == installed);
    return failed;
  });
}

template <class R> void SweepExtractImg(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  // Into an untyped destination, and into a double one of another shape that
  // holds values.
  for (const bool prefilled : {false, true}) {
    Sweep(prefilled ? "ExtractImg (filled)" : "ExtractImg (untyped)", shape.name, [&](unsigned int k) {
      R region(&image, shape.points);
      CVyrImage dst;
      if (prefilled) {
        EXPECT_EQ(dst.Create(3, 2, VYR_PIXEL_F64, 2), CVyrImage::ERR_NONE);
        EXPECT_EQ(dst.SetValue(1, 1, 42.5, 1), CVyrImage::ERR_NONE);
      }
      const CVyrImage original = dst;
      const bool failed = FailsAt(k, [&] { region.ExtractImg(&dst, true); });
      if (failed) {
        EXPECT_TRUE(SameImage(dst, original));
        EXPECT_TRUE(region.ExtractImg(&dst, true));
      }
      EXPECT_TRUE(SameImage(dst, prefilled ? expected.exact : expected.profile));
      return failed;
    });
  }
}

template <class R> void SweepInjectImg(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  CVyrImage src;
  ASSERT_EQ(src.Create(static_cast<int>(expected.samples.GetSize()), 1, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  for (int i = 0; i < src.GetWidth(); ++i) {
    EXPECT_EQ(src.SetValue(i, 0, 255.0 - i), CVyrImage::ERR_NONE);
  }
  CVyrImage injected = image;
  {
    R region(&injected, shape.points);
    ASSERT_TRUE(region.InjectImg(&src));
  }
  Sweep("InjectImg", shape.name, [&](unsigned int k) {
    CVyrImage target = image;
    R region(&target, shape.points);
    const bool failed = FailsAt(k, [&] { region.InjectImg(&src); });
    if (failed) {
      EXPECT_TRUE(SameImage(target, image));
      EXPECT_TRUE(region.InjectImg(&src));
    }
    EXPECT_TRUE(SameImage(target, injected));
    return failed;
  });
}

template <class R> void SweepGetBoundingRect(const SShape& shape) {
  CVyrImage image = Ramp();
  const SExpected<R> expected(&image, shape.points);
  const unsigned int points = Sweep(
      "GetBoundingRect", shape.name,
      [&](unsigned int k) {
        R region(&image, shape.points);
        const RECT original{-1, -2, -3, -4};
        RECT rect = original;
        const bool failed = FailsAt(k, [&] { region.GetBoundingRect(&rect); });
        if (failed) {
          EXPECT_TRUE(SameRect(rect, original));
          region.GetBoundingRect(&rect);
        }
        EXPECT_TRUE(SameRect(rect, expected.rect));
        return failed;
      },
      true);
  // The line's rectangle comes from its end points alone.
  if (!shape.arc) {
    EXPECT_EQ(points, 0u);
  }
}

template <class F> void ForEachShape(F run) {
  for (const SShape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    shape.arc ? run(static_cast<CVyrRxArc*>(nullptr), shape) : run(static_cast<CVyrRxLine*>(nullptr), shape);
  }
}

template <class P> using RegionOf = std::remove_pointer_t<P>;

TEST(VyrAllocFailure, Constructors) {
  ForEachShape([](auto tag, const SShape& s) { SweepConstructors<RegionOf<decltype(tag)>>(s); });
}

TEST(VyrAllocFailure, CopyConstructionAndAssignment) {
  ForEachShape([](auto tag, const SShape& s) { SweepCopies<RegionOf<decltype(tag)>>(s); });
}

TEST(VyrAllocFailure, SetLogicalCoords) {
  ForEachShape([](auto tag, const SShape& s) { SweepSetLogicalCoords<RegionOf<decltype(tag)>>(s); });
}

TEST(VyrAllocFailure, GetAndSetPhysicalCoords) {
  ForEachShape([](auto tag, const SShape& s) {
    SweepGetPhysicalCoords<RegionOf<decltype(tag)>>(s);
    SweepSetPhysicalCoords<RegionOf<decltype(tag)>>(s);
  });
}

TEST(VyrAllocFailure, ExtractAndInject) {
  ForEachShape([](auto tag, const SShape& s) {
    SweepExtractImg<RegionOf<decltype(tag)>>(s);
    SweepInjectImg<RegionOf<decltype(tag)>>(s);
  });
}

TEST(VyrAllocFailure, GetBoundingRect) {
  ForEachShape([](auto tag, const SShape& s) { SweepGetBoundingRect<RegionOf<decltype(tag)>>(s); });
}

} // namespace
