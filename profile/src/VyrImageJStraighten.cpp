/*
 * Turns a clicked curve into a straightened image in two steps. The first fits a spline through
 * the vertices, respaces its polygon at about one pixel, and lays parallel rows of points along
 * the normals. The second reads an image at those points by linear interpolation and blanks what
 * lies too far outside. The point list, row after row, is what links the two, so its order and its
 * size of columns times rows must agree.
 */
#include <vyr/VyrImageJStraighten.h>

#include <vyr/VyrImage.h>

#include <cmath>
#include <cstdint>
#include <vector>

CVyrProfilePath::ERR_TYPE VyrImageJBand(const TVyrPhsPointList& vertices, int width, SVyrImageJBand* band) {
  if (width < 1) {
    return CVyrProfilePath::ERR_BAD_JOIN;
  }
  CVyrProfilePath curve;
  if (const CVyrProfilePath::ERR_TYPE err = curve.SetSpline(vertices); err != CVyrProfilePath::ERR_NONE) {
    return err;
  }
  const TVyrPhsPointList& polygon = curve.GetSamples();
  const unsigned int count = polygon.GetSize();
  // Running arc length: along[i] is the distance from the first polygon point to point i, so it
  // never decreases.
  std::vector<double> along(count, 0.0);
  for (unsigned int i = 1; i < count; ++i) {
    along[i] = along[i - 1] + std::hypot(polygon[i].x - polygon[i - 1].x, polygon[i].y - polygon[i - 1].y);
  }
  const double length = along.back();
  const double steps = std::round(length);
  // Written as a negated comparison so that a NaN length is refused too; passing it also keeps the
  // cast to unsigned below in range.
  if (!(steps + 1.0 <= static_cast<double>(CVyrProfilePath::kMaxSamples) / width)) {
    return CVyrProfilePath::ERR_TOO_LONG;
  }
  // A length of 10.4 gives 10 steps and 11 columns, 1.04 apart; a length below 0.5 gives a single
  // column.
  const auto columns = static_cast<unsigned int>(steps) + 1;
  // The centre line: evenly spaced along the polygon, the ends its ends.
  TVyrPhsPointList centre;
  unsigned int segment = 1;
  for (unsigned int c = 0; c < columns; ++c) {
    if (c == 0 || c == columns - 1) {
      centre.Add(c == 0 ? polygon[0] : polygon[count - 1]);
      continue;
    }
    // Only inner columns get here, so steps is at least 2 and the division is sound.
    const double at = length * static_cast<double>(c) / steps;
    // The segment index carries over between columns because the targets only grow, which makes
    // this one pass over the polygon.
    while (segment + 1 < count && along[segment] < at) {
      ++segment;
    }
    const double span = along[segment] - along[segment - 1];
    // Repeated polygon points make a span of 0, where the segment's start is taken.
    const double t = span > 0.0 ? (at - along[segment - 1]) / span : 0.0;
    const TVyrPhsPoint& a = polygon[segment - 1];
    const TVyrPhsPoint& b = polygon[segment];
    centre.Add({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
  }
  // The normal of the step into each column (the first: the step out).
  TVyrPhsPointList normals;
  for (unsigned int c = 0; c < columns; ++c) {
    // Columns 0 and 1 share a normal; a lone column has no step and falls back to (0, -1).
    const unsigned int to = columns == 1 ? 0 : (c == 0 ? 1 : c);
    const unsigned int from = to == 0 ? 0 : to - 1;
    const double dx = centre[to].x - centre[from].x;
    const double dy = centre[to].y - centre[from].y;
    const double norm = std::hypot(dx, dy);
    normals.Add(norm > 0.0 ? TVyrPhsPoint{dy / norm, -dx / norm} : TVyrPhsPoint{0.0, -1.0});
  }
  SVyrImageJBand made;
  made.columns = static_cast<int>(columns);
  made.rows = width;
  for (int r = 0; r < width; ++r) {
    // Width 4 gives offsets 1.5, 0.5, -0.5 and -1.5, so row 0 lies on the normal's side.
    const double offset = (width - 1) / 2.0 - r;
    for (unsigned int c = 0; c < columns; ++c) {
      made.points.Add({centre[c].x + offset * normals[c].x, centre[c].y + offset * normals[c].y});
    }
  }
  *band = std::move(made);
  return CVyrProfilePath::ERR_NONE;
}

bool VyrReadImageJBand(const CVyrImage& image, const SVyrImageJBand& band, CVyrImage* out) {
  const std::size_t points = band.points.GetSize();
  if (out == nullptr || band.columns < 1 || band.rows < 1 ||
      points != static_cast<std::size_t>(band.columns) * static_cast<std::size_t>(band.rows)) {
    return false;
  }
  const auto channels = static_cast<std::size_t>(image.GetChannels());
  std::vector<double> values(points * channels);
  SVyrReadOptions read;
  read.order = 1;
  read.mode = VYR_BORDER_NEAREST;
  if (image.GetValueSet(band.points, read, values.data(), values.size(), nullptr, 0) != CVyrImage::ERR_NONE) {
    return false;
  }
  CVyrImage made;
  if (made.Create(band.columns, band.rows, VYR_PIXEL_F64, image.GetChannels()) != CVyrImage::ERR_NONE) {
    return false;
  }
  auto* data = static_cast<std::uint8_t*>(made.GetData());
  const auto columns = static_cast<std::size_t>(band.columns);
  const double width = image.GetWidth();
  const double height = image.GetHeight();
  for (int r = 0; r < band.rows; ++r) {
    auto* row = reinterpret_cast<double*>(data + static_cast<std::ptrdiff_t>(r) * made.GetStride());
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * columns + c;
      const TVyrPhsPoint& p = band.points[static_cast<unsigned int>(i)];
      // The nearest mode extends the border without end, so this window limits it: with width 100,
      // x = -0.5 keeps its value while x = 100 becomes 0.
      const bool seen = p.x >= -1.0 && p.x < width && p.y >= -1.0 && p.y < height;
      for (std::size_t k = 0; k < channels; ++k) {
        row[c * channels + k] = seen ? values[i * channels + k] : 0.0;
      }
    }
  }
  *out = std::move(made);
  return true;
}
