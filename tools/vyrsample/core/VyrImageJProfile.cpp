/*
 * Builds profiles by ImageJ's sampling rules on top of the profile layer. Straight lines,
 * polylines and splines are first turned into sample positions roughly a pixel apart, then
 * VyrImageJMeasure reads them with fixed options and averages the band's rows itself. A wide
 * spline is measured as several shifted paths of width 1, whose profiles are summed and divided.
 * Bad input ends in a CVyrToolError, and size limits are tested before the large loops run.
 */
#include "VyrImageJProfile.h"

#include "VyrPathProfile.h"
#include "VyrToolError.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrRxLine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Also called with a fixed error code, as a way to throw that error in the profile layer's own
// words.
void Check(CVyrProfilePath::ERR_TYPE err, const char* what) {
  if (err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string(what) + ": " + CVyrProfilePath::Describe(err));
  }
}

// A path through `samples` as they are: installed in a line region without
// end points of its own, which the profile layer reads at width 1.
CVyrProfilePath PathThrough(const TVyrPhsPointList& samples) {
  CVyrImage none;
  CVyrRxLine region(&none);
  region.SetPhysicalCoords(samples);
  CVyrProfilePath path;
  Check(path.SetRegion(region), "path");
  return path;
}

} // namespace

CVyrProfilePath VyrImageJLinePath(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A single NaN or infinite coordinate makes the length non-finite, so this one test covers all
  // four.
  if (!std::isfinite(length)) {
    throw CVyrToolError("line: " + std::string(CVyrProfilePath::Describe(CVyrProfilePath::ERR_NOT_FINITE)));
  }
  // The normal below divides by the length.
  if (length == 0.0) {
    throw CVyrToolError("line: its end points coincide, and ImageJ profiles no line of length 0");
  }
  // One step per rounded pixel: a length of 10.4 gives 10 steps and 11 samples. The limit is
  // tested while the number is still a double, before the cast could overflow.
  const double steps = std::round(length);
  if (steps + 1 > CVyrProfilePath::kMaxSamples) {
    Check(CVyrProfilePath::ERR_TOO_LONG, "line");
  }
  // A line shorter than half a pixel still has its two end points.
  const auto count = static_cast<unsigned int>(steps < 1 ? 2 : steps + 1);
  CVyrProfilePath path;
  // The unit normal is the direction turned a quarter: a line along +x gets (0, -1).
  Check(path.SetLine(x0, y0, x1, y1, count, TVyrPhsPoint{dy / length, -dx / length}), "line");
  return path;
}

// Walks the polyline in steps of one pixel, starting with a sample on the first vertex. Inside a
// segment the step is measured along it; across a vertex it is the straight distance from the last
// sample, so corners are cut and inner vertices are usually not samples themselves.
TVyrPhsPointList VyrImageJPolylineSamples(const std::vector<double>& v) {
  const std::size_t n = v.size() / 2;
  if (n < 2) {
    Check(CVyrProfilePath::ERR_TOO_FEW_POINTS, "path");
  }
  for (const double c : v) {
    if (!std::isfinite(c)) {
      Check(CVyrProfilePath::ERR_NOT_FINITE, "path");
    }
  }
  TVyrPhsPointList samples;
  samples.Add({v[0], v[1]});
  const auto add = [&samples](double x, double y) {
    // Tested before every addition, so an overlong path stops at the limit instead of filling
    // memory.
    if (samples.GetSize() >= CVyrProfilePath::kMaxSamples) {
      Check(CVyrProfilePath::ERR_TOO_LONG, "path");
    }
    samples.Add({x, y});
  };
  // The current sample lies on segment `seg` at `t` pixels from its start.
  std::size_t seg = 0;
  double t = 0.0;
  while (seg + 1 < n) {
    const double ax = v[2 * seg], ay = v[2 * seg + 1];
    const double dx = v[2 * seg + 2] - ax, dy = v[2 * seg + 3] - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    // On a first segment of length 3.5 this takes samples at 1, 2 and 3; the next step would need
    // 4 and goes on to the vertex search. A segment of length 0 never gets in here, so t / length
    // is not 0 / 0.
    if (t + 1.0 <= length) {
      t += 1.0;
      add(ax + dx * (t / length), ay + dy * (t / length));
      continue;
    }
    // Past the vertex: the first hundredth of a pixel along the following
    // segments that lies a pixel or more from the last sample.
    const TVyrPhsPoint last = samples[samples.GetSize() - 1];
    bool found = false;
    // Segments too short to reach a pixel's distance are passed over whole. One of length 0 fails
    // the inner loop's test at once, before anything is divided by `len`.
    for (std::size_t k = seg + 1; k + 1 < n && !found; ++k) {
      const double bx = v[2 * k], by = v[2 * k + 1];
      const double ex = v[2 * k + 2] - bx, ey = v[2 * k + 3] - by;
      const double len = std::sqrt(ex * ex + ey * ey);
      for (double m = 1; m * 0.01 <= len; ++m) {
        const double u = m * 0.01;
        const double qx = bx + ex * (u / len), qy = by + ey * (u / len);
        const double cx = qx - last.x, cy = qy - last.y;
        // With the last sample half a pixel before a right-angled corner, the first hit is at u =
        // 0.87: the root of 0.25 + 0.7569 is just over 1, while 0.86 falls short.
        if (std::sqrt(cx * cx + cy * cy) >= 1.0) {
          add(qx, qy);
          // The walk resumes from the found point, so later whole-pixel steps count from u and not
          // from the vertex.
          seg = k;
          t = u;
          found = true;
          break;
        }
      }
    }
    // Nothing ahead is a pixel away, so the rest is dropped: a single segment of length 3.5 ends
    // with the sample at 3, without its end point.
    if (!found) {
      break;
    }
  }
  return samples;
}

CVyrProfilePath VyrImageJPolylinePath(const std::vector<double>& vertices) {
  // The samples installed in a line region without end points of its own:
  // the profile layer reads them as they are (width 1 needs no normals).
  return PathThrough(VyrImageJPolylineSamples(vertices));
}

// Fits a natural cubic spline through the vertices, x and y separately over a shared parameter,
// traces it as a fine polygon and resamples that at about one pixel. The outputs are assigned at
// the very end, so a throw leaves them untouched.
void VyrImageJSplineSamples(const std::vector<double>& v, TVyrPhsPointList* centres, TVyrPhsPointList* normals) {
  const std::size_t n = v.size() / 2;
  if (n < 2) {
    Check(CVyrProfilePath::ERR_TOO_FEW_POINTS, "path");
  }
  // Knots and the segmented line's length.
  std::vector<double> t(n, 0.0);
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double dx = v[2 * i + 2] - v[2 * i], dy = v[2 * i + 3] - v[2 * i + 1];
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(d)) {
      Check(CVyrProfilePath::ERR_NOT_FINITE, "path");
    }
    // Two equal neighbours would give equal knots, and the spline divides by the knot spacing.
    if (d == 0.0) {
      Check(CVyrProfilePath::ERR_REPEATED_POINT, "path");
    }
    length += d;
    // Knots advance by the square root of the chord: chords of 4 and 9 pixels give knots 0, 2 and
    // 5.
    t[i + 1] = t[i] + std::sqrt(d);
  }
  if (2.0 * length + 1 > CVyrProfilePath::kMaxSamples) {
    Check(CVyrProfilePath::ERR_TOO_LONG, "path");
  }
  // The second derivatives of the natural spline of each coordinate: the
  // tridiagonal system solved by elimination, both ends 0.
  const auto secondDerivatives = [&](std::size_t axis) {
    std::vector<double> m(n, 0.0);
    // Two points have no inner knot; zero second derivatives make the spline a straight line.
    if (n < 3) {
      return m;
    }
    std::vector<double> diag(n, 1.0), rhs(n, 0.0), upper(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double h0 = t[i] - t[i - 1], h1 = t[i + 1] - t[i];
      const double s0 = (v[2 * i + axis] - v[2 * (i - 1) + axis]) / h0;
      const double s1 = (v[2 * (i + 1) + axis] - v[2 * i + axis]) / h1;
      // The second derivative at the first knot is 0, so its term drops out of the first equation.
      // The diagonal outweighs its neighbours in each row, which is why elimination needs no
      // pivoting.
      const double lower = i == 1 ? 0.0 : h0;
      const double factor = lower / diag[i - 1];
      diag[i] = 2.0 * (h0 + h1) - factor * upper[i - 1];
      upper[i] = h1;
      rhs[i] = 6.0 * (s1 - s0) - factor * rhs[i - 1];
    }
    // Back substitution must run downwards, since m[i] needs m[i + 1]; it starts from the last
    // knot's 0. With n at least 3 the unsigned index ends at 0 without wrapping.
    for (std::size_t i = n - 2; i >= 1; --i) {
      m[i] = (rhs[i] - upper[i] * m[i + 1]) / diag[i];
    }
    return m;
  };
  const std::vector<double> mx = secondDerivatives(0), my = secondDerivatives(1);
  const auto at = [&](double u, std::size_t axis) {
    const std::vector<double>& m = axis == 0 ? mx : my;
    std::size_t i = 0;
    // Stops at the last interval, so a parameter that rounding puts slightly past the final knot
    // is still evaluated there.
    while (i + 2 < n && u > t[i + 1]) {
      ++i;
    }
    const double h = t[i + 1] - t[i], a = t[i + 1] - u, b = u - t[i];
    const double y0 = v[2 * i + axis], y1 = v[2 * (i + 1) + axis];
    // Passes through the vertices: at u = t[i], a is h and b is 0, the two m[i] terms cancel and
    // y0 remains.
    return m[i] * a * a * a / (6 * h) + m[i + 1] * b * b * b / (6 * h) + (y0 / h - m[i] * h / 6) * a +
           (y1 / h - m[i + 1] * h / 6) * b;
  };
  // The fitted polygon, evenly in the parameter.
  const auto fitted = static_cast<std::size_t>(std::floor(2.0 * length)) + 1;
  std::vector<double> px(fitted), py(fitted), along(fitted, 0.0);
  for (std::size_t k = 0; k < fitted; ++k) {
    const double u = fitted == 1 ? 0.0 : t[n - 1] * static_cast<double>(k) / static_cast<double>(fitted - 1);
    px[k] = at(u, 0);
    py[k] = at(u, 1);
    if (k > 0) {
      along[k] = along[k - 1] + std::hypot(px[k] - px[k - 1], py[k] - py[k - 1]);
    }
  }
  // Resampled evenly along its length.
  const double total = along[fitted - 1];
  // At least two samples, so the division by count - 1 is defined. A traced length of 10.4 gives
  // 11 samples 1.04 pixels apart.
  const auto count = static_cast<std::size_t>(std::max(1.0, std::round(total))) + 1;
  TVyrPhsPointList points;
  std::size_t j = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const double s = total * static_cast<double>(k) / static_cast<double>(count - 1);
    // `s` never decreases, so `j` need not go back and the resampling is one pass over the
    // polygon.
    while (j + 2 < fitted && along[j + 1] < s) {
      ++j;
    }
    const double step = along[j + 1] - along[j];
    const double f = step > 0 ? (s - along[j]) / step : 0.0;
    points.Add({px[j] + f * (px[j + 1] - px[j]), py[j] + f * (py[j + 1] - py[j])});
  }
  TVyrPhsPointList turned;
  for (std::size_t k = 0; k < count; ++k) {
    // The normal comes from the chord arriving at the sample; the first sample has none and
    // borrows the one leaving it, so the first two normals are equal. Coinciding samples get (0,
    // -1).
    const TVyrPhsPoint& a = points[static_cast<unsigned int>(k == 0 ? 0 : k - 1)];
    const TVyrPhsPoint& b = points[static_cast<unsigned int>(k == 0 ? 1 : k)];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    turned.Add(d > 0 ? TVyrPhsPoint{dy / d, -dx / d} : TVyrPhsPoint{0.0, -1.0});
  }
  *centres = std::move(points);
  *normals = std::move(turned);
}

// Each row of the band is the centre line moved along its normals and measured on its own at width
// 1. The width should be at least 1, as the first row supplies the channels, scale and other
// fields of the result.
SVyrProfile VyrImageJWideSplineProfile(const CVyrProfiler& profiler, const std::vector<double>& vertices, int width,
                                       int imageWidth, int imageHeight) {
  TVyrPhsPointList centres, normals;
  VyrImageJSplineSamples(vertices, &centres, &normals);
  // Multiplied in 64 bits, so the product cannot wrap before it is compared.
  if (std::uint64_t{centres.GetSize()} * static_cast<std::uint64_t>(width) > CVyrProfiler::kMaxPoints) {
    throw CVyrToolError("--width " + std::to_string(width) + ": a band of " + std::to_string(width) + " paths of " +
                        std::to_string(centres.GetSize()) + " samples would read more than " +
                        std::to_string(CVyrProfiler::kMaxPoints) + " points");
  }
  SVyrProfile profile;
  for (int k = 0; k < width; ++k) {
    const double offset = k - (width - 1) / 2.0;
    TVyrPhsPointList shifted;
    for (unsigned int i = 0; i < centres.GetSize(); ++i) {
      shifted.Add({centres[i].x + offset * normals[i].x, centres[i].y + offset * normals[i].y});
    }
    const SVyrProfile line = VyrImageJMeasure(profiler, PathThrough(shifted), 1, imageWidth, imageHeight);
    if (k == 0) {
      profile = line;
      continue;
    }
    for (std::size_t i = 0; i < profile.values.size(); ++i) {
      profile.values[i] += line.values[i];
    }
    for (std::size_t i = 0; i < profile.inside.size(); ++i) {
      // A sample counts as inside when it is so in at least one row.
      profile.inside[i] |= line.inside[i];
    }
  }
  for (double& value : profile.values) {
    value /= width;
  }
  // The first row's samples lie on the band's edge, so the centre line replaces them before the
  // distances are measured again.
  profile.samples = centres;
  VyrMeasureDistances(profile);
  return profile;
}

SVyrProfileOptions VyrImageJOptions(int width) {
  SVyrProfileOptions options;
  options.width = width < 1 ? 1 : width;
  // A wider band is kept as separate rows, because VyrImageJMeasure has to replace far points by 0
  // before it averages them.
  options.reduce = options.width > 1 ? VYR_REDUCE_NONE : VYR_REDUCE_MEAN;
  options.order = 1;
  options.mode = VYR_BORDER_NEAREST;
  options.cval = 0.0;
  return options;
}

// Reads the band unreduced, then averages its rows per sample and channel. The raw values are
// ordered by sample, then row, then channel, which is the index used below; the result keeps
// sample, then channel.
SVyrProfile VyrImageJMeasure(const CVyrProfiler& profiler, const CVyrProfilePath& path, int width, int imageWidth,
                             int imageHeight) {
  SVyrProfile profile = VyrMeasurePathProfile(profiler, path, VyrImageJOptions(width));
  const auto rows = static_cast<std::size_t>(profile.rows);
  const auto channels = static_cast<std::size_t>(profile.channels);
  const TVyrPhsPointList& normals = path.GetNormals();
  const std::size_t n = profile.distance.size();
  std::vector<double> values(n * channels, 0.0);
  std::vector<int> inside(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const TVyrPhsPoint& p = profile.samples[static_cast<unsigned int>(i)];
    for (std::size_t r = 0; r < rows; ++r) {
      double x = p.x, y = p.y;
      // A single row lies on the path itself, so paths without usable normals can be measured at
      // width 1.
      if (rows > 1) {
        const double offset = static_cast<double>(r) - static_cast<double>(rows - 1) / 2.0;
        const TVyrPhsPoint& normal = normals[static_cast<unsigned int>(i)];
        x += offset * normal.x;
        y += offset * normal.y;
      }
      inside[i] |= profile.inside[i * rows + r];
      // Farther than a pixel beyond the image: 0.
      if (!(x >= -1.0 && x < imageWidth && y >= -1.0 && y < imageHeight)) {
        continue;
      }
      for (std::size_t c = 0; c < channels; ++c) {
        values[i * channels + c] += profile.values[(i * rows + r) * channels + c];
      }
    }
    for (std::size_t c = 0; c < channels; ++c) {
      // Skipped rows still count in the divisor: rows of 10, 10, 10 and two beyond the image
      // average to 6.
      values[i * channels + c] /= static_cast<double>(rows);
    }
  }
  profile.values = std::move(values);
  profile.inside = std::move(inside);
  // The rows are merged now, so the shape must say so to match the new arrays.
  profile.rows = 1;
  profile.offsets.clear();
  // ImageJ's values are values everywhere, 0 far beyond the image: counted
  // by the statistics and drawn by the plot.
  profile.gaps = false;
  return profile;
}

// Counts samples instead of measuring: 11 samples along 10.4 pixels end at 10 pixel widths,
// whatever their true spacing.
void VyrImageJDistances(SVyrProfile& profile) {
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    profile.distance[i] = static_cast<double>(i) * profile.scale.pixelWidth;
  }
}
