/*
 * Paints an image page into a Cairo surface, draws a profile's geometry over it and writes the
 * result as a PNG. FindDisplayRange scans the page once, and Level then uses that range to turn
 * each sample into a byte that PaintPage packs straight into the surface's memory. The drawing
 * helpers work in image coordinates, which holds only after VyrWriteOverlay has shifted the Cairo
 * context. Each helper ends with a stroke, which also clears the current path for the next one.
 */
#include "VyrOverlay.h"

#include "VyrCairoOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// How a sample becomes an 8-bit display level.
struct SDisplayRange {
  double low;
  double scale; // levels per unit; 0 shows every sample as 0
};

SDisplayRange FindDisplayRange(const CVyrImage& page) {
  if (page.GetPixelType() == VYR_PIXEL_U8) {
    return {0.0, 1.0};
  }
  // Alpha is not shown, so it does not stretch the others.
  const int shown = page.GetChannels() >= 3 ? 3 : 1;
  double low = std::numeric_limits<double>::infinity();
  // Starting from an empty range (+infinity down to -infinity) lets the first finite sample set
  // both ends.
  double high = -low;
  for (int y = 0; y < page.GetHeight(); ++y) {
    for (int x = 0; x < page.GetWidth(); ++x) {
      for (int c = 0; c < shown; ++c) {
        const double v = page.GetValue(x, y, c);
        if (std::isfinite(v)) {
          low = std::min(low, v);
          high = std::max(high, v);
        }
      }
    }
  }
  // With samples from 1000 to 2020 the scale is 255 / 1020 = 0.25, so 1500 is shown as 125. A page
  // of one value, or with no finite sample, fails the test and comes out black, which also avoids
  // dividing by zero.
  return high > low ? SDisplayRange{low, 255.0 / (high - low)} : SDisplayRange{0.0, 0.0};
}

std::uint32_t Level(const CVyrImage& page, const SDisplayRange& range, int x, int y, int channel) {
  const double level = (page.GetValue(x, y, channel) - range.low) * range.scale;
  // Written so that NaN shows as 0.
  return level > 0.0 ? static_cast<std::uint32_t>(std::min(255.0, std::round(level))) : 0u;
}

void PaintPage(cairo_surface_t* surface, const CVyrImage& page) {
  const SDisplayRange range = FindDisplayRange(page);
  const bool colour = page.GetChannels() >= 3;
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < page.GetHeight(); ++y) {
    // Rows are found by Cairo's stride, which may be larger than four bytes times the width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < page.GetWidth(); ++x) {
      const std::uint32_t r = Level(page, range, x, y, 0);
      const std::uint32_t g = colour ? Level(page, range, x, y, 1) : r;
      const std::uint32_t b = colour ? Level(page, range, x, y, 2) : r;
      // RGB24 keeps a pixel in a native 32-bit word with red in bits 16 to 23 and the top byte
      // unused.
      row[x] = r << 16 | g << 8 | b;
    }
  }
  // Cairo must be told that the pixels were changed behind its back, or later drawing may work
  // from stale contents.
  cairo_surface_mark_dirty(surface);
}

void DrawPath(cairo_t* cr, const TVyrPhsPointList& samples, bool closed) {
  bool first = true;
  for (const TVyrPhsPoint& p : samples) {
    if (first) {
      cairo_move_to(cr, p.x, p.y);
      cairo_line_to(cr, p.x, p.y); // a single sample still shows as a dot
      first = false;
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
  }
  if (closed) {
    cairo_close_path(cr);
  }
  cairo_set_source_rgb(cr, 1.0, 1.0, 0.0);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);
}

void MarkPoints(cairo_t* cr, const TVyrPhsPointList& points) {
  for (const TVyrPhsPoint& p : points) {
    // Without a new sub-path, cairo_arc would draw a line from the end of the last ring to the
    // start of this one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, 4.0, 0.0, 2 * M_PI);
  }
  cairo_set_source_rgb(cr, 1.0, 0.0, 1.0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// The first cairo_line_to after a new sub-path has no current point and so acts as a move.
// `reversed` walks from the end: three points are visited as 2, 1, 0.
void AddPolyline(cairo_t* cr, const TVyrPhsPoint* p, std::size_t count, bool reversed) {
  for (std::size_t k = 0; k < count; ++k) {
    const TVyrPhsPoint& q = p[reversed ? count - 1 - k : k];
    cairo_line_to(cr, q.x, q.y);
  }
}

// The band's outline: for an open path its two outer paths joined at the
// ends, for a full circle the two rings.
void DrawBand(cairo_t* cr, const SVyrProfile& profile, bool closed) {
  // The count comes from bandFirst and is used for both lists, so bandLast must hold at least as
  // many points.
  const std::size_t n = profile.bandFirst.GetSize();
  if (n == 0) {
    return;
  }
  cairo_new_path(cr);
  if (closed) {
    for (const TVyrPhsPointList* ring : {&profile.bandFirst, &profile.bandLast}) {
      cairo_new_sub_path(cr);
      AddPolyline(cr, ring->GetStorage(), n, false);
      cairo_close_path(cr);
    }
  } else {
    cairo_new_sub_path(cr);
    AddPolyline(cr, profile.bandFirst.GetStorage(), n, false);
    // Going back along the second side keeps the outline from crossing itself: with three points a
    // side it runs a0 a1 a2 b2 b1 b0 and closes at a0.
    AddPolyline(cr, profile.bandLast.GetStorage(), n, true);
    cairo_close_path(cr);
  }
  cairo_set_source_rgb(cr, 0.0, 0.9, 1.0);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

} // namespace

TVyrPhsPointList VyrShapePoints(const SVyrRegionShape& shape) {
  TVyrPhsPointList points;
  for (const TVyrLogPoint& p : VyrRegionPoints(shape)) {
    points.Add({static_cast<double>(p.x), static_cast<double>(p.y)});
  }
  return points;
}

void VyrWriteOverlay(const CVyrImage& page, const SVyrProfile& profile, const TVyrPhsPointList& marks, bool closed,
                     CVyrOutputFile* out) {
  TVyrCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.GetWidth(), page.GetHeight()));
  TVyrCairo cr = VyrCreateCairo(surface.get(), *out);
  PaintPage(surface.get(), page);
  // Pixel (i, j) covers i..i+1 x j..j+1 on the surface: its centre, the
  // image's point (i, j), is half a pixel in.
  cairo_translate(cr.get(), 0.5, 0.5);
  // Later drawing covers earlier, so the path lies over the band and the rings over both.
  DrawBand(cr.get(), profile, closed);
  DrawPath(cr.get(), profile.samples, closed);
  MarkPoints(cr.get(), marks);
  // A Cairo context keeps its first error and ignores the calls after it, so one check here covers
  // all the drawing above.
  VyrCheckCairo(cairo_status(cr.get()), *out, "cannot draw the overlay");
  VyrWriteSurfacePng(surface.get(), out);
}
