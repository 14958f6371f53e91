/*
 * Samples each page of a stack along that page's own path and stacks the profiles as the rows of
 * float images. VyrMakeTrackPaths turns the track into one path per page, which
 * VyrMakeTrackKymograph looks up by page number while the page source hands it the pages.
 * VyrTrackRegionsText writes the same per-page coordinates as text that VyrReadTrack can read
 * back.
 */
#include "VyrTrackKymograph.h"

#include "VyrKymograph.h"
#include "VyrNumberText.h"
#include "VyrPathProfile.h"
#include "VyrToolError.h"

#include <algorithm>
#include <cstdint>
#include <limits>

std::vector<CVyrProfilePath> VyrMakeTrackPaths(const SVyrProfileRequest& request, const CVyrTrack& track,
                                               std::size_t pages) {
  std::vector<CVyrProfilePath> paths;
  paths.reserve(pages);
  SVyrProfileRequest page = request;
  // The track's coordinates are doubles and go into `vertices`, which a line uses only when it is
  // inclusive.
  page.inclusive = request.region.kind == VYR_REGION_LINE;
  for (std::size_t p = 0; p < pages; ++p) {
    page.vertices = track.At(static_cast<int>(p));
    try {
      paths.push_back(VyrMakeProfilePath(page, nullptr));
    } catch (const CVyrToolError& e) {
      throw CVyrToolError(request.track + ": page " + std::to_string(p) + ": " + e.what());
    }
  }
  return paths;
}

std::vector<CVyrImage> VyrMakeTrackKymograph(const std::vector<CVyrProfilePath>& paths,
                                             const SVyrProfileOptions& options, const SVyrPageSource& pages,
                                             const CVyrImage& reference, int referencePage, int workers) {
  const int channels = reference.GetChannels();
  // Without reduction each offset across the band keeps its own profile and gets its own image.
  const int rows = options.reduce == VYR_REDUCE_NONE ? options.width : 1;
  const auto pathOf = [&](int p) -> const CVyrProfilePath& {
    if (p < 0 || static_cast<std::size_t>(p) >= paths.size()) {
      throw CVyrToolError("--track: no region for page " + std::to_string(p));
    }
    return paths[static_cast<std::size_t>(p)];
  };
  // The images need their width before any page is read. This pass also looks up the path of every
  // row, so a page without one fails before sampling starts.
  unsigned int n = 0;
  for (std::size_t r = 0; r < static_cast<std::size_t>(pages.range.count); ++r) {
    n = std::max(n, pathOf(pages.range.PageAt(r)).GetSampleCount());
  }
  std::vector<CVyrImage> kymographs(static_cast<std::size_t>(rows));
  std::vector<std::uint8_t*> bases;
  for (CVyrImage& kymograph : kymographs) {
    kymograph.Create(static_cast<int>(n), pages.range.count, VYR_PIXEL_F32, channels);
    bases.push_back(static_cast<std::uint8_t*>(kymograph.GetData()));
  }
  pages.forEach(workers, [&](std::size_t row, int p, CVyrImage& page) {
    if (page.GetChannels() != channels || page.GetWidth() != reference.GetWidth() ||
        page.GetHeight() != reference.GetHeight()) {
      throw CVyrToolError("--kymograph: page " + std::to_string(p) + " differs from page " +
                          std::to_string(referencePage) +
                          " in size or channels: the pages of a kymograph must have one size");
    }
    const CVyrProfilePath& path = pathOf(p);
    const CVyrProfiler profiler(&page);
    const CVyrProfileValues values =
        VyrReadPath(profiler, path, options, "--kymograph: page " + std::to_string(p) + ": ");
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t count = path.GetSampleCount();
    for (int r = 0; r < rows; ++r) {
      const std::size_t k = static_cast<std::size_t>(r);
      // The stride counts bytes, hence the byte pointers. Each call writes only to its own row of
      // each image.
      auto* out = reinterpret_cast<float*>(bases[k] + static_cast<std::ptrdiff_t>(row) * kymographs[k].GetStride());
      // Values are ordered by offset, then sample, then channel: with 100 samples and 3 channels,
      // offset 1 starts at 300.
      const double* in = values.GetData() + k * count * ch;
      for (std::size_t j = 0; j < count * ch; ++j) {
        out[j] = static_cast<float>(in[j]);
      }
      // For 80 samples in an image 100 wide with 3 channels, floats 240 to 299 become NaN, which
      // marks them as having no sample rather than a value of zero.
      std::fill(out + count * ch, out + std::size_t{n} * ch, std::numeric_limits<float>::quiet_NaN());
    }
  });
  return kymographs;
}

std::string VyrTrackRegionsText(const CVyrTrack& track, std::size_t pages) {
  std::string text = "page";
  const std::size_t count = track.GetCoordCount();
  for (std::size_t i = 0; i < count; ++i) {
    text += (i % 2 == 0 ? ",x" : ",y") + std::to_string(i / 2);
  }
  text += '\n';
  for (std::size_t p = 0; p < pages; ++p) {
    text += std::to_string(p);
    // Interpolated pages are written out too, so on reading back every page is a key frame of its
    // own.
    for (const double v : track.At(static_cast<int>(p))) {
      text += ',';
      VyrAppendDouble(text, v);
    }
    text += '\n';
  }
  return text;
}
