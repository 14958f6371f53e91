// VyrDisplay.h: how a page's samples become the 8-bit levels of a picture:
// the display range (an automatic stretch, the full range, or limits given),
// gamma or log, and a lookup table for gray pages. Display only: no sample
// is changed.
//
//   const CVyrDisplayMap map(page, SVyrDisplay{});     // the default stretch
//   const std::uint32_t rgb = map.Pixel(page, x, y);   // 0xRRGGBB
//
// The default: 8-bit pages are shown as they are; 16-bit and float pages
// are stretched automatically, so that about 0.35 % of their samples (half
// at each end) saturate: one hot pixel does not turn the rest black.
// VYR_STRETCH_MINMAX stretches them from their smallest to their largest
// finite sample instead. Alpha is not shown and does not count.
#pragma once

#include <vyr/VyrImage.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum EVyrStretch {
  VYR_STRETCH_AUTO,   ///< saturate kVyrAutoSaturated of the samples
  VYR_STRETCH_MINMAX, ///< from the smallest to the largest finite sample
};

enum EVyrLut {
  VYR_LUT_GRAY,
  VYR_LUT_INVERTED,
  VYR_LUT_HEAT, ///< black, red, yellow, white
  VYR_LUT_RED,
  VYR_LUT_GREEN,
  VYR_LUT_BLUE,
};

/// The fraction of samples the automatic stretch saturates, half at each
/// end.
constexpr double kVyrAutoSaturated = 0.0035;

/// The names of the lookup tables, in EVyrLut order ("gray", "inverted",
/// "heat", "red", "green", "blue").
const std::vector<std::string>& VyrLutNames();

/// What the picture shows.
struct SVyrDisplay {
  EVyrStretch stretch = VYR_STRETCH_AUTO;
  /// Limits given (both or neither): they replace the stretch, for 8-bit
  /// pages too.
  std::optional<double> low;
  std::optional<double> high;
  /// Level = 255 * t^gamma of the position t in the range; 1 keeps it linear.
  double gamma = 1.0;
  /// Level = 255 * log(1 + 255 t) / log(256) instead (gamma ignored).
  bool log = false;
  /// For gray pages; colour pages show their channels.
  EVyrLut lut = VYR_LUT_GRAY;
};

/// A range of sample values; `high` > `low` unless the page has fewer than
/// two distinct finite values, when both are the one value (or 0).
struct SVyrDisplayRange {
  double low;
  double high;
};

/// The smallest and largest finite sample of the shown channels.
SVyrDisplayRange VyrMinMaxRange(const CVyrImage& page);

/// The automatic stretch's range: from the sample of rank n to the sample of
/// rank n from the top, n = floor(kVyrAutoSaturated / 2 x the finite shown
/// samples), exact for integer pages; for float pages the outer edges of the
/// histogram bins that hold them (65536 bins of the full range, then of the
/// bins between them when those are fewer than 256). The full range when
/// that leaves nothing between.
SVyrDisplayRange VyrAutoRange(const CVyrImage& page);

/// A histogram of the shown channels' finite samples in `bins` equal steps
/// of `range` (all in the first when the range is one value).
std::vector<std::uint64_t> VyrDisplayHistogram(const CVyrImage& page, const SVyrDisplayRange& range, int bins);

/// Maps samples to RGB levels as `display` says.
class CVyrDisplayMap {
public:
  /// Finds the range of `page` (one pass over it unless the page is 8-bit
  /// with no limits given, or limits are given).
  CVyrDisplayMap(const CVyrImage& page, const SVyrDisplay& display);
  /// The picture pixel of image pixel (x, y): 0xRRGGBB.
  std::uint32_t Pixel(const CVyrImage& page, int x, int y) const;
  /// The range shown: samples at or below `low` are black, at or above
  /// `high` full.
  SVyrDisplayRange GetRange() const noexcept { return m_Range; }

private:
  std::uint32_t Level(double value) const;

  SVyrDisplayRange m_Range{0.0, 255.0};
  double m_dScale = 1.0; // levels per unit; 0 shows every sample as 0
  bool m_bCurve = false;
  std::vector<std::uint8_t> m_Curve; // 256 levels through gamma or log
  bool m_bColour = false;
  EVyrLut m_eLut = VYR_LUT_GRAY;
};
