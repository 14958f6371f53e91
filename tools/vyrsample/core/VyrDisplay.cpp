/*
 * Turns image samples into 8-bit RGB levels. A display map first settles on a range, from given
 * limits, the 8-bit range, the extremes or the automatic stretch, then keeps a scale and an
 * optional curve, so that each pixel costs a multiplication and a table lookup. The range finders
 * and the histogram read the page through one visitor, which skips non-finite samples and alpha;
 * they therefore agree on which samples count.
 */
#include "VyrDisplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two channels count as gray with alpha, so just the first is shown.
int ShownChannels(const CVyrImage& page) { return page.GetChannels() >= 3 ? 3 : 1; }

// Calls `visit` with every finite sample of the shown channels.
template <typename Visit> void ForEachShown(const CVyrImage& page, Visit&& visit) {
  const int shown = ShownChannels(page);
  for (int y = 0; y < page.GetHeight(); ++y) {
    for (int x = 0; x < page.GetWidth(); ++x) {
      for (int c = 0; c < shown; ++c) {
        const double v = page.GetValue(x, y, c);
        if (std::isfinite(v)) {
          visit(v);
        }
      }
    }
  }
}

std::uint32_t LutColour(EVyrLut lut, std::uint32_t level) {
  // Each heat channel rises over a third of the levels, one after the other: level 100 gives 300
  // before the offsets, so red is 255, green 45 and blue 0.
  const auto part = [level](int from) {
    return static_cast<std::uint32_t>(std::clamp(3 * static_cast<int>(level) - from, 0, 255));
  };
  switch (lut) {
  case VYR_LUT_INVERTED: {
    const std::uint32_t l = 255u - level;
    return l << 16 | l << 8 | l;
  }
  case VYR_LUT_HEAT: return part(0) << 16 | part(255) << 8 | part(510);
  case VYR_LUT_RED: return level << 16;
  case VYR_LUT_GREEN: return level << 8;
  case VYR_LUT_BLUE: return level;
  case VYR_LUT_GRAY: break;
  }
  return level << 16 | level << 8 | level;
}

} // namespace

const std::vector<std::string>& VyrLutNames() {
  static const std::vector<std::string> names{"gray", "inverted", "heat", "red", "green", "blue"};
  return names;
}

SVyrDisplayRange VyrMinMaxRange(const CVyrImage& page) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  ForEachShown(page, [&](double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  });
  // With no finite sample the limits are still the infinities they started from, low above high,
  // and the range becomes 0..0.
  return low <= high ? SVyrDisplayRange{low, high} : SVyrDisplayRange{0.0, 0.0};
}

std::vector<std::uint64_t> VyrDisplayHistogram(const CVyrImage& page, const SVyrDisplayRange& range, int bins) {
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(std::max(1, bins)), 0);
  const double span = range.high - range.low;
  const double last = static_cast<double>(counts.size() - 1);
  ForEachShown(page, [&](double v) {
    // A sample equal to range.high lands one past the end and is clamped back: over 0..10 in 5
    // bins, 10 gives 5 and counts in bin 4. Samples outside the range are counted in the end bins
    // likewise.
    const double at = span > 0.0 ? std::floor((v - range.low) / span * static_cast<double>(counts.size())) : 0.0;
    ++counts[static_cast<std::size_t>(std::clamp(at, 0.0, last))];
  });
  return counts;
}

namespace {

// The automatic range of a float page: a histogram of 65536 bins over the
// full range gives the bins that hold the samples of rank `rank` from each
// end; when they lie fewer than 256 bins apart (one far outlier leaves the
// rest in a few bins), a second histogram over the bins between them. The
// ends are the bins' outer edges.
SVyrDisplayRange FloatAutoRange(const CVyrImage& page, const SVyrDisplayRange& full, std::uint64_t rank) {
  constexpr std::size_t kBins = 65536;
  std::vector<std::uint64_t> counts(kBins);
  SVyrDisplayRange span = full;
  std::uint64_t below = 0; // samples under the span, all of rank before the low end
  std::uint64_t above = 0; // samples over it
  for (int round = 0;; ++round) {
    std::fill(counts.begin(), counts.end(), 0);
    const double width = span.high - span.low;
    const bool last = round == 0; // the last round's top bin holds its upper edge
    ForEachShown(page, [&](double v) {
      if (v >= span.low && (v < span.high || (last && v == span.high))) {
        const double at = std::floor((v - span.low) / width * static_cast<double>(kBins));
        ++counts[static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(kBins - 1)))];
      }
    });
    std::size_t low = 0;
    // Skips bins while they hold no more than the samples still to be passed: with rank 2 and
    // counts 1, 1, 5 it stops at bin 2, where the sample of rank 2 lies. Since a skipped bin
    // always fits in `wanted`, `below` cannot exceed `rank` and the unsigned difference does not
    // wrap.
    for (std::uint64_t wanted = rank - below; low + 1 < kBins && counts[low] <= wanted; ++low) {
      wanted -= counts[low];
    }
    std::size_t high = kBins - 1;
    // The same walk from the top, stopped at `low` so that the two ends cannot cross.
    for (std::uint64_t wanted = rank - above; high > low && counts[high] <= wanted; --high) {
      wanted -= counts[high];
    }
    const double step = width / static_cast<double>(kBins);
    const SVyrDisplayRange found{span.low + step * static_cast<double>(low),
                                 std::min(full.high, span.low + step * static_cast<double>(high + 1))};
    // Two rounds at most. A span that rounding has collapsed also ends the search, as the next
    // round would divide by its width of 0.
    if (round == 1 || high - low >= 256 || !(found.high > found.low)) {
      return found;
    }
    // Samples outside the new span are not counted again, so they are carried over and taken off
    // the rank in the second round.
    for (std::size_t k = 0; k < low; ++k) {
      below += counts[k];
    }
    for (std::size_t k = high + 1; k < kBins; ++k) {
      above += counts[k];
    }
    span = found;
  }
}

// The automatic range of an 8- or 16-bit page, in one pass: a count per
// value.
SVyrDisplayRange IntegerAutoRange(const CVyrImage& page) {
  std::vector<std::uint64_t> counts(65536, 0);
  std::uint64_t total = 0;
  ForEachShown(page, [&](double v) {
    // The sample value is itself the index, which holds because the caller admits U8 and U16 pages
    // only.
    ++counts[static_cast<std::size_t>(v)];
    ++total;
  });
  if (total == 0) {
    return {0.0, 0.0};
  }
  // Rounded down, so small pages lose nothing: 100000 samples give rank 175, 500 give 0.
  const auto rank = static_cast<std::uint64_t>(std::floor(static_cast<double>(total) * kVyrAutoSaturated / 2.0));
  // The value of the sample of rank `wanted` from either end: with one sample of 3 and four of 5,
  // rank 1 from below passes the 3 and returns 5. The rank is below the total, so the loop finds a
  // value before it runs out.
  const auto find = [&](bool fromTop, std::uint64_t wanted) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
      const std::size_t v = fromTop ? counts.size() - 1 - k : k;
      if (counts[v] > wanted) {
        return static_cast<double>(v);
      }
      wanted -= counts[v];
    }
    return 0.0;
  };
  const SVyrDisplayRange range{find(false, rank), find(true, rank)};
  // When both ranks fall on one value, rank 0 from each end gives the smallest and largest sample
  // instead.
  return range.high > range.low ? range : SVyrDisplayRange{find(false, 0), find(true, 0)};
}

} // namespace

SVyrDisplayRange VyrAutoRange(const CVyrImage& page) {
  if (page.GetPixelType() == VYR_PIXEL_U8 || page.GetPixelType() == VYR_PIXEL_U16) {
    return IntegerAutoRange(page);
  }
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  std::uint64_t total = 0;
  ForEachShown(page, [&](double v) {
    low = std::min(low, v);
    high = std::max(high, v);
    ++total;
  });
  const SVyrDisplayRange full = low <= high ? SVyrDisplayRange{low, high} : SVyrDisplayRange{0.0, 0.0};
  // No finite samples or a single value: FloatAutoRange divides by the width of the range, so it
  // must not be called.
  if (!(full.high > full.low)) {
    return full;
  }
  // Each end gives up at most this many samples.
  const auto rank = static_cast<std::uint64_t>(std::floor(static_cast<double>(total) * kVyrAutoSaturated / 2.0));
  const SVyrDisplayRange range = FloatAutoRange(page, full, rank);
  return range.high > range.low ? range : full;
}

CVyrDisplayMap::CVyrDisplayMap(const CVyrImage& page, const SVyrDisplay& display)
    : m_bColour(page.GetChannels() >= 3), m_eLut(display.lut) {
  // One limit without the other is ignored.
  if (display.low && display.high) {
    m_Range = {*display.low, *display.high};
  } else if (page.GetPixelType() == VYR_PIXEL_U8) {
    m_Range = {0.0, 255.0};
  } else {
    m_Range = display.stretch == VYR_STRETCH_MINMAX ? VyrMinMaxRange(page) : VyrAutoRange(page);
  }
  // 8-bit pages as they are: one level per unit, from 0.
  const bool identity = !(display.low && display.high) && page.GetPixelType() == VYR_PIXEL_U8;
  // A range of 100..610 gives 0.5 levels per unit, so that 300 becomes level 100. An empty or
  // reversed range gives scale 0 rather than a division by zero.
  m_dScale = identity ? 1.0 : m_Range.high > m_Range.low ? 255.0 / (m_Range.high - m_Range.low) : 0.0;
  if (display.log || display.gamma != 1.0) {
    m_bCurve = true;
    m_Curve.resize(256);
    for (int l = 0; l < 256; ++l) {
      const double t = l / 255.0;
      // Both shapes keep the ends at 0 and 255, for a positive gamma. Gamma 0.5 lifts level 64 to
      // 128: the root of 0.251 is 0.501, times 255.
      const double shaped = display.log ? std::log1p(255.0 * t) / std::log(256.0) : std::pow(t, display.gamma);
      m_Curve[static_cast<std::size_t>(l)] =
          static_cast<std::uint8_t>(std::clamp(std::round(255.0 * shaped), 0.0, 255.0));
    }
  }
}

// Capped at 255 before the conversion, so large or infinite values neither overflow the integer
// nor index past the curve's 256 entries.
std::uint32_t CVyrDisplayMap::Level(double value) const {
  const double level = (value - m_Range.low) * m_dScale;
  // Written so that NaN shows as 0.
  const std::uint32_t l = level > 0.0 ? static_cast<std::uint32_t>(std::min(255.0, std::round(level))) : 0u;
  return m_bCurve ? m_Curve[l] : l;
}

// Whether channels 1 and 2 are read was decided by the page given to the constructor, so `page`
// must have as many shown channels as that one.
std::uint32_t CVyrDisplayMap::Pixel(const CVyrImage& page, int x, int y) const {
  const std::uint32_t r = Level(page.GetValue(x, y, 0));
  if (!m_bColour) {
    return LutColour(m_eLut, r);
  }
  return r << 16 | Level(page.GetValue(x, y, 1)) << 8 | Level(page.GetValue(x, y, 2));
}
