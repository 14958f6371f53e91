// Circle and arc samples after a move, and the arc's bounding rectangle.
#include "VyrBenchData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// Two points for a circle of radius r, or three for the half circle, about
// (cx, cy); the samples may lie outside the image.
TVyrLogPointList CurveOf(int r, bool circle, int cx) {
  const int cy = 5000;
  if (circle) {
    return {{cx, cy}, {cx + r, cy}};
  }
  return {{cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
}

// Every sample within `tolerance` of centre + r (cos, sin) of its angle.
bool OnTheCurve(const TVyrLogPointList& points, bool circle, const TVyrPhsPointList& samples, double tolerance) {
  CVyrCircleCalc calc;
  if (!(circle ? calc.Set2CirclePts(points) : calc.Set3ArcPts(points))) {
    return false;
  }
  const unsigned int n = samples.GetSize();
  const double steps = circle ? n : n - 1.0;
  for (unsigned int k = 0; k < n; ++k) {
    const double theta = calc.GetStartAngle() + calc.GetSweep() * (k / steps);
    const double x = calc.GetCentreX() + calc.GetRadius() * std::cos(theta);
    const double y = calc.GetCentreY() + calc.GetRadius() * std::sin(theta);
    if (!(std::hypot(samples.GetStorage()[k].x - x, samples.GetStorage()[k].y - y) <= tolerance)) {
      return false;
    }
  }
  return true;
}

void BM_CurveSamples(benchmark::State& state, bool circle) {
  const int r = static_cast<int>(state.range(0));
  const TVyrLogPointList here = CurveOf(r, circle, 5000);
  const TVyrLogPointList there = CurveOf(r, circle, 5001);
  CVyrImage image;
  image.Create(16, 16, VYR_PIXEL_U8);
  CVyrRxArc curve(&image, here);
  TVyrPhsPointList out;
  if (!curve.GetPhysicalCoords(&out) || !OnTheCurve(here, circle, out, 1e-9)) {
    state.SkipWithError("samples off the curve");
    return;
  }
  bool moved = false;
  for (auto _ : state) {
    moved = !moved;
    curve.SetLogicalCoords(moved ? there : here);
    curve.GetPhysicalCoords(&out);
    benchmark::DoNotOptimize(out.GetStorage());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.GetSize()));
}
BENCHMARK_CAPTURE(BM_CurveSamples, circle, true)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_CurveSamples, arc, false)->Arg(100)->Arg(1000)->Arg(10000);

// The rectangle of samples already computed (the common case: the region
// was extracted first), and after a move, which computes them.
void BM_ArcBoundingRect(benchmark::State& state, bool afterMove) {
  const int r = static_cast<int>(state.range(0));
  const TVyrLogPointList here = CurveOf(r, false, 5000);
  const TVyrLogPointList there = CurveOf(r, false, 5001);
  CVyrImage image;
  image.Create(16, 16, VYR_PIXEL_U8);
  CVyrRxArc arc(&image, here);
  RECT rect;
  arc.GetBoundingRect(&rect);
  // The half circle from (cx + r, cy) through (cx, cy + r) to (cx - r, cy).
  if (rect.left != 5000 - r || rect.right != 5000 + r || rect.top != 5000 || rect.bottom < 5000 + r - 1 ||
      rect.bottom > 5000 + r) {
    state.SkipWithError("unexpected rectangle");
    return;
  }
  TVyrPhsPointList samples;
  arc.GetPhysicalCoords(&samples);
  bool moved = false;
  for (auto _ : state) {
    if (afterMove) {
      moved = !moved;
      arc.SetLogicalCoords(moved ? there : here);
    }
    arc.GetBoundingRect(&rect);
    benchmark::DoNotOptimize(rect);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.GetSize()));
}
BENCHMARK_CAPTURE(BM_ArcBoundingRect, samples_kept, false)->Arg(100)->Arg(10000);
BENCHMARK_CAPTURE(BM_ArcBoundingRect, after_move, true)->Arg(100)->Arg(10000);

} // namespace
