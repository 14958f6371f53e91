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

3. Cubic profiles again and again on one image (order 3, 1000 samples,
   linewidth 1 and 5, 2048 x 2048 uint8): against scipy's
   map_coordinates(prefilter=False) at the same points on coefficients
   made once by spline_filter, i.e. the reading alone. Ours on an Image of
   the array (it keeps the coefficients and scans the pixels for changes
   made through the array), on an Image(copy=True) (no scan), and on the
   plain array (coefficients made on every call); exact=True, the double
   values scipy gives on float64 coefficients. Target: at or below 1.0.
4. Small calls: profile_line of 21 samples (the defaults: linear, reflect,
   mean) against map_coordinates(order=1) at the same points. Target: at
   or below 1.0.

Rows 3 and 4 are timed in interleaved rounds, ours and theirs in turn, the
best round of each counting; for steady figures pin the process to one
idle core (taskset -c N).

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

    cubic_rows(rng, repeat)
    small_rows(rng, repeat)


def interleaved(calls, rounds, number):
    """The best time of one call of each of `calls` (a dict), timed in turn within each round."""
    found = {name: float("inf") for name in calls}
    for _ in range(rounds):
        for name, call in calls.items():
            found[name] = min(found[name], best(call, 1, number))
    return found


def band(src, dst, linewidth):
    """(row, col) coordinates of a band of `linewidth` lines across src -> dst, (2, N, linewidth)."""
    (r0, c0), (r1, c1) = src, dst
    n = int(np.ceil(np.hypot(r1 - r0, c1 - c0) + 1))
    length = np.hypot(r1 - r0, c1 - c0)
    normal = np.array([c1 - c0, -(r1 - r0)]) / length  # (row, col), across the line
    offsets = np.arange(linewidth) - (linewidth - 1) / 2
    rows = np.linspace(r0, r1, n)[:, None] + offsets[None, :] * normal[0]
    cols = np.linspace(c0, c1, n)[:, None] + offsets[None, :] * normal[1]
    return np.stack([rows, cols])


def cubic_rows(rng, repeat):
    from scipy import ndimage

    print("\n3. cubic profiles again and again (1000 samples, 2048 x 2048 uint8), us a call")
    print(f"{'linewidth':>9} {'scipy':>8} {'Image':>8} {'ratio':>6} {'copy':>8} {'ratio':>6} {'array':>9} {'ratio':>7}")
    image = (rng.random((2048, 2048)) * 255).astype(np.uint8)
    coefficients = ndimage.spline_filter(image, order=3, mode="reflect", output=np.float64)
    wrapped, copied = vs.Image(image), vs.Image(image, copy=True)
    for linewidth in (1, 5):
        coords = band(SRC, DST, linewidth)

        def theirs():
            ndimage.map_coordinates(coefficients, coords, order=3, mode="reflect", prefilter=False).mean(axis=1)

        want = ndimage.map_coordinates(coefficients, coords, order=3, mode="reflect", prefilter=False).mean(axis=1)
        for target in (wrapped, copied, image):
            got = vs.profile_line(target, SRC, DST, linewidth=linewidth, order=3, exact=True)
            assert got.shape == want.shape and np.abs(got - want).max() <= 1e-6 * 255
        t = interleaved(
            {
                "scipy": theirs,
                "Image": lambda: vs.profile_line(wrapped, SRC, DST, linewidth=linewidth, order=3, exact=True),
                "copy": lambda: vs.profile_line(copied, SRC, DST, linewidth=linewidth, order=3, exact=True),
            },
            repeat,
            50,
        )
        plain = best(lambda: vs.profile_line(image, SRC, DST, linewidth=linewidth, order=3, exact=True), 1, 2)
        print(f"{linewidth:>9} {t['scipy'] * 1e6:>8.1f} {t['Image'] * 1e6:>8.1f} {t['Image'] / t['scipy']:>6.2f} "
              f"{t['copy'] * 1e6:>8.1f} {t['copy'] / t['scipy']:>6.2f} {plain * 1e6:>9.0f} {plain / t['scipy']:>7.0f}")


def small_rows(rng, repeat):
    from scipy import ndimage

    print("\n4. 21-sample profile_line calls against map_coordinates at the same points, us a call")
    print(f"{'image':>8} {'map_coordinates':>15} {'profile_line':>12} {'ratio':>6}")
    for dtype in (np.uint8, np.float32):
        image = (rng.random((2048, 2048)) * 255).astype(dtype)
        src, dst = (100.5, 200.25), (112.5, 215.25)  # hypot(12, 15) = 19.2: 21 samples
        coords = band(src, dst, 1)[:, :, 0]
        assert len(vs.profile_line(image, src, dst)) == coords.shape[1] == 21
        t = interleaved(
            {
                "theirs": lambda: ndimage.map_coordinates(image, coords, order=1, mode="reflect"),
                "ours": lambda: vs.profile_line(image, src, dst),
            },
            repeat,
            2000,
        )
        print(f"{np.dtype(dtype).name:>8} {t['theirs'] * 1e6:>15.2f} {t['ours'] * 1e6:>12.2f} "
              f"{t['ours'] / t['theirs']:>6.2f}")


if __name__ == "__main__":
    main()
