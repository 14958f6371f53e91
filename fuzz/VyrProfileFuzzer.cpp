// Fuzz target: the profile layer and the image's value reading under it.
//
// The input is decoded into a small image of any format and a sequence of
// profiles: a path (an inclusive line or a polyline with any double
// coordinates, or the samples of a line or arc region) read with any options
// (width, reduction, order, border mode, fill value and tap type, valid or
// not). Every result is checked:
//   - invalid options and paths are refused with their own code, and the
//     result is left as it was;
//   - a profile has the path's sample count, the image's channel count and
//     one row, or one per offset without a reduction;
//   - the points of a band of width 1 are the path's samples, and every
//     inside flag is the nearest-pixel rule's;
//   - where every pixel and the fill value are finite, a nearest or linear
//     value lies between the smallest and the largest of them (both read
//     only pixels and the fill value, with weights from 0 to 1), and so do
//     the mean, median, smallest and largest across a band;
//   - the same points read again through GetValueSet give the same values.
#include "VyrFuzzImage.h"
#include "VyrFuzzInput.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiler.h>
#include <vyr/VyrRoiCoords.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int kMaxSide = 12;
// Points a profile may read here: enough for long paths and wide bands,
// little enough to keep each input fast and its memory small.
constexpr std::uint64_t kPointLimit = std::uint64_t{1} << 16;

double Coordinate(CVyrFuzzInput& in, int extent) {
  // Mostly near the image, so that paths are short; sometimes anything.
  return in.Pick(8) == 0 ? in.Coordinate(extent) : static_cast<double>(in.Range(-16, 4 * extent + 16)) / 4.0 - 2.0;
}

// False for a polyline longer than kPointLimit samples that the path would
// still accept: it is not built, to keep each input small. Longer ones (and
// NaN) are refused by the path itself before it allocates.
bool Affordable(const TVyrPhsPointList& vertices) {
  double length = 0.0;
  for (unsigned int i = 0; i + 1 < vertices.GetSize(); ++i) {
    length += std::hypot(vertices[i + 1].x - vertices[i].x, vertices[i + 1].y - vertices[i].y);
  }
  return !(length >= static_cast<double>(kPointLimit) && length < static_cast<double>(CVyrProfilePath::kMaxSamples));
}

CVyrProfilePath::ERR_TYPE MakePath(CVyrFuzzInput& in, CVyrImage& image, CVyrProfilePath& path) {
  switch (in.Pick(4)) {
  case 0:
  case 1: {
    TVyrPhsPointList vertices;
    const unsigned int count = in.Bool() ? 2 : in.Pick(5);
    for (unsigned int i = 0; i < count; ++i) {
      vertices.Add({Coordinate(in, image.GetWidth()), Coordinate(in, image.GetHeight())});
    }
    if (!Affordable(vertices)) {
      path.Clear();
      return CVyrProfilePath::ERR_TOO_LONG;
    }
    return count == 2 && in.Bool() ? path.SetLine(vertices[0].x, vertices[0].y, vertices[1].x, vertices[1].y)
                                   : path.SetPolyline(vertices);
  }
  case 2: {
    CVyrRxLine line(&image, CVyrRoiCoords{{in.Range(-2, kMaxSide + 2), in.Range(-2, kMaxSide + 2)},
                                          {in.Range(-2, kMaxSide + 2), in.Range(-2, kMaxSide + 2)}});
    return path.SetRegion(line);
  }
  default: {
    CVyrRoiCoords coords;
    const unsigned int count = 1 + in.Pick(3);
    for (unsigned int i = 0; i < count; ++i) {
      coords.Add({in.Range(-4, 16), in.Range(-4, 16)});
    }
    CVyrRxArc arc(&image, coords);
    return path.SetRegion(arc);
  }
  }
}

SVyrProfileOptions MakeOptions(CVyrFuzzInput& in) {
  SVyrProfileOptions options;
  options.width = in.Pick(16) == 0 ? in.Range(-1, 0) : 1 + static_cast<int>(in.Pick(5));
  options.reduce =
      static_cast<EVyrReduce>(in.Pick(16) == 0 ? 6 + static_cast<int>(in.Pick(3)) : static_cast<int>(in.Pick(6)));
  const int orders[] = {0, 1, 3, 0, 1, 3, 2, -1};
  options.order = orders[in.Pick(8)];
  options.mode =
      static_cast<EVyrBorderMode>(in.Pick(16) == 0 ? -1 - static_cast<int>(in.Pick(2)) : static_cast<int>(in.Pick(5)));
  options.cval = in.Pick(4) == 0 ? VyrFuzzPixelValue(in) : static_cast<double>(in.Range(-4, 4));
  options.tapType = static_cast<EVyrPixelType>(in.Pick(16) == 0 ? 0 : 1 + static_cast<int>(in.Pick(4)));
  return options;
}

CVyrProfiler::ERR_TYPE ExpectedRefusal(const SVyrProfileOptions& o, const CVyrProfilePath& path) {
  if (o.width < 1) {
    return CVyrProfiler::ERR_BAD_WIDTH;
  }
  if (!VyrIsReduce(o.reduce)) {
    return CVyrProfiler::ERR_BAD_REDUCE;
  }
  if (o.order != 0 && o.order != 1 && o.order != 3) {
    return CVyrProfiler::ERR_BAD_ORDER;
  }
  if (!VyrIsBorderMode(o.mode)) {
    return CVyrProfiler::ERR_BAD_MODE;
  }
  if (o.tapType == VYR_PIXEL_NONE) {
    return CVyrProfiler::ERR_BAD_TAP_TYPE;
  }
  if (path.GetSampleCount() == 0) {
    return CVyrProfiler::ERR_EMPTY_PATH;
  }
  if (o.width > 1 && !path.HasNormals()) {
    return CVyrProfiler::ERR_NO_NORMALS;
  }
  if (static_cast<std::uint64_t>(path.GetSampleCount()) * static_cast<std::uint64_t>(o.width) > kPointLimit) {
    return CVyrProfiler::ERR_TOO_LARGE;
  }
  return CVyrProfiler::ERR_NONE;
}

void CheckProfile(CVyrFuzzInput& in, CVyrImage& image, const CVyrProfiler& profiler, CVyrProfileValues& last) {
  CVyrProfilePath path;
  if (MakePath(in, image, path) != CVyrProfilePath::ERR_NONE) {
    VYR_FUZZ_CHECK(path.GetSampleCount() == 0);
  }
  const SVyrProfileOptions options = MakeOptions(in);
  const std::size_t held =
      static_cast<std::size_t>(last.GetRows()) * last.GetSampleCount() * static_cast<std::size_t>(last.GetChannels());
  const std::vector<double> before(last.GetData(), last.GetData() + held);
  const CVyrProfiler::ERR_TYPE err = profiler.Profile(path, options, &last);
  const CVyrProfiler::ERR_TYPE expected = ExpectedRefusal(options, path);
  VYR_FUZZ_CHECK(err == expected);
  if (err != CVyrProfiler::ERR_NONE) {
    VYR_FUZZ_CHECK(VyrFuzzSameSamples(before, std::vector<double>(last.GetData(), last.GetData() + before.size())));
    return;
  }
  const unsigned int n = path.GetSampleCount();
  const int rows = options.reduce == VYR_REDUCE_NONE ? options.width : 1;
  VYR_FUZZ_CHECK(last.GetSampleCount() == n && last.GetRows() == rows && last.GetChannels() == image.GetChannels());
  VYR_FUZZ_CHECK(last.GetPoints().GetSize() == n * static_cast<unsigned int>(options.width));
  if (options.width == 1) {
    VYR_FUZZ_CHECK(last.GetPoints() == path.GetSamples());
    for (unsigned int i = 0; i < n; ++i) {
      int px = 0;
      int py = 0;
      const TVyrPhsPoint& p = path.GetSamples()[i];
      VYR_FUZZ_CHECK(last.IsInside(0, i) == VyrFuzzNearest(p.x, p.y, image.GetWidth(), image.GetHeight(), px, py));
    }
  }

  // Read again, point by point set, through the image.
  const SVyrReadOptions read{options.order, options.mode, options.cval};
  std::vector<double> taps(static_cast<std::size_t>(last.GetPoints().GetSize()) *
                           static_cast<std::size_t>(image.GetChannels()));
  VYR_FUZZ_CHECK(image.GetValueSet(last.GetPoints(), read, taps.data(), taps.size(), nullptr, 0) ==
                 CVyrImage::ERR_NONE);
  if (options.reduce == VYR_REDUCE_NONE && options.tapType == VYR_PIXEL_F64) {
    VYR_FUZZ_CHECK(VyrFuzzSameSamples(taps, std::vector<double>(last.GetData(), last.GetData() + taps.size())));
  }

  // Bounds of nearest and linear reading.
  if (options.order == 3 || options.reduce == VYR_REDUCE_SUM || options.tapType != VYR_PIXEL_F64) {
    return;
  }
  double lo = options.cval;
  double hi = options.cval;
  bool finite = std::isfinite(options.cval);
  for (double v : VyrFuzzSamples(image)) {
    finite = finite && std::isfinite(v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // A mean sums before it divides, as numpy's does, so values near the
  // largest double may overflow to an infinity numpy gives too.
  const double largest = std::max(std::abs(lo), std::abs(hi));
  if (!finite || !std::isfinite(hi - lo) || !std::isfinite(static_cast<double>(options.width) * largest)) {
    return;
  }
  // Linear reading by differences may leave the range by rounding, by a few
  // units in the last place of its extremes.
  const double slack = 4.0 * std::numeric_limits<double>::epsilon() * largest;
  const double* v = last.GetData();
  for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * n * static_cast<std::size_t>(image.GetChannels()); ++k) {
    VYR_FUZZ_CHECK(v[k] >= lo - slack && v[k] <= hi + slack);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVyrFuzzInput in(data, size);
  CVyrImage image;
  VyrFuzzCreate(in, image, kMaxSide);
  CVyrProfiler profiler(&image);
  profiler.SetPointLimit(kPointLimit);
  CVyrProfileValues last;
  while (!in.IsEmpty()) {
    if (in.Pick(8) == 0) {
      VyrFuzzFill(in, image); // a change the cubic coefficients must follow
    }
    CheckProfile(in, image, profiler, last);
  }
  return 0;
}
