#include "VyrOverlay.h"

#include "VyrCairoOutput.h"
#include "VyrNumberText.h"
#include "VyrToolError.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The page's rows as PaintPage paints them, one at a time: each pixel
// 0x00RRGGBB through the display map, scaled by nearest pixel.
class CPictureRows {
public:
  CPictureRows(const CVyrImage& page, SVyrOverlaySize size, const SVyrDisplay& display)
      : m_Page(page), m_Map(page, display), m_bGray(page.GetChannels() < 3 && display.lut == VYR_LUT_GRAY),
        m_Columns(NearestPixels(size.width, page.GetWidth())), m_Rows(NearestPixels(size.height, page.GetHeight())),
        m_Image(static_cast<std::size_t>(page.GetWidth())), m_Picture(static_cast<std::size_t>(size.width)) {}

  /// True when every pixel is a gray (the picture may be written as one).
  bool IsGray() const noexcept { return m_bGray; }

  /// Picture row `v`, valid until the next call.
  const std::uint32_t* Row(int v) {
    const int y = m_Rows[static_cast<std::size_t>(v)];
    if (y != m_Shown) {
      for (int x = 0; x < m_Page.GetWidth(); ++x) {
        m_Image[static_cast<std::size_t>(x)] = m_Map.Pixel(m_Page, x, y);
      }
      m_Shown = y;
      for (std::size_t u = 0; u < m_Picture.size(); ++u) {
        m_Picture[u] = m_Image[static_cast<std::size_t>(m_Columns[u])];
      }
    }
    return m_Picture.data();
  }

private:
  const CVyrImage& m_Page;
  CVyrDisplayMap m_Map;
  bool m_bGray;
  std::vector<int> m_Columns;
  std::vector<int> m_Rows;
  std::vector<std::uint32_t> m_Image;   // the image row m_Shown, in levels
  std::vector<std::uint32_t> m_Picture; // that row scaled to the picture
  int m_Shown = -1;
};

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

// libpng's errors come back by longjmp to EncodePicture's setjmp: it holds
// only trivially destructible locals, and the rows and buffers live in its
// caller, which longjmp never crosses.
struct SPngTarget {
  CVyrByteSink* out;
  char message[256];
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* target = static_cast<SPngTarget*>(png_get_error_ptr(png));
  std::snprintf(target->message, sizeof target->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WritePngData(png_structp png, png_bytep data, std::size_t length) {
  auto* target = static_cast<SPngTarget*>(png_get_io_ptr(png));
  if (!target->out->Write(data, length)) {
    png_error(png, "write error");
  }
}

void FlushPngData(png_structp) {}

// Writes the picture's rows, gray or RGB, at zlib level 1 with runs only
// (Z_RLE) after the Sub filter: some fifteen times faster than Cairo's
// writer at the default level, and no larger on noisy pages, for a picture
// written once and read back at once. False with the reason in
// `target` when libpng fails.
bool EncodePicture(png_structp png, png_infop info, CPictureRows& rows, SVyrOverlaySize size, png_bytep line,
                   SPngTarget* target) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, target, WritePngData, FlushPngData);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  const bool gray = rows.IsGray();
  png_set_IHDR(png, info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), 8,
               gray ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int v = 0; v < size.height; ++v) {
    const std::uint32_t* row = rows.Row(v);
    png_bytep at = line;
    for (int u = 0; u < size.width; ++u) {
      const std::uint32_t pixel = row[u];
      if (gray) {
        *at++ = static_cast<png_byte>(pixel & 0xffu);
      } else {
        *at++ = static_cast<png_byte>(pixel >> 16);
        *at++ = static_cast<png_byte>(pixel >> 8 & 0xffu);
        *at++ = static_cast<png_byte>(pixel & 0xffu);
      }
    }
    png_write_row(png, line);
  }
  png_write_end(png, info);
  return true;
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

void VyrWritePagePicture(const CVyrImage& page, SVyrOverlaySize size, CVyrByteSink& out, const SVyrDisplay& display) {
  CPictureRows rows(page, size, display);
  std::vector<png_byte> line(static_cast<std::size_t>(size.width) * (rows.IsGray() ? 1u : 3u));
  SPngTarget target{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnPngError, OnPngWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  const bool written = info != nullptr && EncodePicture(png, info, rows, size, line.data(), &target);
  png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
  if (!written) {
    throw CVyrToolError(out.GetName() + ": cannot write PNG: " +
                        (target.message[0] != '\0' ? std::string(target.message) : std::string("out of memory")));
  }
}
