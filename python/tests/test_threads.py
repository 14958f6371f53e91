"""Threads: extraction and injection release the GIL and stay correct."""
from concurrent.futures import ThreadPoolExecutor
import threading

import numpy as np

import vyrsampler as vs

from support import random_pixels, regions_of

THREADS = 4


def profile_and_paint(pixels):
    """Profiles every region of one image, then paints each path and profiles again."""
    image = vs.Image(pixels)
    out = []
    for k, region in enumerate(regions_of(image)):
        out.append(region.extract())
        region.inject(k * 20 + 5)
        out.append(region.extract(interpolate=False, dtype=np.float64))
    return out


def test_threads_on_separate_images_match_one_thread(rng):
    images = [random_pixels(rng, np.uint8, (30, 40, 3)) for _ in range(8)]
    serial_images = [p.copy() for p in images]
    serial = [profile_and_paint(p) for p in serial_images]
    for _ in range(10):
        threaded_images = [p.copy() for p in images]
        with ThreadPoolExecutor(THREADS) as pool:
            threaded = list(pool.map(profile_and_paint, threaded_images))
        for got, want in zip(threaded, serial):
            assert all(np.array_equal(a, b) for a, b in zip(got, want))
        assert all(np.array_equal(a, b) for a, b in zip(threaded_images, serial_images))


def test_threads_sharing_one_region_compute_its_samples_once():
    # Every thread finds the samples missing at once; without the region's
    # lock they would compute them over each other.
    pixels = random_pixels(np.random.default_rng(3), np.float32, (600, 600))
    image = vs.Image(pixels)
    want = vs.Circle(image, (300, 300), (580, 300)).extract()
    with ThreadPoolExecutor(THREADS) as pool:
        for _ in range(100):
            circle = vs.Circle(image, (300, 300), (580, 300))  # samples not computed yet
            start = threading.Barrier(THREADS)

            def extract():
                start.wait()
                return circle.extract()

            results = [f.result() for f in [pool.submit(extract) for _ in range(THREADS)]]
            assert all(np.array_equal(r, want) for r in results)
