// VyrFuzzInput.h: decodes a fuzz input into the values a target needs, and
// the check that stops a target when an invariant does not hold.
//
// Every read consumes bytes from the front; once the input is exhausted every
// read returns zero (or the low end of its range), so any byte string decodes
// to some sequence of operations and a short input ends it early.
//
//   CVyrFuzzInput in(data, size);
//   while (!in.IsEmpty()) {
//     switch (in.Pick(4)) { ... }
//   }
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

/// Stops the target with a message when `condition` is false: libFuzzer then
/// records the input, and the replay test fails.
#define VYR_FUZZ_CHECK(condition)                                                                                      \
  do {                                                                                                                 \
    if (!(condition)) {                                                                                                \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);                           \
      std::abort();                                                                                                    \
    }                                                                                                                  \
  } while (false)

class CVyrFuzzInput {
public:
  CVyrFuzzInput(const std::uint8_t* data, std::size_t size) noexcept : m_pData(data), m_nSize(size) {}

  bool IsEmpty() const noexcept { return m_nSize == 0; }

  std::uint8_t Byte() noexcept {
    if (m_nSize == 0) {
      return 0;
    }
    --m_nSize;
    return *m_pData++;
  }

  bool Bool() noexcept { return (Byte() & 1) != 0; }

  /// A value in 0..count-1 (count >= 1).
  unsigned int Pick(unsigned int count) noexcept { return Byte() % count; }

  std::uint16_t U16() noexcept { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }

  std::uint32_t U32() noexcept { return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16); }

  /// A value in lo..hi (lo <= hi, hi - lo < 2^16).
  int Range(int lo, int hi) noexcept {
    const auto span = static_cast<unsigned int>(hi - lo) + 1u;
    return lo + static_cast<int>(U16() % span);
  }

  /// Any 64-bit pattern as a double: NaNs with payloads and denormals included.
  double RawDouble() noexcept {
    std::uint64_t bits = U32();
    bits |= static_cast<std::uint64_t>(U32()) << 32;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }

  /// A coordinate for a sample point: mostly near the pixels of an image of
  /// `extent` pixels (quarter-pixel steps, the borders at -0.5 and
  /// extent - 0.5 and their neighbours), sometimes a value that breaks
  /// arithmetic (NaN, infinities, 1e300, the integer limits), sometimes any
  /// bit pattern.
  double Coordinate(int extent) noexcept {
    static constexpr double kSpecial[] = {
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e300,
        -1e300,
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        0.49999999999999994, // floor(x + 0.5) rounds it up
        -0.5,
        -0.5000000000000001,
        2147483647.0,
        2147483648.0,
        -2147483648.0,
        -2147483649.0,
        9007199254740993.0,
        std::numeric_limits<double>::max(),
    };
    switch (Pick(8)) {
    case 0: return kSpecial[Pick(sizeof(kSpecial) / sizeof(kSpecial[0]))];
    case 1: return RawDouble();
    case 2: {
      // Just inside, on and just outside the far border.
      const double border = static_cast<double>(extent) - 0.5;
      const double near[] = {std::nextafter(border, -1.0), border, std::nextafter(border, 1e9),
                             static_cast<double>(extent), static_cast<double>(extent) - 1.0};
      return near[Pick(5)];
    }
    default: return static_cast<double>(Range(-8, 4 * extent + 8)) / 4.0 - 1.0;
    }
  }

  /// A logical coordinate: mostly small, sometimes an extreme 32-bit value.
  int LogicalCoordinate(int lo, int hi) noexcept {
    static constexpr int kExtreme[] = {
        std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 1 << 24, -(1 << 24), 1 << 30, -(1 << 30),
    };
    if (Pick(16) == 0) {
      return kExtreme[Pick(sizeof(kExtreme) / sizeof(kExtreme[0]))];
    }
    return Range(lo, hi);
  }

private:
  const std::uint8_t* m_pData;
  std::size_t m_nSize;
};

/// Two doubles are the same value: equal bit patterns, or both NaN.
inline bool VyrFuzzSameDouble(double a, double b) noexcept {
  if (std::isnan(a) && std::isnan(b)) {
    return true;
  }
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}
