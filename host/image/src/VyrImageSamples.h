// VyrImageSamples.h: how the image reads and writes one sample. Every path of
// the point services (the block kernels, the checked loops, GetValue and
// SetValue) converts through these, so that they agree to the bit. Internal
// to the image library.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vyr::image {

// Rounds half up and saturates to [0, maxValue]; NaN gives 0. The fraction
// v - trunc(v) is exact for v below 2^52, so no halfway case is misjudged.
template <class T> T RoundSaturate(double v) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  if (!(v > 0.0)) {
    return 0;
  }
  if (v >= kMax) {
    return std::numeric_limits<T>::max();
  }
  const auto whole = static_cast<unsigned int>(v);
  const bool up = v - static_cast<double>(whole) >= 0.5;
  return static_cast<T>(whole + (up ? 1u : 0u));
}

template <class T> T FromDouble(double v) noexcept {
  if constexpr (std::is_integral_v<T>) {
    return RoundSaturate<T>(v);
  } else {
    return static_cast<T>(v);
  }
}

template <class T> double ToDouble(const std::uint8_t* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return static_cast<double>(value);
}

template <class T> void Store(std::uint8_t* p, double v) noexcept {
  const T value = FromDouble<T>(v);
  std::memcpy(p, &value, sizeof(T));
}

// Unaligned loads of raw bytes, for the vector kernels.
inline std::uint32_t Load32(const std::uint8_t* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline int Load16(const std::uint8_t* p) noexcept {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The same two bytes as the signed word that _mm_insert_epi16 takes.
inline std::int16_t LoadWord(const std::uint8_t* p) noexcept {
  std::int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

} // namespace vyr::image
