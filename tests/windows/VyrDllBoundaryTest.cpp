// Objects and exceptions crossing the boundary between the test executable and
// the DLLs: an object made here and deleted through a base pointer is torn
// down by the DLL's destructors, and what the host containers throw inside a
// DLL reaches the caller here with its type.
#include <vyr/VyrSampler.h>

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <new>
#include <stdexcept>

// The exception cases rely on the limits of a 32-bit process.
static_assert(sizeof(void*) == 4, "the Windows build is 32-bit");

namespace {

/// True while the page holding `p` is committed memory of the process.
bool IsCommitted(const void* p) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(p, &info, sizeof info) == sizeof info && info.State == MEM_COMMIT;
}

/// Enough points that the heap gives the list a block of its own, released to
/// the system when the list frees it (16 bytes a point: 1 MiB).
constexpr unsigned int kLargeList = 1u << 16;

/// A region class of this executable over an exported one: counts its own
/// destruction and tells where the DLL keeps the samples.
template <class Region> class TProbe : public Region {
public:
  TProbe(CVyrImage* image, int* destroyed) : Region(image), m_pDestroyed(destroyed) {}
  TProbe(const TProbe&) = delete;
  TProbe& operator=(const TProbe&) = delete;
  ~TProbe() override { ++*m_pDestroyed; }

  const void* GetSampleStorage() const { return this->m_PhsCoords.GetStorage(); }

private:
  int* m_pDestroyed;
};

template <class Region> void ExpectDeleteThroughBaseReleasesSamples() {
  CVyrImage image;
  ASSERT_EQ(image.Create(16, 16, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  TVyrPhsPointList samples;
  samples.SetSize(kLargeList);

  int destroyed = 0;
  auto* probe = new TProbe<Region>(&image, &destroyed);
  CVyrRx* region = probe;
  // The DLL copies the list: the copy's memory is allocated there.
  ASSERT_TRUE(region->SetPhysicalCoords(samples));
  const void* storage = probe->GetSampleStorage();
  ASSERT_NE(storage, nullptr);
  ASSERT_TRUE(IsCommitted(storage));

  delete region;
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(IsCommitted(storage)) << "the DLL's destructors did not free the samples";
}

TEST(VyrDllBoundary, RegionDeletedThroughItsBaseRunsTheDllDestructors) {
  ExpectDeleteThroughBaseReleasesSamples<CVyrRxLine>();
  ExpectDeleteThroughBaseReleasesSamples<CVyrRxArc>();
}

TEST(VyrDllBoundary, RoiCoordsDeletedThroughThePointListRunTheDllDestructor) {
  auto* coords = new CVyrRoiCoords;
  coords->SetSize(2 * kLargeList); // 8 bytes a point
  coords->SetLabel(3);
  const void* storage = coords->GetStorage();
  ASSERT_TRUE(IsCommitted(storage));

  TVyrLogPointList* list = coords;
  delete list;
  EXPECT_FALSE(IsCommitted(storage));
}

TEST(VyrDllBoundary, ImageAllocationFailureReachesTheCaller) {
  CVyrImage image;
  ASSERT_EQ(image.Create(2, 3, VYR_PIXEL_U16), CVyrImage::ERR_NONE);
  // 2 GiB - 1 bytes: a valid size that a 32-bit process without the large
  // address flag can never allocate.
  EXPECT_THROW(image.Create(INT_MAX, 1, VYR_PIXEL_U8), std::bad_alloc);
  // Unwinding through the DLL left the image as it was.
  EXPECT_EQ(image.GetWidth(), 2);
  EXPECT_EQ(image.GetHeight(), 3);
  EXPECT_EQ(image.GetPixelType(), VYR_PIXEL_U16);
  EXPECT_TRUE(image.OwnsPixels());
}

TEST(VyrDllBoundary, SampleListLengthErrorReachesTheCaller) {
  // A row of 2^30 pixels wrapped without memory behind it: the samples of a
  // line across it are more than a 32-bit vector can hold, and the list
  // throws inside the sampler DLL before anything reads the pixels.
  constexpr int kWidth = 1 << 30;
  unsigned char pixel = 0;
  CVyrImage image;
  ASSERT_EQ(image.Attach(&pixel, kWidth, 1, kWidth, VYR_PIXEL_U8), CVyrImage::ERR_NONE);
  CVyrRxLine line(&image, TVyrLogPointList{{0, 0}, {kWidth, 0}});
  TVyrPhsPointList samples;
  EXPECT_THROW(line.GetPhysicalCoords(&samples), std::length_error);
  EXPECT_TRUE(samples.IsEmpty());

  // The region still works after the exception.
  ASSERT_TRUE(line.SetLogicalCoords(TVyrLogPointList{{0, 0}, {2, 0}}));
  ASSERT_TRUE(line.GetPhysicalCoords(&samples));
  EXPECT_EQ(samples, (TVyrPhsPointList{{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}}));
}

} // namespace
