"""vyrsampler.profile_line through a volume against the same band in numpy and scipy.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_profile_volume.py [--quick]

A diagonal line of about 500 samples through a 128 x 512 x 512 uint16
volume, reflect mode: orders 1 and 3, cross-sections of 1 x 1, 5 x 5 and
9 x 9 taps averaged. The numpy/scipy version lays the same taps (the
documented rule, in numpy), reads them with scipy.ndimage.map_coordinates
and averages them with numpy.mean; each case is checked against it
(within 1e-12 of the largest value) before it is timed. Order 3 prefilters
the whole volume in both, which dominates its time.

Times are wall-clock, the best of a few runs, and differ between machines;
compare within one run.
"""
import argparse
import os

import numpy as np
from scipy.ndimage import map_coordinates

import vyrsampler as vs
from timing import best

SRC, DST = (5.5, 20.25, 30.0), (120.0, 400.5, 480.75)


def numpy_band(volume, src, dst, width, order):
    """The band as numpy and scipy compute it: samples by linspace, the w x w taps, map_coordinates, mean."""
    src, dst = np.asarray(src, float), np.asarray(dst, float)
    n = int(np.ceil(np.linalg.norm(dst - src) + 1))
    p = np.stack([np.linspace(src[k], dst[k], n) for k in range(3)])
    d = (dst - src) / np.linalg.norm(dst - src)
    e = np.eye(3)[int(np.argmin(np.abs(d)))]
    u = np.cross(d, e)
    u /= np.linalg.norm(u)
    v = np.cross(d, u)
    a = np.linspace(-(width - 1) / 2, (width - 1) / 2, width)
    offsets = (a[:, None, None] * u + a[None, :, None] * v).reshape(-1, 3).T  # (3, w * w)
    points = p[:, :, None] + offsets[:, None, :]
    taps = map_coordinates(volume, points.reshape(3, -1), order=order, mode="reflect").reshape(n, -1)
    return taps.mean(axis=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="a smaller volume and fewer runs, for a smoke run")
    args = parser.parse_args()
    shape = (32, 128, 128) if args.quick else (128, 512, 512)
    repeat = 1 if args.quick else 3
    scale = np.asarray(shape, float) / (128, 512, 512)
    src, dst = tuple(np.asarray(SRC) * scale), tuple(np.asarray(DST) * scale)
    volume = np.random.default_rng(1).integers(0, 65535, shape, dtype=np.uint16, endpoint=True)
    n = len(vs.profile_line(volume, src, dst))
    print(f"{os.cpu_count()} cores; {shape[0]} x {shape[1]} x {shape[2]} uint16 volume, a line of {n} samples")
    print(f"\n{'order':>5} {'taps':>7} {'numpy/scipy ms':>15} {'vyrsampler ms':>14} {'faster':>7}")
    for order in (1, 3):
        for width in (1, 5, 9):
            ours = vs.profile_line(volume, src, dst, linewidth=width, order=order)
            theirs = numpy_band(volume, src, dst, width, order)
            assert ours.shape == theirs.shape
            assert np.abs(ours - theirs).max() <= 1e-12 * 65535, (order, width)
            number = 1 if order == 3 else 5
            t_theirs = best(lambda: numpy_band(volume, src, dst, width, order), repeat, number)
            t_ours = best(lambda: vs.profile_line(volume, src, dst, linewidth=width, order=order), repeat, number)
            print(
                f"{order:>5} {width}x{width:<5} {t_theirs * 1e3:>15.2f} {t_ours * 1e3:>14.2f} {t_theirs / t_ours:>6.1f}x"
            )


if __name__ == "__main__":
    main()
