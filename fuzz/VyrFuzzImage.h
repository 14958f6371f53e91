// VyrFuzzImage.h: images for the fuzz targets, and the rules of the image
// service written out plainly so that the targets can predict every value.
//
//   CVyrImage image;
//   VyrFuzzCreate(in, image, 8);                  // a small image of any format
//   const std::vector<double> before = VyrFuzzSamples(image);
#pragma once

#include "VyrFuzzInput.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrPixelType.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/// One of the four pixel types.
inline EVyrPixelType VyrFuzzPixelType(CVyrFuzzInput& in) noexcept {
  return static_cast<EVyrPixelType>(VYR_PIXEL_U8 + static_cast<int>(in.Pick(4)));
}

/// A pixel value: small whole numbers and halves (the rounding boundaries of
/// the integer types), the saturation limits, values that break arithmetic,
/// or any bit pattern.
inline double VyrFuzzPixelValue(CVyrFuzzInput& in) noexcept {
  static constexpr double kSpecial[] = {
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      1e300,
      -1e300,
      -0.0,
      254.5,
      255.5,
      65534.5,
      65535.5,
      0.49999999999999994,
      3.4028235677973366e38, // above the largest float
  };
  switch (in.Pick(6)) {
  case 0: return kSpecial[in.Pick(sizeof(kSpecial) / sizeof(kSpecial[0]))];
  case 1: return in.RawDouble();
  default: return static_cast<double>(in.Range(-4, 600)) / 2.0;
  }
}

/// The sample at pixel (x, y), channel c, read from the image's memory (its
/// row and pixel strides); the checks read pixels this way rather than
/// through the image's own getters.
inline double VyrFuzzRead(const CVyrImage& image, int x, int y, int c) noexcept {
  const std::size_t size = VyrPixelTypeSize(image.GetPixelType());
  const auto* p = static_cast<const std::uint8_t*>(image.GetData()) +
                  static_cast<std::ptrdiff_t>(y) * image.GetStride() +
                  static_cast<std::ptrdiff_t>(x) * image.GetPixelStride() + static_cast<std::size_t>(c) * size;
  switch (image.GetPixelType()) {
  case VYR_PIXEL_U8: return static_cast<double>(*p);
  case VYR_PIXEL_U16: {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof(v));
    return static_cast<double>(v);
  }
  case VYR_PIXEL_F32: {
    float v = 0.0f;
    std::memcpy(&v, p, sizeof(v));
    return static_cast<double>(v);
  }
  case VYR_PIXEL_F64: {
    double v = 0.0;
    std::memcpy(&v, p, sizeof(v));
    return v;
  }
  default: return 0.0;
  }
}

/// The value a sample of `type` holds after `value` is stored in it: rounded
/// to nearest with halves up and saturated for the integer types (NaN gives
/// 0), rounded to float for F32, unchanged for F64.
inline double VyrFuzzStored(double value, EVyrPixelType type) noexcept {
  double top = 0.0;
  switch (type) {
  case VYR_PIXEL_U8: top = 255.0; break;
  case VYR_PIXEL_U16: top = 65535.0; break;
  case VYR_PIXEL_F32: return static_cast<double>(static_cast<float>(value));
  default: return value;
  }
  if (std::isnan(value) || value <= 0.0) {
    return 0.0;
  }
  if (value >= top) {
    return top;
  }
  const double whole = std::floor(value);
  return value - whole >= 0.5 ? whole + 1.0 : whole;
}

/// Stores `value` into the sample at pixel (x, y), channel c, converted as
/// the image converts what it stores (VyrFuzzStored).
inline void VyrFuzzWrite(CVyrImage& image, int x, int y, int c, double value) noexcept {
  const std::size_t size = VyrPixelTypeSize(image.GetPixelType());
  auto* p = static_cast<std::uint8_t*>(image.GetData()) + static_cast<std::ptrdiff_t>(y) * image.GetStride() +
            static_cast<std::ptrdiff_t>(x) * image.GetPixelStride() + static_cast<std::size_t>(c) * size;
  const double stored = VyrFuzzStored(value, image.GetPixelType());
  switch (image.GetPixelType()) {
  case VYR_PIXEL_U8: *p = static_cast<std::uint8_t>(stored); break;
  case VYR_PIXEL_U16: {
    const auto v = static_cast<std::uint16_t>(stored);
    std::memcpy(p, &v, sizeof(v));
    break;
  }
  case VYR_PIXEL_F32: {
    const auto v = static_cast<float>(stored);
    std::memcpy(p, &v, sizeof(v));
    break;
  }
  case VYR_PIXEL_F64: std::memcpy(p, &stored, sizeof(stored)); break;
  default: break;
  }
}

/// Fills every sample of `image` from a seeded pattern, then overwrites a few
/// samples with decoded values.
inline void VyrFuzzFill(CVyrFuzzInput& in, CVyrImage& image) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int channels = image.GetChannels();
  if (image.IsEmpty()) {
    return;
  }
  const unsigned int seed = in.Byte();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const auto value = (static_cast<unsigned int>(x) * 7u + static_cast<unsigned int>(y) * 13u +
                            static_cast<unsigned int>(c) * 5u + seed) %
                           251u;
        VyrFuzzWrite(image, x, y, c, static_cast<double>(value));
      }
    }
  }
  const unsigned int extra = in.Pick(6);
  for (unsigned int i = 0; i < extra; ++i) {
    const int x = in.Range(0, width - 1);
    const int y = in.Range(0, height - 1);
    const int c = in.Range(0, channels - 1);
    VyrFuzzWrite(image, x, y, c, VyrFuzzPixelValue(in));
  }
}

/// Makes `image` an owned image of any format, 1..maxSide pixels a side, and
/// fills it.
inline void VyrFuzzCreate(CVyrFuzzInput& in, CVyrImage& image, int maxSide) {
  const EVyrPixelType type = VyrFuzzPixelType(in);
  const int channels = in.Range(1, 4);
  const int width = in.Range(1, maxSide);
  const int height = in.Range(1, maxSide);
  VYR_FUZZ_CHECK(image.Create(width, height, type, channels) == CVyrImage::ERR_NONE);
  VyrFuzzFill(in, image);
}

/// The nearest pixel of a point: per coordinate floor, and one more where the
/// fraction is one half or more; false when it lies outside a width x height
/// image (NaN and infinities included).
inline bool VyrFuzzNearest(double x, double y, int width, int height, int& px, int& py) noexcept {
  const double rx = x - std::floor(x) >= 0.5 ? std::floor(x) + 1.0 : std::floor(x);
  const double ry = y - std::floor(y) >= 0.5 ? std::floor(y) + 1.0 : std::floor(y);
  if (!(rx >= 0.0 && rx < static_cast<double>(width) && ry >= 0.0 && ry < static_cast<double>(height))) {
    return false;
  }
  px = static_cast<int>(rx);
  py = static_cast<int>(ry);
  return true;
}

/// Every sample of the image, row by row, pixel by pixel, channel by channel.
inline std::vector<double> VyrFuzzSamples(const CVyrImage& image) {
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight()) *
              static_cast<std::size_t>(image.GetChannels()));
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      for (int c = 0; c < image.GetChannels(); ++c) {
        out.push_back(VyrFuzzRead(image, x, y, c));
      }
    }
  }
  return out;
}

inline bool VyrFuzzSameSamples(const std::vector<double>& a, const std::vector<double>& b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!VyrFuzzSameDouble(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

/// Format and samples of an image, to show that an operation left it as it was.
struct SVyrFuzzImageState {
  int width;
  int height;
  int channels;
  EVyrPixelType type;
  const void* data;
  std::vector<double> samples;

  explicit SVyrFuzzImageState(const CVyrImage& image)
      : width(image.GetWidth()), height(image.GetHeight()), channels(image.GetChannels()), type(image.GetPixelType()),
        data(image.GetData()), samples(VyrFuzzSamples(image)) {}

  bool Matches(const CVyrImage& image) const {
    return width == image.GetWidth() && height == image.GetHeight() && channels == image.GetChannels() &&
           type == image.GetPixelType() && data == image.GetData() &&
           VyrFuzzSameSamples(samples, VyrFuzzSamples(image));
  }
};
