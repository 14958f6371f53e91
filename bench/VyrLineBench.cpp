// The line's samples: CalcPhsCoords through GetPhysicalCoords after a move,
// into a list kept between calls and into a new list each time, and the
// diagonal stepping alone against plain stores of the same points.
#include "VyrBenchData.h"

#include "VyrLineSampling.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A line of about `samples` samples: diagonal along (0.83, 0.55), or
// horizontal.
TVyrLogPointList LineOf(std::int64_t samples, bool diagonal, int shift) {
  if (!diagonal) {
    return {{shift, 0}, {shift + static_cast<int>(samples) - 1, 0}};
  }
  const auto dx = static_cast<int>(std::llround(0.83 * static_cast<double>(samples)));
  const auto dy = static_cast<int>(std::llround(0.55 * static_cast<double>(samples)));
  return {{shift, 1}, {shift + dx, 1 + dy}};
}

// An image of the size the line needs. Only the size matters to a line's
// samples, so a single byte stands in for the pixels: nothing reads them.
CVyrImage SizeOnly(int width, int height) {
  static std::uint8_t pixel = 0;
  CVyrImage image;
  image.Attach(&pixel, width, height, width, VYR_PIXEL_U8);
  return image;
}

bool SameBits(const TVyrPhsPointList& a, const std::vector<TVyrPhsPoint>& b) {
  if (a.GetSize() > b.size()) {
    return false;
  }
  for (unsigned int i = 0; i < a.GetSize(); ++i) {
    if (std::bit_cast<std::uint64_t>(a.GetStorage()[i].x) != std::bit_cast<std::uint64_t>(b[i].x) ||
        std::bit_cast<std::uint64_t>(a.GetStorage()[i].y) != std::bit_cast<std::uint64_t>(b[i].y)) {
      return false;
    }
  }
  return true;
}

double LengthOf(const TVyrLogPointList& points) {
  const TVyrLogPoint& a = points[0];
  const TVyrLogPoint& b = points[1];
  return vyr::line::Length(std::fabs(double(b.x) - a.x) + 1.0, std::fabs(double(b.y) - a.y) + 1.0);
}

void BM_LineSamples(benchmark::State& state, bool diagonal, bool fresh) {
  const std::int64_t samples = state.range(0);
  const TVyrLogPointList here = LineOf(samples, diagonal, 0);
  const TVyrLogPointList there = LineOf(samples, diagonal, 1);
  CVyrImage image = SizeOnly(there[1].x + 1, there[1].y + 1);
  CVyrRxLine line(&image, here);
  TVyrPhsPointList out;
  if (!line.GetPhysicalCoords(&out)) {
    state.SkipWithError("the line has no samples");
    return;
  }
  // Check once: diagonal samples are the serial rule's, bit for bit;
  // horizontal ones are the whole pixels from end to end.
  std::vector<TVyrPhsPoint> expected(out.GetSize() + 2);
  const TVyrPhsPoint p0(here[0].x, here[0].y);
  const TVyrPhsPoint p1(here[1].x, here[1].y);
  if (diagonal) {
    vyr::line::WriteSamples(p0, p1, LengthOf(here), expected.data(), vyr::line::kBuiltEdition,
                            vyr::line::EStepping::Serial);
  } else {
    for (unsigned int k = 0; k < out.GetSize(); ++k) {
      expected[k] = TVyrPhsPoint(p0.x + k, p0.y);
    }
  }
  const auto count =
      diagonal ? static_cast<unsigned int>(std::ceil(LengthOf(here))) : static_cast<unsigned int>(samples);
  if (out.GetSize() != count || !SameBits(out, expected)) {
    state.SkipWithError("the samples differ from the rule");
    return;
  }
  bool moved = false;
  for (auto _ : state) {
    moved = !moved;
    line.SetLogicalCoords(moved ? there : here);
    if (fresh) {
      // How user code is mostly written: a new list every time.
      TVyrPhsPointList list;
      line.GetPhysicalCoords(&list);
      benchmark::DoNotOptimize(list.GetStorage());
    } else {
      line.GetPhysicalCoords(&out);
      benchmark::DoNotOptimize(out.GetStorage());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.GetSize()));
}
BENCHMARK_CAPTURE(BM_LineSamples, diagonal, true, false)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_LineSamples, diagonal_fresh_list, true, true)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK_CAPTURE(BM_LineSamples, horizontal, false, false)->Arg(100)->Arg(10000)->Arg(1000000);

// The diagonal stepping alone, into a list of the right size.
void BM_DiagonalStepping(benchmark::State& state, vyr::line::EStepping stepping) {
  const TVyrLogPointList points = LineOf(state.range(0), true, 0);
  const TVyrPhsPoint p0(points[0].x, points[0].y);
  const TVyrPhsPoint p1(points[1].x, points[1].y);
  const double length = LengthOf(points);
  const auto room = static_cast<std::uint32_t>(vyr::line::RoundCount(length)) + 2u;
  TVyrPhsPointList out;
  out.SetSize(room);
  std::vector<TVyrPhsPoint> expected(room);
  const unsigned int count =
      vyr::line::WriteSamples(p0, p1, length, expected.data(), vyr::line::kBuiltEdition, vyr::line::EStepping::Serial);
  vyr::line::WriteSamples(p0, p1, length, out.GetStorage(), vyr::line::kBuiltEdition, stepping);
  out.SetSize(count);
  if (!SameBits(out, expected)) {
    state.SkipWithError("the samples differ from the serial rule");
    return;
  }
  out.SetSize(room);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vyr::line::WriteSamples(p0, p1, length, out.GetStorage(), vyr::line::kBuiltEdition, stepping));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_DiagonalStepping, serial, vyr::line::EStepping::Serial)->Arg(100000)->Arg(10000000);
BENCHMARK_CAPTURE(BM_DiagonalStepping, segmented, vyr::line::EStepping::Segmented)->Arg(100000)->Arg(10000000);

// What writing the same memory costs: x and y of every point, plain stores.
void BM_PointWrites(benchmark::State& state) {
  TVyrPhsPointList out;
  out.SetSize(static_cast<unsigned int>(state.range(0)));
  TVyrPhsPoint* p = out.GetStorage();
  const unsigned int n = out.GetSize();
  double v = 0.0;
  for (auto _ : state) {
    v += 1.0;
    for (unsigned int i = 0; i < n; ++i) {
      p[i].x = v;
      p[i].y = v;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PointWrites)->Arg(100000)->Arg(10000000);

} // namespace
