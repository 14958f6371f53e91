/*
 * Reads every page at the same physical points and stacks the results as rows, so a column follows
 * one point through the pages.
 */
#include "VyrKymograph.h"

#include "VyrRegionFactory.h"
#include "VyrToolError.h"

#include <cstdint>

// `pages` must not be empty, as page 0 sets the channel count. The counts are compared before any
// extraction because all rows share one image.
CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, std::vector<CVyrImage>& pages,
                           bool bilinear) {
  const int channels = pages.front().GetChannels();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (pages[p].GetChannels() != channels) {
      throw CVyrToolError("--kymograph: page " + std::to_string(p) + " has " + std::to_string(pages[p].GetChannels()) +
                          " channels, page 0 has " + std::to_string(channels));
    }
  }
  CVyrImage kymograph;
  kymograph.Create(static_cast<int>(samples.GetSize()), static_cast<int>(pages.size()), VYR_PIXEL_F32, channels);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Row p of the kymograph, wrapped: the extraction writes into it in place.
    CVyrImage row;
    // `row` is a view of kymograph's memory, starting p strides in, so the kymograph must outlive
    // it and no copy back is needed.
    row.Attach(static_cast<std::uint8_t*>(kymograph.GetData()) + static_cast<std::ptrdiff_t>(p) * kymograph.GetStride(),
               kymograph.GetWidth(), 1, kymograph.GetStride(), VYR_PIXEL_F32, channels);
    const auto region = VyrNewRegion(shape, &pages[p]);
    region->SetPhysicalCoords(samples);
    if (!region->ExtractImg(&row, bilinear)) {
      throw CVyrToolError("--kymograph: the values of page " + std::to_string(p) + " cannot be read");
    }
  }
  return kymograph;
}
