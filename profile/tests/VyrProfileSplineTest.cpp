#include <vyr/VyrProfilePath.h>

#include <VyrSplineReference.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SCurveCase {
  std::string name;
  TVyrPhsPointList vertices;
  std::vector<TVyrPhsPoint> curve; ///< ImageJ's fitted points
};

// The cases of the reference: the built-in copy, or the file named by
// VYR_SPLINE_REFERENCE (made by ImageJ just now, tests/imagej-spline.sh).
std::vector<SCurveCase> ReadReference() {
  std::vector<std::string> lines;
  if (const char* file = std::getenv("VYR_SPLINE_REFERENCE")) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
  } else {
    lines.assign(std::begin(kSplineReferenceLines), std::end(kSplineReferenceLines));
  }
  std::vector<SCurveCase> cases;
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    double x = 0.0;
    double y = 0.0;
    if (word == "case") {
      cases.emplace_back();
      words >> cases.back().name;
    } else if ((word == "vertex" || word == "point") && !cases.empty() && (words >> x >> y)) {
      if (word == "vertex") {
        cases.back().vertices.Add({x, y});
      } else {
        cases.back().curve.push_back({x, y});
      }
    }
  }
  return cases;
}

double DistanceToSegment(const TVyrPhsPoint& p, const TVyrPhsPoint& a, const TVyrPhsPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance from p to the polyline through `points`.
template <class List> double DistanceToPolyline(const TVyrPhsPoint& p, const List& points) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(points.size()); ++i) {
    best = std::fmin(best, DistanceToSegment(p, points[i], points[i + 1]));
  }
  return best;
}

double Step(const TVyrPhsPoint& a, const TVyrPhsPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

} // namespace

// The spline of vertices scaled by kFine, its samples scaled back: the same
// curve (the knots scale alike), sampled every 1 / kFine pixel of arc.
constexpr int kFine = 8;

std::vector<TVyrPhsPoint> FineSamples(const TVyrPhsPointList& vertices, CVyrProfilePath& fine) {
  TVyrPhsPointList scaled;
  for (const TVyrPhsPoint& v : vertices) {
    scaled.Add({v.x * kFine, v.y * kFine});
  }
  EXPECT_EQ(fine.SetSpline(scaled), CVyrProfilePath::ERR_NONE);
  std::vector<TVyrPhsPoint> samples;
  for (const TVyrPhsPoint& s : fine.GetSamples()) {
    samples.push_back({s.x / kFine, s.y / kFine});
  }
  return samples;
}

// The spline through ImageJ's vertices is ImageJ's fitted curve: each of
// ImageJ's points lies on it, in order along it from the first vertex to the
// last, and it passes every vertex. (ImageJ's points lie up to 4 pixels
// apart: the curve between them is the spline's alone.)
TEST(VyrProfileSpline, LiesOnImageJsFitSpline) {
  const std::vector<SCurveCase> cases = ReadReference();
  ASSERT_GE(cases.size(), 10u);
  for (const SCurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.vertices.GetSize(), 2u);
    ASSERT_GE(c.curve.size(), 100u);
    CVyrProfilePath path;
    ASSERT_EQ(path.SetSpline(c.vertices), CVyrProfilePath::ERR_NONE);
    EXPECT_EQ(path.GetSamples()[0], c.vertices[0]);
    EXPECT_EQ(path.GetSamples()[path.GetSampleCount() - 1], c.vertices[c.vertices.GetSize() - 1]);
    CVyrProfilePath fine;
    const std::vector<TVyrPhsPoint> curve = FineSamples(c.vertices, fine);
    double far = 0.0;
    std::size_t at = 0; // the fine segment nearest the last point
    for (std::size_t k = 0; k < c.curve.size(); ++k) {
      const TVyrPhsPoint& p = c.curve[k];
      double best = std::numeric_limits<double>::infinity();
      std::size_t where = at;
      // Points of a closed curve lie near both of its ends: each is sought
      // from the last one's place on, within 64 pixels of arc (ImageJ's
      // points lie a few apart).
      const std::size_t end = std::min(curve.size() - 1, at + 64 * kFine);
      for (std::size_t i = at; i < end; ++i) {
        const double d = DistanceToSegment(p, curve[i], curve[i + 1]);
        if (d < best) {
          best = d;
          where = i;
        }
      }
      far = std::fmax(far, best);
      at = where;
      if (k == 0) {
        EXPECT_EQ(where, 0u);
      }
    }
    EXPECT_EQ(at, curve.size() - 2) << "ImageJ's last point on the last stretch";
    EXPECT_LT(far, 0.1) << "farthest from ImageJ's curve";
    for (const TVyrPhsPoint& v : c.vertices) {
      EXPECT_LT(DistanceToPolyline(v, curve), 1e-3) << "vertex " << v.x << ", " << v.y;
    }
  }
}

// Samples one pixel of arc apart: sample i is the fine curve's sample
// kFine i, with the same normal, and the fine curve is kFine steps long
// between two samples; the last sample is the last vertex, at most a pixel
// on. The normals are unit, across the curve and to the left of the
// direction of travel, as a line's are.
TEST(VyrProfileSpline, StepsOnePixelOfArcWithTheCurvesNormal) {
  for (const SCurveCase& c : ReadReference()) {
    SCOPED_TRACE(c.name);
    CVyrProfilePath path;
    ASSERT_EQ(path.SetSpline(c.vertices), CVyrProfilePath::ERR_NONE);
    ASSERT_TRUE(path.HasNormals());
    CVyrProfilePath fine;
    const std::vector<TVyrPhsPoint> curve = FineSamples(c.vertices, fine);
    const TVyrPhsPointList& s = path.GetSamples();
    const TVyrPhsPointList& n = path.GetNormals();
    const unsigned int count = path.GetSampleCount();
    ASSERT_GE(curve.size(), static_cast<std::size_t>(kFine) * (count - 2) + 2);
    ASSERT_LE(curve.size(), static_cast<std::size_t>(kFine) * (count - 1) + 1);
    for (unsigned int i = 0; i + 1 < count; ++i) {
      const std::size_t k = static_cast<std::size_t>(kFine) * i;
      EXPECT_NEAR(s[i].x, curve[k].x, 1e-8) << "sample " << i;
      EXPECT_NEAR(s[i].y, curve[k].y, 1e-8) << "sample " << i;
      EXPECT_NEAR(n[i].x, fine.GetNormals()[static_cast<unsigned int>(k)].x, 1e-8) << "sample " << i;
      EXPECT_NEAR(n[i].y, fine.GetNormals()[static_cast<unsigned int>(k)].y, 1e-8) << "sample " << i;
      EXPECT_NEAR(std::hypot(n[i].x, n[i].y), 1.0, 1e-12);
      double arc = 0.0;
      for (std::size_t j = k; j < k + kFine && j + 1 < curve.size(); ++j) {
        arc += Step(curve[j], curve[j + 1]);
      }
      if (i + 2 < count) {
        EXPECT_NEAR(arc, 1.0, 0.01) << "step " << i;
      } else {
        EXPECT_LE(arc, 1.0 + 1e-6) << "the last step";
      }
      if (i > 0) {
        const double tx = curve[k + 1].x - curve[k - 1].x;
        const double ty = curve[k + 1].y - curve[k - 1].y;
        EXPECT_GT((n[i].x * ty - n[i].y * tx) / std::hypot(tx, ty), 0.99) << "sample " << i;
      }
    }
  }
}

// Through two vertices the spline is their line: samples exactly one pixel
// apart along it, the line's own normal, the end point last.
TEST(VyrProfileSpline, TwoVerticesGiveTheirLine) {
  CVyrProfilePath path;
  ASSERT_EQ(path.SetSpline(TVyrPhsPointList{{2.0, 3.0}, {14.0, 8.0}}), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 14u); // 13 pixels long: 0, 1, ..., 12, then the end point at 13
  for (unsigned int i = 0; i < 13; ++i) {
    EXPECT_NEAR(path.GetSamples()[i].x, 2.0 + 12.0 * i / 13.0, 1e-9);
    EXPECT_NEAR(path.GetSamples()[i].y, 3.0 + 5.0 * i / 13.0, 1e-9);
    EXPECT_NEAR(path.GetNormals()[i].x, 5.0 / 13.0, 1e-12);
    EXPECT_NEAR(path.GetNormals()[i].y, -12.0 / 13.0, 1e-12);
  }
  EXPECT_EQ(path.GetSamples()[13], (TVyrPhsPoint{14.0, 8.0}));

  // A length a hair above a whole number steps whole pixels and ends on the
  // end point, without a sample a hair before it.
  ASSERT_EQ(path.SetSpline(TVyrPhsPointList{{0.0, 0.0}, {10.0 + 1e-9, 0.0}}), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 11u);
  EXPECT_NEAR(path.GetSamples()[9].x, 9.0, 1e-9);
  EXPECT_EQ(path.GetSamples()[10].x, 10.0 + 1e-9);
  ASSERT_EQ(path.SetSpline(TVyrPhsPointList{{0.0, 0.0}, {10.25, 0.0}}), CVyrProfilePath::ERR_NONE);
  ASSERT_EQ(path.GetSampleCount(), 12u);
  EXPECT_NEAR(path.GetSamples()[10].x, 10.0, 1e-9);
}

TEST(VyrProfileSpline, RefusesVerticesItCannotFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    TVyrPhsPointList vertices;
    CVyrProfilePath::ERR_TYPE err;
  } cases[] = {
      {"no vertex", {}, CVyrProfilePath::ERR_TOO_FEW_POINTS},
      {"one vertex", {{1.0, 1.0}}, CVyrProfilePath::ERR_TOO_FEW_POINTS},
      {"a vertex repeated", {{1.0, 1.0}, {5.0, 1.0}, {5.0, 1.0}, {9.0, 4.0}}, CVyrProfilePath::ERR_REPEATED_POINT},
      {"two equal vertices", {{3.0, 3.0}, {3.0, 3.0}}, CVyrProfilePath::ERR_REPEATED_POINT},
      {"NaN", {{1.0, 1.0}, {nan, 2.0}, {3.0, 1.0}}, CVyrProfilePath::ERR_NOT_FINITE},
      {"infinite", {{1.0, 1.0}, {3.0, inf}}, CVyrProfilePath::ERR_NOT_FINITE},
      {"too long a polyline", {{0.0, 0.0}, {1e7, 0.0}, {0.0, 1.0}}, CVyrProfilePath::ERR_TOO_LONG},
      {"overflowing lengths", {{-1e300, 0.0}, {1e300, 1e300}}, CVyrProfilePath::ERR_TOO_LONG},
  };
  for (const auto& c : cases) {
    CVyrProfilePath path;
    ASSERT_EQ(path.SetSpline(TVyrPhsPointList{{0.0, 0.0}, {4.0, 0.0}}), CVyrProfilePath::ERR_NONE);
    EXPECT_EQ(path.SetSpline(c.vertices), c.err) << c.what;
    EXPECT_EQ(path.GetSampleCount(), 0u) << c.what << ": a failure empties the path";
    EXPECT_EQ(path.GetNormals().GetSize(), 0u) << c.what;
  }
  // A closed curve repeats a vertex, but not consecutively: accepted.
  CVyrProfilePath loop;
  EXPECT_EQ(loop.SetSpline(TVyrPhsPointList{{0.0, 0.0}, {10.0, 0.0}, {5.0, 8.0}, {0.0, 0.0}}),
            CVyrProfilePath::ERR_NONE);
  EXPECT_EQ(loop.GetSamples()[loop.GetSampleCount() - 1], (TVyrPhsPoint{0.0, 0.0}));
}
