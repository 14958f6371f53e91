#include "VyrPyGil.h"

#include <atomic>

namespace {

// Measured with python/bench/bench_threads.py (bilinear float32 profiles of
// a uint16 image, x86-64 with 15 cores, Python 3.11): the time with the GIL
// always released over the time with it never released, for 2 / 4 / 8
// threads, was 0.6 / 1.1 / 1.3 at 1500 samples, 0.5 / 0.7 / 0.9-1.1 at 2000,
// 0.6 / 0.6 / 0.8 at 3000 and 0.5 / 0.5 / 0.6 at 4000; at 300 samples
// releasing made 8 threads 4.3 times slower. From 3000 samples releasing pays
// for every thread count, below it a busy process loses more waiting for the
// GIL than it gains. Samples, not samples times channels: a pixel of several
// channels costs more per sample, so such calls release a little late.
std::atomic<std::size_t> g_nThreshold{3000};

} // namespace

std::size_t CVyrPyGil::GetThreshold() noexcept { return g_nThreshold.load(std::memory_order_relaxed); }

std::size_t CVyrPyGil::SetThreshold(std::size_t samples) noexcept {
  return g_nThreshold.exchange(samples, std::memory_order_relaxed);
}
