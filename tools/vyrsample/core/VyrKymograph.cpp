/*
 * Profiles one path on each page of a range and gathers the results by row, as float32 images or
 * as statistics taken in double. The three page loops share a pattern: the result is allocated at
 * full size first, then forEach hands the callback a row r, a page number p and the page. The
 * callback checks the page against the reference before it reads anything and writes only what
 * belongs to r, so the workers need no lock among themselves.
 */
#include "VyrKymograph.h"

#include "VyrPathProfile.h"
#include "VyrRegionFactory.h"
#include "VyrToolError.h"

#include <algorithm>
#include <cstdint>

namespace {

// Every page must match the reference page: a smaller page would read zeros
// where the path leaves it, without a word.
void CheckPage(int p, const CVyrImage& page, const CVyrImage& reference, int referencePage) {
  const std::string name = "--kymograph: page " + std::to_string(p);
  const std::string other = "page " + std::to_string(referencePage);
  // Rows are laid out with the reference's channel count, so a page with another count would not
  // fit the row it is written to.
  if (page.GetChannels() != reference.GetChannels()) {
    throw CVyrToolError(name + " has " + std::to_string(page.GetChannels()) + " channels, " + other + " has " +
                        std::to_string(reference.GetChannels()));
  }
  if (page.GetWidth() != reference.GetWidth() || page.GetHeight() != reference.GetHeight()) {
    throw CVyrToolError(name + " is " + std::to_string(page.GetWidth()) + " x " + std::to_string(page.GetHeight()) +
                        ", " + other + " is " + std::to_string(reference.GetWidth()) + " x " +
                        std::to_string(reference.GetHeight()) + ": the pages of a kymograph must have one size");
  }
}

// Row `row` of `base` (the kymograph's first byte, taken once: the writable
// GetData counts as a change of the image and must not run on many threads).
float* RowOf(std::uint8_t* base, const CVyrImage& kymograph, std::size_t row) {
  // The stride counts bytes, so the offset is added to the byte pointer before the cast to float.
  return reinterpret_cast<float*>(base + static_cast<std::ptrdiff_t>(row) * kymograph.GetStride());
}

} // namespace

CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, const SVyrPageSource& pages,
                           const CVyrImage& reference, int referencePage, bool bilinear, int workers) {
  const int channels = reference.GetChannels();
  CVyrImage kymograph;
  kymograph.Create(static_cast<int>(samples.GetSize()), pages.range.count, VYR_PIXEL_F32, channels);
  auto* base = static_cast<std::uint8_t*>(kymograph.GetData());
  pages.forEach(workers, [&](std::size_t r, int p, CVyrImage& page) {
    CheckPage(p, page, reference, referencePage);
    // Row r of the kymograph, wrapped: the extraction writes into it in place.
    CVyrImage row;
    // A one-row image over the kymograph's own memory, with its width, type and channels, so the
    // extracted values need no copy afterwards.
    row.Attach(RowOf(base, kymograph, r), kymograph.GetWidth(), 1, kymograph.GetStride(), VYR_PIXEL_F32, channels);
    const auto region = VyrNewRegion(shape, &page);
    region->SetPhysicalCoords(samples);
    if (!region->ExtractImg(&row, bilinear)) {
      throw CVyrToolError("--kymograph: the values of page " + std::to_string(p) + " cannot be read");
    }
  });
  return kymograph;
}

std::vector<CVyrImage> VyrMakePathKymograph(const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                            const SVyrPageSource& pages, const CVyrImage& reference, int referencePage,
                                            int workers) {
  const int channels = reference.GetChannels();
  // Unreduced, a width of 5 gives five images, one for each offset; any other reduction gives one.
  const int rows = options.reduce == VYR_REDUCE_NONE ? options.width : 1;
  const unsigned int n = path.GetSampleCount();
  std::vector<CVyrImage> kymographs(static_cast<std::size_t>(rows));
  std::vector<std::uint8_t*> bases;
  for (CVyrImage& kymograph : kymographs) {
    kymograph.Create(static_cast<int>(n), pages.range.count, VYR_PIXEL_F32, channels);
    // The writable pointers are collected here, before the workers start, for the reason given at
    // RowOf.
    bases.push_back(static_cast<std::uint8_t*>(kymograph.GetData()));
  }
  pages.forEach(workers, [&](std::size_t r, int p, CVyrImage& page) {
    CheckPage(p, page, reference, referencePage);
    // A profiler of this page alone: its cubic coefficients go with it.
    const CVyrProfiler profiler(&page);
    const CVyrProfileValues values =
        VyrReadPath(profiler, path, options, "--kymograph: page " + std::to_string(p) + ": ");
    const auto ch = static_cast<std::size_t>(channels);
    for (int k = 0; k < rows; ++k) {
      const auto image = static_cast<std::size_t>(k);
      float* out = RowOf(bases[image], kymographs[image], r);
      // The values lie row after row, each n samples of ch interleaved channels: with n = 100 and
      // ch = 3, row 2 starts at 600.
      const double* in = values.GetData() + image * n * ch;
      for (std::size_t j = 0; j < n * ch; ++j) {
        out[j] = static_cast<float>(in[j]);
      }
    }
  });
  return kymographs;
}

std::vector<SVyrPageStats> VyrPageStatistics(const SVyrProfile& base, const SVyrRegionShape& shape, bool bilinear,
                                             const CVyrProfilePath* path, const SVyrProfileOptions& options,
                                             const SVyrPageSource& pages, const CVyrImage& reference, int referencePage,
                                             int workers) {
  // Sized up front so that each callback assigns its own element and the vector never grows while
  // workers run.
  std::vector<SVyrPageStats> stats(static_cast<std::size_t>(pages.range.count));
  pages.forEach(workers, [&](std::size_t r, int p, CVyrImage& page) {
    CheckPage(p, page, reference, referencePage);
    SVyrProfile profile;
    if (path != nullptr) {
      profile = VyrMeasurePathProfile(*path, page, options);
    } else {
      // The base's samples on this page: the same points, so the same
      // inside flags.
      CVyrImage values;
      // The F64 type set here is what the cast to const double below relies on.
      values.SetEmpty(VYR_PIXEL_F64, page.GetChannels());
      const auto region = VyrNewRegion(shape, &page);
      region->SetPhysicalCoords(base.samples);
      if (!region->ExtractImg(&values, bilinear)) {
        throw CVyrToolError("--stats: the values of page " + std::to_string(p) + " cannot be read");
      }
      const auto* first = static_cast<const double*>(values.GetData());
      profile.channels = values.GetChannels();
      profile.values.assign(first, first + base.samples.GetSize() * static_cast<std::size_t>(profile.channels));
      profile.inside = base.inside;
    }
    // Both branches take the base's distances: the region branch has set none, and the statistics
    // of all pages then share one axis.
    profile.distance = base.distance;
    stats[r] = {p, VyrProfileStatistics(profile)};
  });
  return stats;
}

// 1000 samples, 50 rows, 3 channels and 2 images take 1000 * 50 * 3 * 4 * 2 = 1200000 bytes.
// Negative rows count as 0, while channels and images below 1 count as 1. The factors are widened
// to 64 bits before they are multiplied, so a product past 32 bits is kept.
std::uint64_t VyrKymographBytes(std::size_t samples, int rows, int channels, int images) {
  return static_cast<std::uint64_t>(samples) * static_cast<std::uint64_t>(std::max(rows, 0)) *
         static_cast<std::uint64_t>(std::max(channels, 1)) * 4u * static_cast<std::uint64_t>(std::max(images, 1));
}
