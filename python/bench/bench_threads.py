"""Extraction in threads: where releasing the GIL pays, and what the module does.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_threads.py [--quick]

Every thread extracts the profile of its own line (samples computed
beforehand) over and over; each measurement extracts the same total number
of profiles, and the best of a few runs counts.

1. Threshold: for 2 and 8 threads, the time with the GIL always released
   over the time with it never released, by path length. Below 1 releasing
   pays; the module's threshold is the shortest path where it does for both.
2. As built: one thread doing all extractions against 8 threads sharing
   them. At or below 1 the threads cost nothing; toward 1 / cores they run
   at once. The first row times plain Python code the same way: what
   threads cost the interpreter itself, the floor for calls that keep the
   GIL.

Times are wall-clock and differ between machines; compare within one run.
"""
import argparse
import os
import threading
import time

import numpy as np

import vyrsampler as vs

set_threshold = vs._vyrsampler._set_gil_threshold
NEVER = 2**62
WIDTH = 20001


class PlainPython:
    """Stands in for a region: its extract is a little pure-Python work."""

    def extract(self):
        return sum(range(40))


def run(regions, per_thread):
    """Wall time of one thread per region, each extracting it per_thread times."""
    start = threading.Barrier(len(regions) + 1)

    def work(region):
        start.wait()
        for _ in range(per_thread):
            region.extract()

    threads = [threading.Thread(target=work, args=(r,)) for r in regions]
    for t in threads:
        t.start()
    start.wait()
    t0 = time.perf_counter()
    for t in threads:
        t.join()
    return time.perf_counter() - t0


def lines(image, pixels, threads, samples):
    regions = [vs.Line(image, (0, k), (samples - 1, k)) for k in range(threads)]
    for k, region in enumerate(regions):  # samples computed, and the profile checked
        assert np.array_equal(region.extract(dtype=np.float64), pixels[k, :samples])
    return regions


def timed(regions, total, repeat, threshold=None):
    previous = set_threshold(threshold) if threshold is not None else None
    try:
        return min(run(regions, total // len(regions)) for _ in range(repeat))
    finally:
        if previous is not None:
            set_threshold(previous)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer extractions, for a smoke run")
    args = parser.parse_args()
    budget = 1e6 if args.quick else 2e7  # samples per measurement
    repeat = 1 if args.quick else 5
    pixels = (np.random.default_rng(1).random((8, WIDTH)) * 60000).astype(np.uint16)
    image = vs.Image(pixels)
    built = set_threshold(0)
    set_threshold(built)
    print(f"{os.cpu_count()} cores; uint16 image, bilinear float32 profiles; threshold as built: {built} samples")

    def total(samples, threads):
        return max(threads * 20, int(budget / samples) // threads * threads)

    print("\n1. always released / never released (below 1: releasing pays)")
    print(f"{'samples':>8} {'2 threads':>10} {'8 threads':>10}")
    for samples in (300, 1000, 2000, 3000, 4000, 6000, 8000, 12000, 20000):
        ratios = []
        for threads in (2, 8):
            regions = lines(image, pixels, threads, samples)
            n = total(samples, threads)
            ratios.append(timed(regions, n, repeat, 0) / timed(regions, n, repeat, NEVER))
        print(f"{samples:>8} {ratios[0]:>10.2f} {ratios[1]:>10.2f}")

    print("\n2. as built: 8 threads / 1 thread, same total work")
    print(f"{'samples':>8} {'1 thread ms':>12} {'8 threads ms':>13} {'8 / 1':>7}")
    n = total(100, 8)
    one = timed([PlainPython()], n, repeat)
    many = timed([PlainPython() for _ in range(8)], n, repeat)
    print(f"{'Python':>8} {one * 1e3:>12.1f} {many * 1e3:>13.1f} {many / one:>7.2f}")
    for samples in (10, 100, 1000, 3000, 10000, 20000):
        n = total(samples, 8)
        one = timed(lines(image, pixels, 1, samples), n, repeat)
        many = timed(lines(image, pixels, 8, samples), n, repeat)
        print(f"{samples:>8} {one * 1e3:>12.1f} {many * 1e3:>13.1f} {many / one:>7.2f}")


if __name__ == "__main__":
    main()
