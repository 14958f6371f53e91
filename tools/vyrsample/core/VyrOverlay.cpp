#include "VyrOverlay.h"

#include "VyrCairoOutput.h"
#include "VyrNumberText.h"
#include "VyrToolError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Picture pixel u shows the image pixel nearest to its centre.
std::vector<int> NearestPixels(int pictureSide, int imageSide) {
  std::vector<int> source(static_cast<std::size_t>(pictureSide));
  const double scale = static_cast<double>(pictureSide) / imageSide;
  for (int u = 0; u < pictureSide; ++u) {
    const int i = static_cast<int>(std::floor((u + 0.5) / scale));
    source[static_cast<std::size_t>(u)] = std::clamp(i, 0, imageSide - 1);
  }
  return source;
}

void PaintPage(cairo_surface_t* surface, const CVyrImage& page, const SVyrDisplay& display) {
  const CVyrDisplayMap map(page, display);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const std::vector<int> columns = NearestPixels(width, page.GetWidth());
  const std::vector<int> rows = NearestPixels(height, page.GetHeight());
  std::vector<std::uint32_t> line(static_cast<std::size_t>(page.GetWidth()));
  int shown = -1; // the image row in `line`
  for (int v = 0; v < height; ++v) {
    const int y = rows[static_cast<std::size_t>(v)];
    if (y != shown) {
      for (int x = 0; x < page.GetWidth(); ++x) {
        line[static_cast<std::size_t>(x)] = map.Pixel(page, x, y);
      }
      shown = y;
    }
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(v) * stride);
    for (int u = 0; u < width; ++u) {
      row[u] = line[static_cast<std::size_t>(columns[static_cast<std::size_t>(u)])];
    }
  }
  cairo_surface_mark_dirty(surface);
}

// Image coordinates to picture coordinates: pixel (i, j) covers
// i..i+1 x j..j+1 times the scale, its centre, the point (i, j), half a
// pixel in. Line widths stay in picture pixels.
struct SPictureMap {
  double sx;
  double sy;
  TVyrPhsPoint operator()(const TVyrPhsPoint& p) const { return {p.x * sx, p.y * sy}; }
};

void DrawPath(cairo_t* cr, const SPictureMap& map, const TVyrPhsPointList& samples, bool closed) {
  bool first = true;
  for (const TVyrPhsPoint& sample : samples) {
    const TVyrPhsPoint p = map(sample);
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

// Rings of radius 4, smaller where the marked points lie close together (a
// small circle's centre and rim): at most a quarter of the nearest distance
// between two of them, at least 1.5.
double RingRadius(const SPictureMap& map, const TVyrPhsPointList& points) {
  double nearest = std::numeric_limits<double>::infinity();
  for (unsigned int i = 0; i < points.GetSize(); ++i) {
    for (unsigned int j = i + 1; j < points.GetSize(); ++j) {
      const TVyrPhsPoint a = map(points[i]);
      const TVyrPhsPoint b = map(points[j]);
      const double d = std::hypot(a.x - b.x, a.y - b.y);
      if (d > 0.0) {
        nearest = std::min(nearest, d);
      }
    }
  }
  return std::clamp(nearest / 4.0, 1.5, 4.0);
}

void MarkPoints(cairo_t* cr, const SPictureMap& map, const TVyrPhsPointList& points) {
  const double radius = RingRadius(map, points);
  for (const TVyrPhsPoint& point : points) {
    const TVyrPhsPoint p = map(point);
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, radius, 0.0, 2 * M_PI);
  }
  cairo_set_source_rgb(cr, 1.0, 0.0, 1.0);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void AddPolyline(cairo_t* cr, const SPictureMap& map, const TVyrPhsPoint* p, std::size_t count, bool reversed) {
  for (std::size_t k = 0; k < count; ++k) {
    const TVyrPhsPoint q = map(p[reversed ? count - 1 - k : k]);
    cairo_line_to(cr, q.x, q.y);
  }
}

// The band's outline: for an open path its two outer paths joined at the
// ends, for a full circle the two rings.
void DrawBand(cairo_t* cr, const SPictureMap& map, const SVyrProfile& profile, bool closed) {
  const std::size_t n = profile.bandFirst.GetSize();
  if (n == 0) {
    return;
  }
  cairo_new_path(cr);
  if (closed) {
    for (const TVyrPhsPointList* ring : {&profile.bandFirst, &profile.bandLast}) {
      cairo_new_sub_path(cr);
      AddPolyline(cr, map, ring->GetStorage(), n, false);
      cairo_close_path(cr);
    }
  } else {
    cairo_new_sub_path(cr);
    AddPolyline(cr, map, profile.bandFirst.GetStorage(), n, false);
    AddPolyline(cr, map, profile.bandLast.GetStorage(), n, true);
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

SVyrOverlaySize VyrOverlaySizeOf(int width, int height, std::optional<double> scale) {
  const int longest = std::max(width, height);
  double s = 1.0;
  if (scale) {
    s = *scale;
  } else if (longest > kVyrOverlayFit) {
    s = static_cast<double>(kVyrOverlayFit) / longest;
  } else if (longest < kVyrOverlayMin) {
    s = std::ceil(static_cast<double>(kVyrOverlayMin) / longest);
  }
  const auto side = [s](int n) { return std::max(1.0, std::round(n * s)); };
  if (side(width) > kVyrOverlayMax || side(height) > kVyrOverlayMax) {
    throw CVyrToolError("--overlay-scale " + VyrFormatDouble(s) + ": the overlay of the " + std::to_string(width) +
                        " x " + std::to_string(height) + " image would be " + VyrFormatDouble(side(width)) + " x " +
                        VyrFormatDouble(side(height)) + " pixels; at most " + std::to_string(kVyrOverlayMax) +
                        " a side");
  }
  return {static_cast<int>(side(width)), static_cast<int>(side(height))};
}

void VyrWriteOverlay(const CVyrImage& page, SVyrOverlaySize size, const SVyrProfile& profile,
                     const TVyrPhsPointList& marks, bool closed, CVyrByteSink& out, const SVyrDisplay& display) {
  TVyrCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
  TVyrCairo cr = VyrCreateCairo(surface.get(), out);
  PaintPage(surface.get(), page, display);
  const SPictureMap map{static_cast<double>(size.width) / page.GetWidth(),
                        static_cast<double>(size.height) / page.GetHeight()};
  cairo_translate(cr.get(), 0.5 * map.sx, 0.5 * map.sy);
  DrawBand(cr.get(), map, profile, closed);
  DrawPath(cr.get(), map, profile.samples, closed);
  MarkPoints(cr.get(), map, marks);
  VyrCheckCairo(cairo_status(cr.get()), out, "cannot draw the overlay");
  VyrWriteSurfacePng(surface.get(), out);
}
