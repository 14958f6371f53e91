#include "VyrPlot.h"

#include "VyrAxisScale.h"
#include "VyrBandText.h"
#include "VyrCairoOutput.h"
#include "VyrSvgIds.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace {

constexpr double kLeft = 76.0;
constexpr double kRight = 24.0;
constexpr double kTop = 44.0;
constexpr double kBottom = 58.0;
constexpr double kWidth = kVyrPlotWidth;
constexpr double kHeight = kVyrPlotHeight;
constexpr double kAreaWidth = kWidth - kLeft - kRight;
// The legend of several channels takes a row above the plot area, so that it
// covers no curve.
constexpr double kLegendRow = 18.0;
constexpr const char* kFont = "sans-serif";

struct SColour {
  double r, g, b;
};

SColour ChannelColour(int channels, int channel) {
  constexpr SColour kValue{0.12, 0.38, 0.70};
  constexpr SColour kAlpha{0.55, 0.55, 0.55};
  constexpr SColour kRgb[] = {{0.84, 0.15, 0.16}, {0.17, 0.60, 0.17}, {0.12, 0.38, 0.70}};
  if (channels <= 2) {
    return channel == 0 ? kValue : kAlpha;
  }
  return channel < 3 ? kRgb[channel] : kAlpha;
}

// Alpha is drawn dashed: the colour it lies over still shows.
void SetChannelDash(cairo_t* cr, int channels, int channel) {
  if ((channels == 2 && channel == 1) || (channels == 4 && channel == 3)) {
    const double dashes[] = {6.0, 4.0};
    cairo_set_dash(cr, dashes, 2, 0.0);
  }
}

// The axis ranges: distance from 0 to the path's length, values over their
// finite range, each widened where it would be empty.
struct SPlotScales {
  SVyrAxisScale x;
  SVyrAxisScale y;
  double top;        // the plot area's top edge
  double areaHeight; // and its height
};

SPlotScales MakeScales(const SVyrProfile& profile) {
  const SVyrPlotAxes axes = VyrPlotAxesOf(profile);
  const double top = profile.channels >= 2 ? kTop + kLegendRow : kTop;
  return {axes.distance, axes.value, top, kHeight - top - kBottom};
}

double MapX(const SPlotScales& s, double d) { return kLeft + (d - s.x.low) / (s.x.high - s.x.low) * kAreaWidth; }
double MapY(const SPlotScales& s, double v) {
  return s.top + s.areaHeight - (v - s.y.low) / (s.y.high - s.y.low) * s.areaHeight;
}

enum EAlign { ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT };

void DrawText(cairo_t* cr, const std::string& text, double x, double y, EAlign align) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  const double shift = align == ALIGN_LEFT ? 0.0 : align == ALIGN_CENTRE ? extents.x_advance / 2 : extents.x_advance;
  cairo_move_to(cr, x - shift, y);
  cairo_show_text(cr, text.c_str());
}

void DrawAxes(cairo_t* cr, const SPlotScales& s, const SVyrProfileScale& scale) {
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  for (const double t : s.x.ticks) {
    const double x = std::round(MapX(s, t)) + 0.5;
    cairo_move_to(cr, x, s.top);
    cairo_line_to(cr, x, s.top + s.areaHeight);
  }
  for (const double t : s.y.ticks) {
    const double y = std::round(MapY(s, t)) + 0.5;
    cairo_move_to(cr, kLeft, y);
    cairo_line_to(cr, kLeft + kAreaWidth, y);
  }
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_rectangle(cr, kLeft + 0.5, s.top + 0.5, kAreaWidth, s.areaHeight);
  cairo_set_font_size(cr, 11.0);
  for (const double t : s.x.ticks) {
    const double x = std::round(MapX(s, t)) + 0.5;
    cairo_move_to(cr, x, s.top + s.areaHeight);
    cairo_line_to(cr, x, s.top + s.areaHeight + 5);
    DrawText(cr, VyrTickLabel(s.x, t), x, s.top + s.areaHeight + 18, ALIGN_CENTRE);
  }
  for (const double t : s.y.ticks) {
    const double y = std::round(MapY(s, t)) + 0.5;
    cairo_move_to(cr, kLeft - 5, y);
    cairo_line_to(cr, kLeft, y);
    DrawText(cr, VyrTickLabel(s.y, t), kLeft - 8, y + 4, ALIGN_RIGHT);
  }
  cairo_stroke(cr);

  cairo_set_font_size(cr, 12.0);
  DrawText(cr, VyrDistanceAxisLabel(scale), kLeft + kAreaWidth / 2, kHeight - 14, ALIGN_CENTRE);
  cairo_save(cr);
  cairo_translate(cr, 18, s.top + s.areaHeight / 2);
  cairo_rotate(cr, -M_PI / 2);
  DrawText(cr, "value", 0, 0, ALIGN_CENTRE);
  cairo_restore(cr);
}

// A channel's colour on the band's row of `offset`: the centre in full, the
// outer rows lighter, towards white.
SColour RowColour(SColour colour, double offset, double half) {
  const double t = half > 0.0 ? 0.65 * std::fabs(offset) / half : 0.0;
  return {colour.r + (1.0 - colour.r) * t, colour.g + (1.0 - colour.g) * t, colour.b + (1.0 - colour.b) * t};
}

// One curve as a single path, thinned to half-pixel columns: a run of more
// than four consecutive points within one half column (the same floor of
// 2x) keeps only its first, lowest, highest and last point, in their order
// along the curve. The points dropped lie inside that half column and
// between its lowest and highest, where the kept ones draw over them, so
// every peak and every join to the next column stays; a gap ends the run.
// Half columns, not whole ones: the lowest-to-highest strokes of two
// neighbours then lie less than a pixel apart, and the 1.5-pixel line leaves
// no light seam between them. A run of up to four points is drawn point for
// point, so a curve with at most four samples in every half column (at most
// two a pixel, whatever their spacing) draws the very path it always did.
// One pass over the samples, and Cairo strokes at most four points a half
// column and piece.
class CColumnPath {
public:
  explicit CColumnPath(cairo_t* cr) : m_pCairo(cr) {}

  void Add(double x, double y) {
    const double column = std::floor(2.0 * x);
    if (m_nCount > 0 && column != m_Column) {
      Flush();
    }
    const SIndexed point{m_nCount, {x, y}};
    if (m_nCount == 0) {
      m_Column = column;
      m_Low = point;
      m_High = point;
    }
    if (m_nCount < kKeptPerColumn) {
      m_Run[m_nCount] = point.point;
    }
    // y grows downwards: the lowest value has the largest y.
    if (y > m_Low.point.y) {
      m_Low = point;
    }
    if (y < m_High.point.y) {
      m_High = point;
    }
    m_Last = point;
    ++m_nCount;
  }

  // A gap: the next point starts a new piece.
  void Break() {
    Flush();
    m_bDrawing = false;
  }

  // Ends the curve: call before stroking.
  void Finish() { Flush(); }

private:
  static constexpr std::size_t kKeptPerColumn = 4;
  struct SPoint {
    double x, y;
  };
  struct SIndexed {
    std::size_t index;
    SPoint point;
  };

  void Flush() {
    if (m_nCount <= kKeptPerColumn) {
      for (std::size_t i = 0; i < m_nCount; ++i) {
        Draw(m_Run[i]);
      }
    } else {
      SIndexed kept[] = {{0, m_Run[0]}, m_Low, m_High, m_Last};
      std::sort(std::begin(kept), std::end(kept),
                [](const SIndexed& a, const SIndexed& b) { return a.index < b.index; });
      for (std::size_t i = 0; i < 4; ++i) {
        if (i == 0 || kept[i].index != kept[i - 1].index) {
          Draw(kept[i].point);
        }
      }
    }
    m_nCount = 0;
  }

  void Draw(SPoint p) {
    if (m_bDrawing) {
      cairo_line_to(m_pCairo, p.x, p.y);
    } else {
      cairo_move_to(m_pCairo, p.x, p.y);
      cairo_line_to(m_pCairo, p.x, p.y); // a lone point still shows as a dot
      m_bDrawing = true;
    }
  }

  cairo_t* m_pCairo;
  bool m_bDrawing = false;
  double m_Column = 0.0;
  std::size_t m_nCount = 0;
  SPoint m_Run[kKeptPerColumn] = {};
  SIndexed m_Low{};
  SIndexed m_High{};
  SIndexed m_Last{};
};

void DrawCurves(cairo_t* cr, const SVyrProfile& profile, const SPlotScales& s) {
  cairo_save(cr);
  cairo_rectangle(cr, kLeft, s.top, kAreaWidth + 1, s.areaHeight + 1);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const auto channels = static_cast<std::size_t>(profile.channels);
  const auto rows = static_cast<std::size_t>(profile.rows);
  // The outer rows of a band first, so that the centre lies on top.
  std::vector<std::size_t> order(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    order[r] = r;
  }
  const double half = rows > 1 ? std::fabs(profile.offsets.front()) : 0.0;
  if (rows > 1) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::fabs(profile.offsets[a]) > std::fabs(profile.offsets[b]);
    });
  }
  for (const std::size_t r : order) {
    for (std::size_t c = 0; c < channels; ++c) {
      // A value that is not a number breaks the curve, and so does one that
      // did not see the image when the profile marks gaps.
      CColumnPath path(cr);
      for (std::size_t i = 0; i < profile.distance.size(); ++i) {
        const double v = profile.values[(i * rows + r) * channels + c];
        if (!std::isfinite(v) || (profile.gaps && profile.inside[i * rows + r] == 0)) {
          path.Break();
          continue;
        }
        path.Add(MapX(s, profile.distance[i]), MapY(s, v));
      }
      path.Finish();
      SColour colour = ChannelColour(profile.channels, static_cast<int>(c));
      if (rows > 1) {
        colour = RowColour(colour, profile.offsets[r], half);
      }
      cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
      SetChannelDash(cr, profile.channels, static_cast<int>(c));
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0.0);
    }
  }
  cairo_restore(cr);
}

// For a band kept whole (--reduce none): which curve is which.
void DrawBandNote(cairo_t* cr, const SVyrProfile& profile, const SPlotScales& s) {
  if (profile.rows < 2) {
    return;
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_font_size(cr, 11.0);
  const std::string note = "offsets " + VyrOffsetText(profile.offsets.front()) + " \u2026 " +
                           VyrOffsetText(profile.offsets.back()) + " across the path, lighter outwards";
  DrawText(cr, note, kLeft + 8, s.top + 16, ALIGN_LEFT);
}

// One row above the plot area, ending at its right edge: a stroke in each
// channel's colour and style, and its name.
void DrawLegend(cairo_t* cr, int channels, const SPlotScales& s) {
  if (channels < 2) {
    return;
  }
  const std::vector<std::string> names = VyrChannelNames(channels);
  cairo_set_font_size(cr, 11.0);
  std::vector<double> widths;
  double total = 0.0;
  for (const std::string& name : names) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, name.c_str(), &extents);
    widths.push_back(26.0 + extents.x_advance);
    total += widths.back() + (widths.size() > 1 ? 14.0 : 0.0);
  }
  double x = kLeft + kAreaWidth - total;
  const double y = s.top - 7;
  for (int c = 0; c < channels; ++c) {
    const SColour colour = ChannelColour(channels, c);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_set_line_width(cr, 2.0);
    SetChannelDash(cr, channels, c);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x + 20, y - 4);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    DrawText(cr, names[static_cast<std::size_t>(c)], x + 26, y, ALIGN_LEFT);
    x += widths[static_cast<std::size_t>(c)] + 14.0;
  }
}

void DrawTitle(cairo_t* cr, const std::string& title) {
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14.0);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, title.c_str(), &extents);
  if (extents.x_advance > kWidth - 20) {
    cairo_set_font_size(cr, 14.0 * (kWidth - 20) / extents.x_advance);
  }
  DrawText(cr, title, kWidth / 2, 26, ALIGN_CENTRE);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

void Draw(cairo_t* cr, const SVyrProfile& profile, const std::string& title) {
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  const SPlotScales scales = MakeScales(profile);
  DrawTitle(cr, title);
  DrawAxes(cr, scales, profile.scale);
  DrawCurves(cr, profile, scales);
  DrawLegend(cr, profile.channels, scales);
  DrawBandNote(cr, profile, scales);
}

} // namespace

bool VyrIsSvgName(const std::string& path) {
  if (path.size() < 4) {
    return false;
  }
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".svg";
}

SVyrPlotAxes VyrPlotAxesOf(const SVyrProfile& profile) {
  const double length = profile.distance.empty() ? 0.0 : profile.distance.back();
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const auto channels = static_cast<std::size_t>(profile.channels);
  for (std::size_t k = 0; k < profile.values.size(); ++k) {
    const double v = profile.values[k];
    // Gaps are not drawn, so they do not stretch the axis.
    if (std::isfinite(v) && !(profile.gaps && profile.inside[k / channels] == 0)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  if (!(low <= high)) {
    low = 0.0;
    high = 1.0;
  } else if (low == high) {
    const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.05;
    low -= pad;
    high += pad;
  }
  return {VyrMakeAxisScale(0.0, length > 0.0 ? length : 1.0, 8, false), VyrMakeAxisScale(low, high, 6, true)};
}

std::string VyrDistanceAxisLabel(const SVyrProfileScale& scale) {
  return "distance along the path (" + (scale.InUnits() ? scale.unit : std::string("pixels")) + ")";
}

void VyrWritePlot(const SVyrProfile& profile, const std::string& title, EVyrPlotFormat format, CVyrByteSink& out) {
  if (format == VYR_PLOT_SVG) {
    // The ids Cairo numbers across the process are numbered per document on
    // their way out.
    CVyrSvgIdSink svg(out);
    TVyrCairoSurface surface(cairo_svg_surface_create_for_stream(VyrCairoWriteToSink, &svg, kWidth, kHeight));
    {
      TVyrCairo cr = VyrCreateCairo(surface.get(), out);
      Draw(cr.get(), profile, title);
      VyrCheckCairo(cairo_status(cr.get()), out, "cannot draw the plot");
    }
    cairo_surface_finish(surface.get());
    VyrCheckCairo(cairo_surface_status(surface.get()), out, "cannot write SVG");
    VyrCheckCairo(svg.Finish() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR, out, "cannot write SVG");
    return;
  }
  TVyrCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kVyrPlotWidth, kVyrPlotHeight));
  TVyrCairo cr = VyrCreateCairo(surface.get(), out);
  Draw(cr.get(), profile, title);
  VyrCheckCairo(cairo_status(cr.get()), out, "cannot draw the plot");
  VyrWriteSurfacePng(surface.get(), out);
}
