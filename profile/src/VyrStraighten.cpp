/*
 * Runs a profiler along a path without reducing across its width, then lays the resulting band out
 * as a double-precision image with one column per sample along the path. The profiling step fills
 * the band and the conversion copies it. The output image is replaced only after both have
 * succeeded, so a failure leaves it as it was.
 */
#include <vyr/VyrStraighten.h>

#include <vyr/VyrImage.h>

#include <cstring>
#include <limits>

bool VyrBandToImage(const CVyrProfileValues& band, CVyrImage* out) {
  const unsigned int n = band.GetSampleCount();
  const int rows = band.GetRows();
  if (out == nullptr || n == 0 || rows < 1 || rows != band.GetWidth() ||
      n > static_cast<unsigned int>(std::numeric_limits<int>::max())) {
    return false;
  }
  CVyrImage image;
  if (image.Create(static_cast<int>(n), rows, VYR_PIXEL_F64, band.GetChannels()) != CVyrImage::ERR_NONE) {
    return false;
  }
  const auto rowValues = static_cast<std::size_t>(n) * static_cast<std::size_t>(band.GetChannels());
  auto* data = static_cast<unsigned char*>(image.GetData());
  for (int r = 0; r < rows; ++r) {
    // Band rows are taken in reverse: with 5 rows, image row 0 receives band row 4.
    const double* from = band.GetData() + static_cast<std::size_t>(rows - 1 - r) * rowValues;
    std::memcpy(data + static_cast<std::ptrdiff_t>(r) * image.GetStride(), from, rowValues * sizeof(double));
  }
  *out = std::move(image);
  return true;
}

CVyrProfiler::ERR_TYPE VyrStraighten(const CVyrProfiler& profiler, const CVyrProfilePath& path,
                                     const SVyrProfileOptions& options, CVyrImage* out) {
  if (out == nullptr) {
    return CVyrProfiler::ERR_NO_OUTPUT;
  }
  SVyrProfileOptions kept = options;
  kept.reduce = VYR_REDUCE_NONE;
  CVyrProfileValues band;
  if (const CVyrProfiler::ERR_TYPE err = profiler.Profile(path, kept, &band); err != CVyrProfiler::ERR_NONE) {
    return err;
  }
  return VyrBandToImage(band, out) ? CVyrProfiler::ERR_NONE : CVyrProfiler::ERR_TOO_LARGE;
}
