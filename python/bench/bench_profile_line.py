"""vyrsampler.profile_line against skimage.measure.profile_line, and small calls in threads.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_profile_line.py [--quick]

1. One line of 1000 samples across a 2048 x 2048 image (uint8 and float32),
   linewidth 1 and 5, the defaults otherwise (linear, reflect, mean): the
   time of one call of each, and how many times faster ours is. Each case
   is checked against scikit-image before it is timed.
2. Small calls: profiles of 100 samples (profile_line, and a Path's
   extract(width=3)), all made by one thread or shared by 8 threads, the
   same total. Such calls keep the GIL (below the release threshold), so
   8 threads take about as long as one: the ratio shows what they cost.

Times are wall-clock, the best of a few runs, and differ between machines;
compare within one run.
"""
import argparse
import os
import threading
import time

import numpy as np
from skimage.measure import profile_line as skimage_profile_line

import vyrsampler as vs
from timing import best

# (row, col): hypot(600, 798) = 998.4, so ceil(998.4 + 1) = 1000 samples.
SRC, DST = (300.5, 400.25), (900.5, 1198.25)


def threaded(calls, threads):
    """Wall time of `threads` threads sharing `calls` (a list of callables) evenly."""
    share = len(calls) // threads
    start = threading.Barrier(threads + 1)

    def work(part):
        start.wait()
        for call in part:
            call()

    workers = [threading.Thread(target=work, args=(calls[k * share : (k + 1) * share],)) for k in range(threads)]
    for w in workers:
        w.start()
    start.wait()
    t0 = time.perf_counter()
    for w in workers:
        w.join()
    return time.perf_counter() - t0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer calls, for a smoke run")
    args = parser.parse_args()
    repeat = 2 if args.quick else 5
    rng = np.random.default_rng(1)
    print(f"{os.cpu_count()} cores; 2048 x 2048 image, a line of 1000 samples")

    print("\n1. one call, ms")
    print(f"{'image':>8} {'linewidth':>9} {'skimage':>9} {'ours':>9} {'ratio':>7}")
    for dtype in (np.uint8, np.float32):
        image = (rng.random((2048, 2048)) * 255).astype(dtype)
        for linewidth in (1, 5):
            want = skimage_profile_line(image, SRC, DST, linewidth=linewidth)
            got = vs.profile_line(image, SRC, DST, linewidth=linewidth)
            assert got.shape == want.shape == (1000,) and got.dtype == want.dtype
            assert np.abs(got - want).max() <= 1e-9 * 255
            theirs = best(lambda: skimage_profile_line(image, SRC, DST, linewidth=linewidth), repeat, 3)
            ours = best(lambda: vs.profile_line(image, SRC, DST, linewidth=linewidth), repeat, 200)
            print(f"{np.dtype(dtype).name:>8} {linewidth:>9} {theirs * 1e3:>9.2f} {ours * 1e3:>9.3f} {theirs / ours:>7.0f}")

    print("\n2. 100-sample profiles: one thread against 8 sharing them, total ms")
    image = (rng.random((2048, 2048)) * 255).astype(np.uint8)
    total = 8 * (200 if args.quick else 2000)
    starts = rng.uniform(0, 1900, (total, 2))
    # (row, col) steps of hypot(59, 79) = 98.6: ceil(99.6) = 100 samples.
    paths = [vs.Path(image, [(x, y), (x + 79.0, y + 59.0)]) for y, x in starts]
    assert len(vs.profile_line(image, (0, 0), (59.0, 79.0))) == len(paths[0].samples()) == 100
    cases = {
        # What threads cost the interpreter itself: the floor of calls that keep the GIL.
        "plain Python": [(lambda: sum(range(200))) for _ in range(total)],
        "profile_line": [(lambda s=s: vs.profile_line(image, s, s + (59.0, 79.0))) for s in starts],
        "Path width 3": [(lambda p=p: p.extract(width=3)) for p in paths],
    }
    print(f"{'call':>14} {'1 thread':>9} {'8 threads':>10} {'8 / 1':>7}")
    for name, calls in cases.items():
        one = min(threaded(calls, 1) for _ in range(repeat))
        many = min(threaded(calls, 8) for _ in range(repeat))
        print(f"{name:>14} {one * 1e3:>9.1f} {many * 1e3:>10.1f} {many / one:>7.2f}")


if __name__ == "__main__":
    main()
