#include "VyrKymograph.h"

#include "VyrPathProfile.h"
#include "VyrRegionFactory.h"
#include "VyrToolError.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// Every page must match page 0: a smaller page would read zeros where the
// path leaves it, without a word.
void CheckPages(const std::vector<CVyrImage>& pages) {
  const CVyrImage& first = pages.front();
  const int channels = first.GetChannels();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (pages[p].GetChannels() != channels) {
      throw CVyrToolError("--kymograph: page " + std::to_string(p) + " has " + std::to_string(pages[p].GetChannels()) +
                          " channels, page 0 has " + std::to_string(channels));
    }
    if (pages[p].GetWidth() != first.GetWidth() || pages[p].GetHeight() != first.GetHeight()) {
      throw CVyrToolError("--kymograph: page " + std::to_string(p) + " is " + std::to_string(pages[p].GetWidth()) +
                          " x " + std::to_string(pages[p].GetHeight()) + ", page 0 is " +
                          std::to_string(first.GetWidth()) + " x " + std::to_string(first.GetHeight()) +
                          ": the pages of a kymograph must have one size");
    }
  }
}

// Row `row` of `base` (the kymograph's first byte, taken once: the writable
// GetData counts as a change of the image and must not run on many threads).
float* RowOf(std::uint8_t* base, const CVyrImage& kymograph, std::size_t row) {
  return reinterpret_cast<float*>(base + static_cast<std::ptrdiff_t>(row) * kymograph.GetStride());
}

} // namespace

void VyrForEachPage(std::size_t count, int workers, const std::function<void(std::size_t)>& work) {
  std::vector<std::exception_ptr> errors(count);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailed{count};
  const auto run = [&] {
    for (;;) {
      const std::size_t p = next.fetch_add(1);
      // Pages below a failed one still run: every page a single worker would
      // have read before it fails is read, and its error wins.
      if (p >= count || p > firstFailed.load()) {
        return;
      }
      try {
        work(p);
      } catch (...) {
        errors[p] = std::current_exception();
        std::size_t seen = firstFailed.load();
        while (p < seen && !firstFailed.compare_exchange_weak(seen, p)) {
        }
      }
    }
  };
  const std::size_t threads = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(workers, 1)));
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break; // fewer threads: the others share the pages
    }
  }
  run();
  for (std::thread& helper : helpers) {
    helper.join();
  }
  for (const std::exception_ptr& error : errors) {
    if (error) {
      std::rethrow_exception(error);
    }
  }
}

CVyrImage VyrMakeKymograph(const SVyrRegionShape& shape, const TVyrPhsPointList& samples, std::vector<CVyrImage>& pages,
                           bool bilinear, int workers) {
  CheckPages(pages);
  const int channels = pages.front().GetChannels();
  CVyrImage kymograph;
  kymograph.Create(static_cast<int>(samples.GetSize()), static_cast<int>(pages.size()), VYR_PIXEL_F32, channels);
  auto* base = static_cast<std::uint8_t*>(kymograph.GetData());
  VyrForEachPage(pages.size(), workers, [&](std::size_t p) {
    // Row p of the kymograph, wrapped: the extraction writes into it in place.
    CVyrImage row;
    row.Attach(RowOf(base, kymograph, p), kymograph.GetWidth(), 1, kymograph.GetStride(), VYR_PIXEL_F32, channels);
    const auto region = VyrNewRegion(shape, &pages[p]);
    region->SetPhysicalCoords(samples);
    if (!region->ExtractImg(&row, bilinear)) {
      throw CVyrToolError("--kymograph: the values of page " + std::to_string(p) + " cannot be read");
    }
  });
  return kymograph;
}

std::vector<CVyrImage> VyrMakePathKymograph(const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                            const std::vector<CVyrImage>& pages, int workers) {
  CheckPages(pages);
  const int channels = pages.front().GetChannels();
  const int rows = options.reduce == VYR_REDUCE_NONE ? options.width : 1;
  const unsigned int n = path.GetSampleCount();
  std::vector<CVyrImage> kymographs(static_cast<std::size_t>(rows));
  std::vector<std::uint8_t*> bases;
  for (CVyrImage& kymograph : kymographs) {
    kymograph.Create(static_cast<int>(n), static_cast<int>(pages.size()), VYR_PIXEL_F32, channels);
    bases.push_back(static_cast<std::uint8_t*>(kymograph.GetData()));
  }
  VyrForEachPage(pages.size(), workers, [&](std::size_t p) {
    // A profiler of this page alone: its cubic coefficients go with it.
    const CVyrProfiler profiler(&pages[p]);
    const CVyrProfileValues values =
        VyrReadPath(profiler, path, options, "--kymograph: page " + std::to_string(p) + ": ");
    const auto ch = static_cast<std::size_t>(channels);
    for (int r = 0; r < rows; ++r) {
      const std::size_t k = static_cast<std::size_t>(r);
      float* out = RowOf(bases[k], kymographs[k], p);
      const double* in = values.GetData() + k * n * ch;
      for (std::size_t j = 0; j < n * ch; ++j) {
        out[j] = static_cast<float>(in[j]);
      }
    }
  });
  return kymographs;
}

std::vector<SVyrPageStats> VyrPageStatistics(const SVyrProfile& base, const SVyrRegionShape& shape, bool bilinear,
                                             const CVyrProfilePath* path, const SVyrProfileOptions& options,
                                             std::vector<CVyrImage>& pages, int workers) {
  CheckPages(pages);
  std::vector<SVyrPageStats> stats(pages.size());
  VyrForEachPage(pages.size(), workers, [&](std::size_t p) {
    SVyrProfile profile;
    if (path != nullptr) {
      profile = VyrMeasurePathProfile(*path, pages[p], options);
    } else {
      // The base's samples on this page: the same points, so the same
      // inside flags.
      CVyrImage values;
      values.SetEmpty(VYR_PIXEL_F64, pages[p].GetChannels());
      const auto region = VyrNewRegion(shape, &pages[p]);
      region->SetPhysicalCoords(base.samples);
      if (!region->ExtractImg(&values, bilinear)) {
        throw CVyrToolError("--stats: the values of page " + std::to_string(p) + " cannot be read");
      }
      const auto* first = static_cast<const double*>(values.GetData());
      profile.channels = values.GetChannels();
      profile.values.assign(first, first + base.samples.GetSize() * static_cast<std::size_t>(profile.channels));
      profile.inside = base.inside;
    }
    profile.distance = base.distance;
    stats[p] = {static_cast<int>(p), VyrProfileStatistics(profile)};
  });
  return stats;
}
