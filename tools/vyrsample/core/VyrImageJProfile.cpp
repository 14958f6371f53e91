#include "VyrImageJProfile.h"

#include "VyrToolError.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrRxLine.h>

#include <cmath>

namespace {

void Check(CVyrProfilePath::ERR_TYPE err, const char* what) {
  if (err != CVyrProfilePath::ERR_NONE) {
    throw CVyrToolError(std::string(what) + ": " + CVyrProfilePath::Describe(err));
  }
}

} // namespace

CVyrProfilePath VyrImageJLinePath(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(length)) {
    throw CVyrToolError("line: " + std::string(CVyrProfilePath::Describe(CVyrProfilePath::ERR_NOT_FINITE)));
  }
  if (length == 0.0) {
    throw CVyrToolError("line: its end points coincide, and ImageJ profiles no line of length 0");
  }
  const double steps = std::round(length);
  if (steps + 1 > CVyrProfilePath::kMaxSamples) {
    Check(CVyrProfilePath::ERR_TOO_LONG, "line");
  }
  // A line shorter than half a pixel still has its two end points.
  const auto count = static_cast<unsigned int>(steps < 1 ? 2 : steps + 1);
  CVyrProfilePath path;
  Check(path.SetLine(x0, y0, x1, y1, count, TVyrPhsPoint{dy / length, -dx / length}), "line");
  return path;
}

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
    if (t + 1.0 <= length) {
      t += 1.0;
      add(ax + dx * (t / length), ay + dy * (t / length));
      continue;
    }
    // Past the vertex: the first hundredth of a pixel along the following
    // segments that lies a pixel or more from the last sample.
    const TVyrPhsPoint last = samples[samples.GetSize() - 1];
    bool found = false;
    for (std::size_t k = seg + 1; k + 1 < n && !found; ++k) {
      const double bx = v[2 * k], by = v[2 * k + 1];
      const double ex = v[2 * k + 2] - bx, ey = v[2 * k + 3] - by;
      const double len = std::sqrt(ex * ex + ey * ey);
      for (double m = 1; m * 0.01 <= len; ++m) {
        const double u = m * 0.01;
        const double qx = bx + ex * (u / len), qy = by + ey * (u / len);
        const double cx = qx - last.x, cy = qy - last.y;
        if (std::sqrt(cx * cx + cy * cy) >= 1.0) {
          add(qx, qy);
          seg = k;
          t = u;
          found = true;
          break;
        }
      }
    }
    if (!found) {
      break;
    }
  }
  return samples;
}

CVyrProfilePath VyrImageJPolylinePath(const std::vector<double>& vertices, int width) {
  CVyrProfilePath path;
  if (width > 1) {
    TVyrPhsPointList points;
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
      points.Add({vertices[i], vertices[i + 1]});
    }
    Check(path.SetSpline(points), "path");
    return path;
  }
  // The samples installed in a line region without end points of its own:
  // the profile layer reads them as they are (width 1 needs no normals).
  CVyrImage none;
  CVyrRxLine region(&none);
  region.SetPhysicalCoords(VyrImageJPolylineSamples(vertices));
  Check(path.SetRegion(region), "path");
  return path;
}

SVyrProfileOptions VyrImageJOptions(int width) {
  SVyrProfileOptions options;
  options.width = width < 1 ? 1 : width;
  options.reduce = VYR_REDUCE_MEAN;
  options.order = 1;
  options.mode = VYR_BORDER_CONSTANT;
  options.cval = 0.0;
  return options;
}

void VyrImageJDistances(SVyrProfile& profile) {
  for (std::size_t i = 0; i < profile.distance.size(); ++i) {
    profile.distance[i] = static_cast<double>(i) * profile.scale.pixelWidth;
  }
}
