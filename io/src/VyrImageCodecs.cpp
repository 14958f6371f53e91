/*
 * Ties each image format to its signature test, its readers and, where there is one, its writer in
 * one constant table, and holds the shared read path for formats of one page. Callers walk the
 * table through a span; a one-page codec passes its reader to VyrReadOnePage, which opens the
 * file, settles whether pixels are wanted and hands the page over.
 */
#include "VyrImageCodec.h"

#include "VyrGifCodec.h"
#include "VyrJpegCodec.h"
#include "VyrPngCodec.h"
#include "VyrTiffCodec.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kPngSuffixes[] = {"png", nullptr};
constexpr const char* kTiffSuffixes[] = {"tif", "tiff", nullptr};
constexpr const char* kJpegSuffixes[] = {"jpg", "jpeg", nullptr};
constexpr const char* kGifSuffixes[] = {"gif", nullptr};

// A null writer keeps a format's suffixes from being taken as output names: "x.gif" can be read
// but not written.
constexpr SVyrImageCodec kCodecs[] = {
    {VYR_FORMAT_PNG, "PNG", kPngSuffixes, VyrIsPngSignature, VyrReadPngInfo, VyrReadPng, VyrWritePng},
    {VYR_FORMAT_TIFF, "TIFF", kTiffSuffixes, VyrIsTiffSignature, VyrReadTiffInfo, VyrReadTiff, VyrWriteTiff},
    {VYR_FORMAT_JPEG, "JPEG", kJpegSuffixes, VyrIsJpegSignature, VyrReadJpegInfo, VyrReadJpeg, nullptr},
    {VYR_FORMAT_GIF, "GIF", kGifSuffixes, VyrIsGifSignature, VyrReadGifInfo, VyrReadGif, nullptr},
};

} // namespace

std::span<const SVyrImageCodec> VyrImageCodecs() noexcept { return kCodecs; }

bool VyrReadOnePage(TVyrOnePageReader readPage, const std::string& path, const SVyrReadLimits& limits,
                    std::vector<SVyrPageFormat>* formats, const SVyrPageSink* sink, std::string* reason) {
  struct SCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  const std::unique_ptr<std::FILE, SCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *reason = std::string("cannot open (") + std::strerror(errno) + ")";
    return false;
  }
  // The only page has index 0. A range of 2 to 5 leaves it undecoded, yet its declaration is still
  // read and the call succeeds.
  const bool decode = sink != nullptr && sink->first <= 0 && sink->last >= 0;
  SVyrPageFormat format;
  CVyrImage image;
  if (!readPage(file.get(), limits, &format, decode ? &image : nullptr, reason)) {
    return false;
  }
  formats->assign(1, format);
  if (decode) {
    sink->take(0, std::move(image));
  }
  return true;
}
