"""Samples in and values out: set_samples against a numpy copy, extraction against scipy.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_samples.py [--quick]

1. set_samples of an (N, 2) float64 array, ns per sample, against copying
   the same array with numpy (the floor: the samples are copied once).
   "again" installs into a region that holds N samples already, "fresh"
   into a new region each time.
2. A line's extraction (nearest and bilinear, the samples computed
   beforehand) on a 2048 x 2048 image against
   scipy.ndimage.map_coordinates (order 0 and 1, mode "nearest") at the
   same points, ns per sample. Nearest values are checked to be equal and
   bilinear ones to agree within scipy's rounding before timing.

Times are wall-clock, the best of a few runs, and differ between machines;
compare within one run.
"""
import argparse

import numpy as np
from scipy.ndimage import map_coordinates

import vyrsampler as vs
from timing import best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer calls, for a smoke run")
    args = parser.parse_args()
    repeat = 2 if args.quick else 7
    rng = np.random.default_rng(3)
    image = vs.Image((rng.random((2048, 2048)) * 255).astype(np.uint8))

    print("1. set_samples, ns per sample")
    print(f"{'samples':>9} {'numpy copy':>11} {'again':>8} {'fresh':>8} {'again / copy':>13}")
    for n in (1000, 100_000, 1_000_000):
        xy = rng.uniform(0, 2047, (n, 2))
        number = max(3, 2_000_000 // n)
        line = vs.Line(image, (0, 0), (9, 0))
        line.set_samples(xy)
        assert np.array_equal(line.samples(), xy)
        copy = best(lambda: xy.copy(), repeat, number)
        again = best(lambda: line.set_samples(xy), repeat, number)
        fresh = best(lambda: vs.Line(image, (0, 0), (9, 0)).set_samples(xy), repeat, number)
        print(f"{n:>9} {copy / n * 1e9:>11.2f} {again / n * 1e9:>8.2f} {fresh / n * 1e9:>8.2f} {again / copy:>13.2f}")

    print("\n2. extraction along a line against scipy.ndimage.map_coordinates, ns per sample")
    print(f"{'image':>8} {'reading':>9} {'samples':>8} {'scipy':>8} {'ours':>8} {'scipy / ours':>13}")
    for dtype in (np.uint8, np.float32):
        pixels = (rng.random((2048, 2048)) * 255).astype(dtype)
        img = vs.Image(pixels)
        line = vs.Line(img, (10, 20), (2000, 1500))
        xy = line.samples()
        coords = [xy[:, 1], xy[:, 0]]
        n = len(xy)
        for interpolate, order in ((False, 0), (True, 1)):
            ours = line.extract(interpolate)
            theirs = map_coordinates(pixels, coords, order=order, mode="nearest", output=np.float64)
            if order == 0:
                assert np.array_equal(ours.astype(np.float64), theirs)
            else:
                assert np.abs(ours.astype(np.float64) - theirs).max() <= 1e-3 * 255
            t_theirs = best(lambda: map_coordinates(pixels, coords, order=order, mode="nearest"), repeat, 20)
            t_ours = best(lambda: line.extract(interpolate), repeat, 200)
            name = "bilinear" if interpolate else "nearest"
            print(
                f"{np.dtype(dtype).name:>8} {name:>9} {n:>8} {t_theirs / n * 1e9:>8.2f} {t_ours / n * 1e9:>8.2f}"
                f" {t_theirs / t_ours:>13.1f}"
            )


if __name__ == "__main__":
    main()
