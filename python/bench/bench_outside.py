"""A band mostly beyond the image, reflect mode, against scipy.ndimage.map_coordinates.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_outside.py [--quick]

A straight path of 4,546 samples across a 512 x 512 image, of which 15 %
lies inside it; a band of width 15 across it (68,205 points, most folded
back by the border mode), linear, mode "reflect". Ours: a
Path's extract(width=15, mode="reflect") (the mean across the band), and
the band itself (reduce="none"). Theirs: map_coordinates(order=1,
mode="reflect") at the same points, alone and followed by numpy's mean
across the band. The band's values are checked against map_coordinates
before anything is timed.

Rounds alternate ours and theirs; each round's ratio is taken within the
round and the median printed. Run it pinned to one idle core
(`taskset -c N`) for steady figures.
"""
import argparse
import statistics

import numpy as np
from scipy.ndimage import map_coordinates

import vyrsampler as vs
from timing import best

WIDTH = 15
# (x, y) ends: hypot(3500.5, 2900.25) = 4546 samples, about 700 inside.
START, END = (-1500.25, -1200.5), (2000.25, 1699.75)


def band_coordinates(samples):
    """The band's points as the profile layer lays them, as (rows, cols)."""
    d = np.subtract(END, START)
    d /= np.hypot(*d)
    u = np.array([-d[1], d[0]])  # the opposite of the normal (d.y, -d.x)
    h = (WIDTH - 1) / 2.0
    offsets = h - np.arange(WIDTH)  # row r at p + (h - r) * u
    xs = samples[:, 0][:, None] + offsets[None, :] * u[0]
    ys = samples[:, 1][:, None] + offsets[None, :] * u[1]
    return np.array([ys.ravel(), xs.ravel()])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="one short round, for a smoke run")
    args = parser.parse_args()
    rounds, repeat, number = (1, 1, 1) if args.quick else (7, 3, 20)

    rng = np.random.default_rng(3)
    for dtype in (np.uint8, np.float32):
        pixels = (rng.random((512, 512)) * 255).astype(dtype)
        path = vs.Path(pixels, [START, END])
        samples = np.asarray(path.samples())
        coords = band_coordinates(samples)
        inside = np.mean((coords[0] >= -0.5) & (coords[0] < 511.5) & (coords[1] >= -0.5) & (coords[1] < 511.5))

        band = path.extract(width=WIDTH, mode="reflect", reduce="none").astype(np.float64)
        theirs_band = map_coordinates(pixels.astype(np.float64), coords, order=1, mode="reflect")
        worst = np.max(np.abs(band.ravel() - theirs_band))
        if worst > 1e-3:  # the same points (a wrong one is off by tens of grey levels)
            raise SystemExit(f"bench_outside: the band differs from map_coordinates by {worst}")

        def ours():
            path.extract(width=WIDTH, mode="reflect")

        def ours_band():
            path.extract(width=WIDTH, mode="reflect", reduce="none")

        def theirs():
            map_coordinates(pixels, coords, order=1, mode="reflect", output=np.float64)

        def theirs_mean():
            map_coordinates(pixels, coords, order=1, mode="reflect", output=np.float64).reshape(-1, WIDTH).mean(
                axis=1
            )

        times = {name: [] for name in ("ours", "ours_band", "theirs", "theirs_mean")}
        ratios = {"mean": [], "band": []}
        for _ in range(rounds):
            calls = (("ours", ours), ("theirs", theirs), ("ours_band", ours_band), ("theirs_mean", theirs_mean))
            for name, call in calls:
                times[name].append(best(call, repeat, number))
            ratios["mean"].append(times["ours"][-1] / times["theirs"][-1])
            ratios["band"].append(times["ours_band"][-1] / times["theirs"][-1])
        points = coords.shape[1]
        ns = {name: statistics.median(t) * 1e9 / points for name, t in times.items()}
        print(
            f"{np.dtype(dtype).name}: {samples.shape[0]} samples x {WIDTH} = {points} points, "
            f"{inside:.0%} inside; ns per point (median of {rounds} rounds)"
        )
        print(f"  extract(width=15, mode='reflect')           {ns['ours']:7.2f}")
        print(f"  the same, reduce='none'                     {ns['ours_band']:7.2f}")
        print(f"  map_coordinates(order=1, mode='reflect')    {ns['theirs']:7.2f}")
        print(f"  map_coordinates, then the mean across        {ns['theirs_mean']:7.2f}")
        print(
            f"  ratio ours / map_coordinates: mean {statistics.median(ratios['mean']):.2f}, "
            f"band {statistics.median(ratios['band']):.2f} (target <= 1.0)"
        )


if __name__ == "__main__":
    main()
