// Fuzz target: the image service, GetPixelSet and SetPixelSet.
//
// The input is decoded into one image of any pixel type and channel count,
// owned or wrapping a caller buffer with padded rows (or an empty, untyped or
// typed image), followed by a sequence of operations:
//   - Attach with arguments that may be wrong (stride, alignment, type,
//     channels, size): a refusal leaves the image as it was, an acceptance
//     only when every argument is valid;
//   - GetPixelSet with arbitrary points into any destination (untyped, typed
//     empty, of any shape, of the result's shape and wrapping a caller
//     buffer, wrapping the image's own pixels, the image itself, none): the
//     result's format and shape, one pixel per point, the nearest pixel's
//     value or 0 outside, a centre sample read as that pixel when
//     interpolating, a destination of the right shape written in place, and
//     a new stamp for the destination; one over the image's pixels refused
//     with ERR_OVERLAPPING_DESTINATION, nothing written and no stamp changed;
//   - SetPixelSet with arbitrary points from any source, the image's own
//     pixels wrapped included: refused exactly when the source is too small,
//     of another channel count, the image itself or none, and then nothing is
//     written and the stamp is kept; otherwise each hit pixel holds the last
//     point's value as an unshared copy of the source had it, no other pixel
//     changes, and a hit gives a new stamp.
// Views of the image's own pixels wrap all of them exactly, a block of them,
// every few pixels of every few rows, the image transposed or one channel.
// Every caller buffer is surrounded by guard bytes and its row padding is
// filled with a pattern; both must survive every operation.
#include "VyrFuzzImage.h"
#include "VyrFuzzInput.h"

#include <vyr/VyrImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kMaxSide = 16;
constexpr unsigned int kMaxPoints = 1u << 14;
constexpr std::size_t kGuard = 32;
constexpr std::uint8_t kPattern = 0xA5;

/// Caller memory for Attach: guard bytes, then the rows with their padding,
/// then guard bytes. Every byte that is not a pixel holds kPattern.
class CBuffer {
public:
  /// Room for `height` rows `stride` bytes apart, each `rowBytes` long,
  /// starting `offset` bytes after a 16-byte boundary.
  void Lay(int height, std::size_t stride, std::size_t rowBytes, std::size_t offset) {
    m_nStride = stride;
    m_nRowBytes = rowBytes;
    m_nHeight = static_cast<std::size_t>(height);
    m_nOffset = kGuard + offset;
    const std::size_t span = m_nHeight == 0 ? 0 : (m_nHeight - 1) * stride + rowBytes;
    // Whole 8-byte words, so that offset 0 is aligned for every pixel type.
    m_Words.assign((m_nOffset + span + kGuard + 15) / 16 * 2, 0);
    std::memset(m_Words.data(), kPattern, m_Words.size() * sizeof(std::uint64_t));
  }

  void* Data() noexcept { return Bytes() + m_nOffset; }

  /// True when no byte outside the pixels differs from the pattern.
  bool Intact() const noexcept {
    const std::uint8_t* bytes = Bytes();
    const std::size_t size = m_Words.size() * sizeof(std::uint64_t);
    std::size_t at = 0;
    const auto patternUpTo = [&](std::size_t end) {
      for (; at < end; ++at) {
        if (bytes[at] != kPattern) {
          return false;
        }
      }
      return true;
    };
    for (std::size_t row = 0; row < m_nHeight; ++row) {
      const std::size_t start = m_nOffset + row * m_nStride;
      if (!patternUpTo(start)) {
        return false;
      }
      at = start + m_nRowBytes;
    }
    return patternUpTo(size);
  }

private:
  std::uint8_t* Bytes() noexcept { return reinterpret_cast<std::uint8_t*>(m_Words.data()); }
  const std::uint8_t* Bytes() const noexcept { return reinterpret_cast<const std::uint8_t*>(m_Words.data()); }

  std::vector<std::uint64_t> m_Words;
  std::size_t m_nStride = 1;
  std::size_t m_nRowBytes = 0;
  std::size_t m_nHeight = 0;
  std::size_t m_nOffset = kGuard;
};

/// An image that may wrap a buffer of its own.
struct SWrapped {
  CVyrImage image;
  CBuffer buffer;
};

std::size_t RowBytes(int width, EVyrPixelType type, int channels) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) * VyrPixelTypeSize(type);
}

/// Wraps a fresh padded buffer of the given format and fills it.
void AttachPadded(CVyrFuzzInput& in, SWrapped& w, int width, int height, EVyrPixelType type, int channels) {
  const std::size_t sample = VyrPixelTypeSize(type);
  const std::size_t rowBytes = RowBytes(width, type, channels);
  const std::size_t stride = rowBytes + sample * in.Pick(4);
  w.buffer.Lay(height, stride, rowBytes, 0);
  VYR_FUZZ_CHECK(w.image.Attach(w.buffer.Data(), width, height, static_cast<std::ptrdiff_t>(stride), type, channels) ==
                 CVyrImage::ERR_NONE);
  VyrFuzzFill(in, w.image);
}

/// Makes `w` an image of any kind: owned, wrapping a padded buffer, untyped
/// empty or typed empty.
void MakeImage(CVyrFuzzInput& in, SWrapped& w) {
  const unsigned int kind = in.Pick(8);
  if (kind == 0) {
    w.image.Release();
    return;
  }
  const EVyrPixelType type = VyrFuzzPixelType(in);
  const int channels = in.Range(1, 4);
  if (kind == 1) {
    VYR_FUZZ_CHECK(w.image.SetEmpty(type, channels) == CVyrImage::ERR_NONE);
    return;
  }
  const int width = in.Range(1, kMaxSide);
  const int height = in.Range(1, kMaxSide);
  if (kind < 5) {
    VYR_FUZZ_CHECK(w.image.Create(width, height, type, channels) == CVyrImage::ERR_NONE);
    VyrFuzzFill(in, w.image);
  } else {
    AttachPadded(in, w, width, height, type, channels);
  }
}

/// Makes `view` wrap the pixels of `image` (packed, not empty) in one of the
/// ways above; every view lies within the bytes the pixels span.
void AttachAliased(CVyrFuzzInput& in, const CVyrImage& image, CVyrImage& view) {
  auto* data = static_cast<std::uint8_t*>(const_cast<void*>(image.GetData()));
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int channels = image.GetChannels();
  const EVyrPixelType type = image.GetPixelType();
  const std::ptrdiff_t row = image.GetStride();
  const std::ptrdiff_t pixel = image.GetPixelStride();
  const auto sample = static_cast<std::ptrdiff_t>(VyrPixelTypeSize(type));
  VYR_FUZZ_CHECK(pixel == sample * channels);
  CVyrImage::ERR_TYPE err = CVyrImage::ERR_NONE;
  switch (in.Pick(5)) {
  case 0: err = view.Attach(data, width, height, row, type, channels); break;
  case 1: {
    const int x0 = in.Range(0, width - 1);
    const int y0 = in.Range(0, height - 1);
    const int w = in.Range(1, width - x0);
    const int h = in.Range(1, height - y0);
    err = view.Attach(data + y0 * row + x0 * pixel, w, h, row, type, channels);
    break;
  }
  case 2: {
    const int rx = in.Range(1, 3);
    const int ry = in.Range(1, 3);
    err = view.AttachStrided(data, (width - 1) / rx + 1, (height - 1) / ry + 1, row * ry, pixel * rx, type, channels);
    break;
  }
  case 3: err = view.AttachStrided(data, height, width, pixel, row, type, channels); break;
  default:
    err = view.AttachStrided(data + in.Range(0, channels - 1) * sample, width, height, row, pixel, type, 1);
    break;
  }
  VYR_FUZZ_CHECK(err == CVyrImage::ERR_NONE);
}

TVyrPhsPointList DecodePoints(CVyrFuzzInput& in, const CVyrImage& image) {
  TVyrPhsPointList points;
  const int width = std::max(image.GetWidth(), 1);
  const int height = std::max(image.GetHeight(), 1);
  if (in.Pick(8) != 0) {
    const unsigned int count = in.Pick(33);
    for (unsigned int i = 0; i < count; ++i) {
      const double x = in.Coordinate(width);
      const double y = in.Coordinate(height);
      points.Add(TVyrPhsPoint(x, y));
    }
    return points;
  }
  // Many points: a decoded start and step, repeated.
  const unsigned int count = in.U16() % (kMaxPoints + 1);
  const double x = in.Coordinate(width);
  const double y = in.Coordinate(height);
  const double sx = in.Coordinate(2);
  const double sy = in.Coordinate(2);
  points.SetSize(count);
  TVyrPhsPoint* p = points.GetStorage();
  for (unsigned int i = 0; i < count; ++i) {
    const double k = static_cast<double>(i % 61u);
    p[i] = TVyrPhsPoint(x + k * sx, y + k * sy);
  }
  return points;
}

/// Attach with arguments decoded to be wrong in one way or another: the
/// result is success exactly when every argument is valid, and a refusal
/// leaves the image as it was.
void CheckAttach(CVyrFuzzInput& in, SWrapped& w) {
  const int rawType = in.Range(-1, 5);
  const auto type = static_cast<EVyrPixelType>(rawType);
  const int channels = in.Range(0, 5);
  const int width = in.Pick(8) == 0 ? in.Range(-1, 0) : in.Range(1, kMaxSide);
  const int height = in.Pick(8) == 0 ? in.Range(-1, 0) : in.Range(1, kMaxSide);
  const std::size_t sample = VyrPixelTypeSize(type);
  const bool formatOk = sample != 0 && channels >= 1 && channels <= 4 && width >= 1 && height >= 1;
  const std::size_t rowBytes = formatOk ? RowBytes(width, type, channels) : 0;
  // Stride: a multiple of the sample size at least one row long, or a wrong one.
  std::ptrdiff_t stride = 0;
  switch (in.Pick(6)) {
  case 0: stride = static_cast<std::ptrdiff_t>(rowBytes) - static_cast<std::ptrdiff_t>(sample); break;
  case 1: stride = static_cast<std::ptrdiff_t>(rowBytes) + 1; break;
  case 2: stride = -static_cast<std::ptrdiff_t>(rowBytes); break;
  case 3: stride = 0; break;
  default: stride = static_cast<std::ptrdiff_t>(rowBytes + sample * in.Pick(3)); break;
  }
  const std::size_t offset = in.Pick(4) == 0 ? 1 : 0;
  const bool strideOk = formatOk && stride > 0 && static_cast<std::size_t>(stride) % sample == 0 &&
                        static_cast<std::size_t>(stride) >= rowBytes;
  const bool alignedOk = sample != 0 && offset % sample == 0;
  const bool nullData = in.Pick(16) == 0;
  const bool valid = !nullData && formatOk && strideOk && alignedOk;
  CBuffer buffer;
  buffer.Lay(valid ? height : 0, valid ? static_cast<std::size_t>(stride) : 1, valid ? rowBytes : 0, offset);
  const SVyrFuzzImageState before(w.image);
  const CVyrImage::ERR_TYPE err =
      w.image.Attach(nullData ? nullptr : buffer.Data(), width, height, stride, type, channels);
  VYR_FUZZ_CHECK((err == CVyrImage::ERR_NONE) == valid);
  if (err != CVyrImage::ERR_NONE) {
    VYR_FUZZ_CHECK(before.Matches(w.image));
    VYR_FUZZ_CHECK(buffer.Intact());
    return;
  }
  w.buffer = buffer;
  // Rebind to the kept copy of the buffer.
  VYR_FUZZ_CHECK(w.image.Attach(w.buffer.Data(), width, height, stride, type, channels) == CVyrImage::ERR_NONE);
  VyrFuzzFill(in, w.image);
}

/// Sizes beyond memory addresses are refused before anything is allocated.
void CheckOverflow(CVyrFuzzInput& in, SWrapped& w) {
  const int big = std::numeric_limits<int>::max() - in.Range(0, 3);
  const EVyrPixelType type = VyrFuzzPixelType(in);
  const SVyrFuzzImageState before(w.image);
  VYR_FUZZ_CHECK(w.image.Create(big, big, type, 4) == CVyrImage::ERR_SIZE_OVERFLOW);
  VYR_FUZZ_CHECK(before.Matches(w.image));
  std::uint64_t word = 0;
  const std::ptrdiff_t stride = std::numeric_limits<std::ptrdiff_t>::max() / 8 * 8;
  const CVyrImage::ERR_TYPE err = w.image.Attach(&word, big, big, stride, type, 4);
  VYR_FUZZ_CHECK(err == CVyrImage::ERR_SIZE_OVERFLOW || err == CVyrImage::ERR_BAD_STRIDE);
  VYR_FUZZ_CHECK(before.Matches(w.image));
}

void CheckGet(CVyrFuzzInput& in, SWrapped& w) {
  const CVyrImage& image = w.image;
  const TVyrPhsPointList points = DecodePoints(in, image);
  const unsigned int count = points.GetSize();
  const bool bilinear = in.Bool();

  SWrapped dst;
  bool same = false;
  bool aliased = false;
  switch (in.Pick(6)) {
  case 0: break;
  case 1: VYR_FUZZ_CHECK(dst.image.SetEmpty(VyrFuzzPixelType(in), in.Range(1, 4)) == CVyrImage::ERR_NONE); break;
  case 2: MakeImage(in, dst); break;
  case 3:
  case 4:
    // Already of the result's shape: written in place, wrapped memory included.
    if (count > 0) {
      const EVyrPixelType type = VyrFuzzPixelType(in);
      if (in.Bool()) {
        AttachPadded(in, dst, static_cast<int>(count), 1, type, image.GetChannels());
      } else {
        VYR_FUZZ_CHECK(dst.image.Create(static_cast<int>(count), 1, type, image.GetChannels()) == CVyrImage::ERR_NONE);
      }
    }
    break;
  default:
    if (in.Pick(4) == 0 || image.IsEmpty()) {
      same = true;
    } else {
      AttachAliased(in, image, dst.image);
      aliased = true;
    }
    break;
  }
  CVyrImage* target = same ? &w.image : &dst.image;
  const SVyrFuzzImageState sourceBefore(image);
  const std::uint64_t sourceStamp = image.GetStamp();
  if (in.Pick(16) == 0) {
    VYR_FUZZ_CHECK(image.GetPixelSet(points, nullptr, bilinear) == CVyrImage::ERR_NULL_POINTER);
  }
  const SVyrFuzzImageState before(*target);
  const std::uint64_t stamp = target->GetStamp();
  const CVyrImage::ERR_TYPE err = image.GetPixelSet(points, target, bilinear);
  VYR_FUZZ_CHECK(sourceBefore.Matches(image));
  VYR_FUZZ_CHECK(w.buffer.Intact());
  if (same || aliased) {
    VYR_FUZZ_CHECK(err == (same ? CVyrImage::ERR_SAME_IMAGE : CVyrImage::ERR_OVERLAPPING_DESTINATION));
    VYR_FUZZ_CHECK(before.Matches(*target));
    VYR_FUZZ_CHECK(target->GetStamp() == stamp);
    return;
  }
  VYR_FUZZ_CHECK(image.GetStamp() == sourceStamp);
  VYR_FUZZ_CHECK(err == CVyrImage::ERR_NONE);
  VYR_FUZZ_CHECK(dst.image.GetStamp() != stamp);
  VYR_FUZZ_CHECK(dst.buffer.Intact());
  EVyrPixelType type = before.type;
  if (type == VYR_PIXEL_NONE) {
    type = image.GetPixelType() != VYR_PIXEL_NONE ? image.GetPixelType() : VYR_PIXEL_F32;
  }
  VYR_FUZZ_CHECK(dst.image.GetPixelType() == type);
  VYR_FUZZ_CHECK(dst.image.GetChannels() == image.GetChannels());
  if (count == 0) {
    VYR_FUZZ_CHECK(dst.image.IsEmpty());
    return;
  }
  VYR_FUZZ_CHECK(dst.image.GetWidth() == static_cast<int>(count) && dst.image.GetHeight() == 1);
  if (before.width == static_cast<int>(count) && before.height == 1 && before.channels == image.GetChannels() &&
      before.type == type) {
    VYR_FUZZ_CHECK(dst.image.GetData() == before.data);
  }
  const TVyrPhsPoint* p = points.GetStorage();
  for (unsigned int i = 0; i < count; ++i) {
    int px = 0;
    int py = 0;
    const bool inside = VyrFuzzNearest(p[i].x, p[i].y, image.GetWidth(), image.GetHeight(), px, py);
    const bool centre = p[i].x == std::floor(p[i].x) && p[i].y == std::floor(p[i].y);
    bool exact = !bilinear || !inside;
    if (bilinear && inside && centre) {
      // A sample on a pixel centre reads that pixel, as long as no tap of
      // weight zero carries an infinity or NaN into the sum.
      const int x1 = std::min(px + 1, image.GetWidth() - 1);
      const int y1 = std::min(py + 1, image.GetHeight() - 1);
      exact = true;
      for (int c = 0; c < image.GetChannels(); ++c) {
        const double taps[] = {VyrFuzzRead(image, px, py, c), VyrFuzzRead(image, x1, py, c),
                               VyrFuzzRead(image, px, y1, c), VyrFuzzRead(image, x1, y1, c)};
        const auto [lo, hi] = std::minmax({taps[0], taps[1], taps[2], taps[3]});
        exact = exact && std::isfinite(hi - lo) && std::isfinite(taps[0]) && std::isfinite(taps[1]) &&
                std::isfinite(taps[2]) && std::isfinite(taps[3]);
      }
    }
    if (!exact) {
      continue;
    }
    for (int c = 0; c < image.GetChannels(); ++c) {
      const double got = VyrFuzzRead(dst.image, static_cast<int>(i), 0, c);
      if (inside) {
        const double want = VyrFuzzStored(VyrFuzzRead(image, px, py, c), type);
        // == for the interpolated centre: 0 and -0 may differ in sign there.
        VYR_FUZZ_CHECK(bilinear ? (got == want || (std::isnan(got) && std::isnan(want)))
                                : VyrFuzzSameDouble(got, want));
      } else {
        VYR_FUZZ_CHECK(VyrFuzzSameDouble(got, 0.0));
      }
    }
  }
}

void CheckSet(CVyrFuzzInput& in, SWrapped& w) {
  CVyrImage& image = w.image;
  const TVyrPhsPointList points = DecodePoints(in, image);
  const unsigned int count = points.GetSize();

  SWrapped src;
  bool same = false;
  bool aliased = false;
  switch (in.Pick(5)) {
  case 0: MakeImage(in, src); break;
  case 1:
  case 2: {
    // One pixel per point (or one short), usually of the image's channel count.
    const int channels = in.Pick(8) == 0 ? in.Range(1, 4) : image.GetChannels();
    const int pixels = static_cast<int>(count) - (in.Pick(4) == 0 ? 1 : 0);
    if (pixels >= 1) {
      // As many rows as fit evenly, so that points map to later rows too.
      const int height = pixels % 3 == 0 ? 3 : 1;
      const EVyrPixelType type = VyrFuzzPixelType(in);
      if (in.Bool()) {
        AttachPadded(in, src, pixels / height, height, type, channels);
      } else {
        VYR_FUZZ_CHECK(src.image.Create(pixels / height, height, type, channels) == CVyrImage::ERR_NONE);
        VyrFuzzFill(in, src.image);
      }
    }
    break;
  }
  case 3: MakeImage(in, src); break;
  default:
    if (in.Pick(4) == 0 || image.IsEmpty()) {
      same = true;
    } else {
      AttachAliased(in, image, src.image);
      aliased = true;
    }
    break;
  }
  const CVyrImage* from = same ? &w.image : &src.image;
  const SVyrFuzzImageState before(image);
  const SVyrFuzzImageState sourceBefore(*from);
  // The values the points take, as they are before the write: a view of the
  // image's pixels changes under it.
  const CVyrImage unshared = *from;
  const std::uint64_t stamp = image.GetStamp();
  if (in.Pick(16) == 0) {
    VYR_FUZZ_CHECK(image.SetPixelSet(points, nullptr) == CVyrImage::ERR_NULL_POINTER);
    VYR_FUZZ_CHECK(before.Matches(image));
  }
  const CVyrImage::ERR_TYPE err = image.SetPixelSet(points, from);
  VYR_FUZZ_CHECK(w.buffer.Intact());
  if (same) {
    VYR_FUZZ_CHECK(err == CVyrImage::ERR_SAME_IMAGE);
    VYR_FUZZ_CHECK(before.Matches(image));
    VYR_FUZZ_CHECK(image.GetStamp() == stamp);
    return;
  }
  if (aliased) {
    VYR_FUZZ_CHECK(from->GetData() == sourceBefore.data && from->GetWidth() == sourceBefore.width &&
                   from->GetHeight() == sourceBefore.height && from->GetChannels() == sourceBefore.channels);
  } else {
    VYR_FUZZ_CHECK(sourceBefore.Matches(*from));
  }
  VYR_FUZZ_CHECK(src.buffer.Intact());
  const bool small =
      static_cast<std::uint64_t>(from->GetWidth()) * static_cast<std::uint64_t>(from->GetHeight()) < count;
  const bool mismatch = from->GetChannels() != image.GetChannels();
  if (count > 0 && (small || mismatch)) {
    VYR_FUZZ_CHECK((small && err == CVyrImage::ERR_SOURCE_TOO_SMALL) ||
                   (mismatch && err == CVyrImage::ERR_CHANNEL_MISMATCH));
    VYR_FUZZ_CHECK(before.Matches(image));
    VYR_FUZZ_CHECK(image.GetStamp() == stamp);
    return;
  }
  VYR_FUZZ_CHECK(err == CVyrImage::ERR_NONE);
  std::vector<double> want = before.samples;
  bool hit = false;
  const TVyrPhsPoint* p = points.GetStorage();
  const int channels = before.channels;
  for (unsigned int i = 0; i < count; ++i) {
    int px = 0;
    int py = 0;
    if (!VyrFuzzNearest(p[i].x, p[i].y, before.width, before.height, px, py)) {
      continue;
    }
    hit = true;
    const auto srcWidth = static_cast<unsigned int>(from->GetWidth());
    const int sx = static_cast<int>(i % srcWidth);
    const int sy = static_cast<int>(i / srcWidth);
    for (int c = 0; c < channels; ++c) {
      const auto at =
          (static_cast<std::size_t>(py) * static_cast<std::size_t>(before.width) + static_cast<std::size_t>(px)) *
              static_cast<std::size_t>(channels) +
          static_cast<std::size_t>(c);
      want[at] = VyrFuzzStored(VyrFuzzRead(unshared, sx, sy, c), before.type);
    }
  }
  VYR_FUZZ_CHECK(VyrFuzzSameSamples(VyrFuzzSamples(image), want));
  VYR_FUZZ_CHECK(!hit || image.GetStamp() != stamp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CVyrFuzzInput in(data, size);
  SWrapped image;
  MakeImage(in, image);
  while (!in.IsEmpty()) {
    switch (in.Pick(8)) {
    case 0: CheckAttach(in, image); break;
    case 1: CheckOverflow(in, image); break;
    case 2: MakeImage(in, image); break;
    case 3:
    case 4:
    case 5: CheckGet(in, image); break;
    default: CheckSet(in, image); break;
    }
  }
  return 0;
}
