// Fuzz target: the PNG, TIFF, JPEG and GIF readers (CVyrImageFile::Read and
// ReadInfo) on arbitrary bytes, with small size limits in force.
//
// The input is written to a scratch file and read with limits of 1024 pixels
// a side, 4 MiB a page and 16 MiB a file. Checks:
//   - a refused file leaves the caller's pages as they were, reports no
//     format and an error that starts with the file name;
//   - an accepted file has the format of its signature, at least one page (a
//     PNG or JPEG exactly one), and every page is a typed, non-empty image
//     within the limits, of the format that ReadInfo declares for it;
//   - the limits hold exactly: the same file is accepted with the side and
//     file limits equal to what it holds, and refused with any limit one
//     below;
//   - nothing is lost: the pages written to a TIFF file (and a PNG file when
//     the format allows) read back with the same format and samples.
#include "VyrFuzzImage.h"
#include "VyrFuzzInput.h"
#include "VyrFuzzScratch.h"

#include <vyr/VyrImageFile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The scratch files, by their place in the list of extensions.
enum : std::size_t { kInput, kTiff, kPng };

SVyrReadLimits FuzzLimits() {
  SVyrReadLimits limits;
  limits.maxDimension = 1024;
  limits.maxPageBytes = std::uint64_t{4} << 20;
  limits.maxTotalBytes = std::uint64_t{16} << 20;
  return limits;
}

std::uint64_t PageBytes(const CVyrImage& page) {
  return static_cast<std::uint64_t>(page.GetWidth()) * static_cast<std::uint64_t>(page.GetHeight()) *
         static_cast<std::uint64_t>(page.GetChannels()) * VyrPixelTypeSize(page.GetPixelType());
}

bool SamePages(const std::vector<CVyrImage>& a, const std::vector<CVyrImage>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const SVyrFuzzImageState state(a[i]);
    if (state.width != b[i].GetWidth() || state.height != b[i].GetHeight() || state.channels != b[i].GetChannels() ||
        state.type != b[i].GetPixelType() || !VyrFuzzSameSamples(state.samples, VyrFuzzSamples(b[i]))) {
      return false;
    }
  }
  return true;
}

EVyrImageFormat SignatureFormat(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= sizeof(kPng) && std::equal(kPng, kPng + sizeof(kPng), data)) {
    return VYR_FORMAT_PNG;
  }
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
    return VYR_FORMAT_JPEG;
  }
  if (size >= 6 && (std::equal(data, data + 6, "GIF87a") || std::equal(data, data + 6, "GIF89a"))) {
    return VYR_FORMAT_GIF;
  }
  if (size >= 4) {
    const bool little = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    if (little || big) {
      return VYR_FORMAT_TIFF;
    }
  }
  return VYR_FORMAT_NONE;
}

/// Reads `path` with `limits` into `*pages` and gives the format read; on a
/// refusal checks that nothing changed and gives VYR_FORMAT_NONE.
EVyrImageFormat ReadWith(const std::string& path, const SVyrReadLimits& limits, std::vector<CVyrImage>* pages) {
  CVyrImageFile file;
  file.SetLimits(limits);
  std::vector<CVyrImage> sentinel(1);
  VYR_FUZZ_CHECK(sentinel[0].Create(2, 1, VYR_PIXEL_U16, 3) == CVyrImage::ERR_NONE);
  std::vector<CVyrImage> out = sentinel;
  if (!file.Read(path, &out)) {
    VYR_FUZZ_CHECK(SamePages(out, sentinel));
    VYR_FUZZ_CHECK(file.GetFormat() == VYR_FORMAT_NONE);
    VYR_FUZZ_CHECK(file.GetError().rfind(path + ": ", 0) == 0);
    return VYR_FORMAT_NONE;
  }
  VYR_FUZZ_CHECK(file.GetFormat() != VYR_FORMAT_NONE);
  *pages = std::move(out);
  return file.GetFormat();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const CVyrFuzzScratch scratch("image-file", {".bin", ".tif", ".png"});
  struct SCleanUp {
    ~SCleanUp() { scratch.Remove(); }
  } cleanUp;
  {
    std::ofstream stream(scratch.Path(kInput), std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    VYR_FUZZ_CHECK(stream.good());
  }
  const SVyrReadLimits limits = FuzzLimits();
  std::vector<CVyrImage> pages;
  const EVyrImageFormat format = ReadWith(scratch.Path(kInput), limits, &pages);
  if (format == VYR_FORMAT_NONE) {
    return 0;
  }
  VYR_FUZZ_CHECK(format == SignatureFormat(data, size));
  VYR_FUZZ_CHECK(!pages.empty());
  VYR_FUZZ_CHECK((format != VYR_FORMAT_PNG && format != VYR_FORMAT_JPEG) || pages.size() == 1);
  // What the headers declare is what was read.
  CVyrImageFile info;
  info.SetLimits(limits);
  std::vector<SVyrPageFormat> formats;
  VYR_FUZZ_CHECK(info.ReadInfo(scratch.Path(kInput), &formats));
  VYR_FUZZ_CHECK(info.GetFormat() == format);
  VYR_FUZZ_CHECK(formats.size() == pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    VYR_FUZZ_CHECK(formats[i].width == pages[i].GetWidth() && formats[i].height == pages[i].GetHeight() &&
                   formats[i].type == pages[i].GetPixelType() && formats[i].channels == pages[i].GetChannels());
  }

  std::uint64_t total = 0;
  std::uint64_t largestPage = 0;
  int largestSide = 0;
  for (const CVyrImage& page : pages) {
    VYR_FUZZ_CHECK(!page.IsEmpty());
    VYR_FUZZ_CHECK(page.GetChannels() >= 1 && page.GetChannels() <= 4);
    VYR_FUZZ_CHECK(VyrPixelTypeSize(page.GetPixelType()) != 0);
    VYR_FUZZ_CHECK(format != VYR_FORMAT_PNG || page.GetPixelType() == VYR_PIXEL_U8 ||
                   page.GetPixelType() == VYR_PIXEL_U16);
    VYR_FUZZ_CHECK((format != VYR_FORMAT_JPEG && format != VYR_FORMAT_GIF) || page.GetPixelType() == VYR_PIXEL_U8);
    largestSide = std::max({largestSide, page.GetWidth(), page.GetHeight()});
    largestPage = std::max(largestPage, PageBytes(page));
    // A frame of a GIF counts its object too.
    total += PageBytes(page) + (format == VYR_FORMAT_GIF ? SVyrReadLimits::kPageOverheadBytes : 0);
  }
  VYR_FUZZ_CHECK(static_cast<std::uint64_t>(largestSide) <= limits.maxDimension);
  VYR_FUZZ_CHECK(largestPage <= limits.maxPageBytes);
  VYR_FUZZ_CHECK(total <= limits.maxTotalBytes);

  // The limits hold to the pixel and the byte. (A page may take more memory
  // than its pixels while it is read, a tile larger than the page for one, so
  // the page limit is only shown to refuse one byte less.)
  SVyrReadLimits exact = limits;
  exact.maxDimension = static_cast<std::uint32_t>(largestSide);
  exact.maxTotalBytes = total;
  std::vector<CVyrImage> again;
  VYR_FUZZ_CHECK(ReadWith(scratch.Path(kInput), exact, &again) == format);
  VYR_FUZZ_CHECK(SamePages(again, pages));
  SVyrReadLimits tighter = exact;
  tighter.maxDimension -= 1;
  VYR_FUZZ_CHECK(ReadWith(scratch.Path(kInput), tighter, &again) == VYR_FORMAT_NONE);
  tighter = exact;
  tighter.maxPageBytes = largestPage - 1;
  VYR_FUZZ_CHECK(ReadWith(scratch.Path(kInput), tighter, &again) == VYR_FORMAT_NONE);
  tighter = exact;
  tighter.maxTotalBytes -= 1;
  VYR_FUZZ_CHECK(ReadWith(scratch.Path(kInput), tighter, &again) == VYR_FORMAT_NONE);

  // Written and read back, the pages are the same.
  CVyrImageFile writer;
  VYR_FUZZ_CHECK(writer.Write(scratch.Path(kTiff), pages));
  VYR_FUZZ_CHECK(ReadWith(scratch.Path(kTiff), limits, &again) == VYR_FORMAT_TIFF);
  VYR_FUZZ_CHECK(SamePages(again, pages));
  const EVyrPixelType type = pages[0].GetPixelType();
  if (pages.size() == 1 && (type == VYR_PIXEL_U8 || type == VYR_PIXEL_U16)) {
    VYR_FUZZ_CHECK(writer.Write(scratch.Path(kPng), pages));
    VYR_FUZZ_CHECK(ReadWith(scratch.Path(kPng), limits, &again) == VYR_FORMAT_PNG);
    VYR_FUZZ_CHECK(SamePages(again, pages));
  }
  return 0;
}
