#include "VyrStraightened.h"

#include "VyrPathProfile.h"
#include "VyrToolError.h"

#include <vyr/VyrStraighten.h>

#include <cmath>
#include <cstdint>
#include <vector>

SVyrImageJBand VyrImageJBand(const TVyrPhsPointList& vertices, int width) {
  CVyrProfilePath curve;
  if (const CVyrProfilePath::ERR_TYPE err = curve.SetSpline(vertices); err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string("straighten: ") + CVyrProfilePath::Describe(err));
  }
  // The spline as a polygon of its one-pixel samples, and its length.
  const TVyrPhsPointList& polygon = curve.GetSamples();
  const unsigned int count = polygon.GetSize();
  std::vector<double> along(count, 0.0);
  for (unsigned int i = 1; i < count; ++i) {
    along[i] = along[i - 1] + std::hypot(polygon[i].x - polygon[i - 1].x, polygon[i].y - polygon[i - 1].y);
  }
  const double length = along.back();
  const auto steps = static_cast<unsigned int>(std::llround(length));
  const unsigned int columns = steps + 1;
  if (columns > CVyrProfilePath::kMaxSamples) {
    throw CVyrToolError("straighten: the curve is too long");
  }
  // The centre line: `columns` points evenly spaced along the polygon.
  TVyrPhsPointList centre;
  unsigned int segment = 1;
  for (unsigned int c = 0; c < columns; ++c) {
    if (c == columns - 1 || steps == 0) {
      centre.Add(c == 0 ? polygon[0] : polygon[count - 1]);
      continue;
    }
    const double at = length * static_cast<double>(c) / static_cast<double>(steps);
    while (segment + 1 < count && along[segment] < at) {
      ++segment;
    }
    const double span = along[segment] - along[segment - 1];
    const double t = span > 0.0 ? (at - along[segment - 1]) / span : 0.0;
    const TVyrPhsPoint& a = polygon[segment - 1];
    const TVyrPhsPoint& b = polygon[segment];
    centre.Add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
  }
  // The normal of the step into each point (the first point's: the step out).
  SVyrImageJBand band;
  band.columns = static_cast<int>(columns);
  band.rows = width;
  TVyrPhsPointList normals;
  for (unsigned int c = 0; c < columns; ++c) {
    const unsigned int to = columns == 1 ? 0 : (c == 0 ? 1 : c);
    const unsigned int from = to == 0 ? 0 : to - 1;
    const double dx = centre[to].x - centre[from].x;
    const double dy = centre[to].y - centre[from].y;
    const double norm = std::hypot(dx, dy);
    normals.Add(norm > 0.0 ? TVyrPhsPoint{dy / norm, -dx / norm} : TVyrPhsPoint{0.0, -1.0});
  }
  for (int r = 0; r < width; ++r) {
    const double offset = (width - 1) / 2.0 - r;
    for (unsigned int c = 0; c < columns; ++c) {
      band.points.Add({centre[c].x + offset * normals[c].x, centre[c].y + offset * normals[c].y});
    }
  }
  return band;
}

CVyrImage VyrStraightenImageJ(const CVyrImage& page, const SVyrImageJBand& band) {
  const std::size_t points = band.points.GetSize();
  const auto channels = static_cast<std::size_t>(page.GetChannels());
  std::vector<double> values(points * channels);
  SVyrReadOptions read;
  read.order = 1;
  read.mode = VYR_BORDER_NEAREST;
  if (page.GetValueSet(band.points, read, values.data(), values.size(), nullptr, 0) != CVyrImage::ERR_NONE) {
    throw CVyrToolError("straighten: the band cannot be read");
  }
  // ImageJ reads a point from x = -1 to below the width (and y alike), the
  // border pixels repeated, and 0 beyond.
  std::vector<bool> seen(points);
  for (std::size_t i = 0; i < points; ++i) {
    const TVyrPhsPoint& p = band.points[static_cast<unsigned int>(i)];
    seen[i] = p.x >= -1.0 && p.x < page.GetWidth() && p.y >= -1.0 && p.y < page.GetHeight();
  }
  CVyrImage image;
  if (image.Create(band.columns, band.rows, VYR_PIXEL_F64, page.GetChannels()) != CVyrImage::ERR_NONE) {
    throw CVyrToolError("straighten: the image of the band cannot be made");
  }
  auto* data = static_cast<std::uint8_t*>(image.GetData());
  const auto columns = static_cast<std::size_t>(band.columns);
  for (int r = 0; r < band.rows; ++r) {
    auto* row = reinterpret_cast<double*>(data + static_cast<std::ptrdiff_t>(r) * image.GetStride());
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * columns + c;
      for (std::size_t k = 0; k < channels; ++k) {
        row[c * channels + k] = seen[i] ? values[i * channels + k] : 0.0;
      }
    }
  }
  return image;
}

CVyrImage VyrStraightenPage(const CVyrImage& page, const CVyrProfilePath& path, const SVyrProfileOptions& options) {
  const CVyrProfiler profiler(&page);
  CVyrImage image;
  const CVyrProfiler::ERR_TYPE err = VyrStraighten(profiler, path, options, &image);
  if (err != CVyrProfiler::ERR_NONE) {
    // The profile layer's reading says why, in the tool's words.
    SVyrProfileOptions kept = options;
    kept.reduce = VYR_REDUCE_NONE;
    static_cast<void>(VyrReadPath(profiler, path, kept, "straighten: "));
    throw CVyrToolError("straighten: the band cannot be laid out as an image");
  }
  return image;
}
