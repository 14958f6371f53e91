"""Threads: regions stay correct, and images of one memory share its pixel lock."""
from concurrent.futures import ThreadPoolExecutor
import copy
import gc
import pickle
import threading

import numpy as np
import pytest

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


WIDTH = 20000  # long paths: an injection takes long enough for readers to meet it


def alternate_constant_paths(region, stop):
    """Injects 1, 2, 1, 2, ... along `region` until `stop` is set."""
    k = 0
    while not stop.is_set():
        region.inject(1 + k % 2)
        k += 1
    return k


def is_whole(profile):
    return bool(np.all(profile == profile[0]))


def spanning_two_blocks(a):
    # Images of the first and last rows make two blocks of memory; an Image
    # of the whole array then takes both and the rows between them, where a
    # later Image of those rows must meet it.
    ends = (vs.Image(a[0:1]), vs.Image(a[3:4]))
    return vs.Image(a), vs.Image(a[1:3]), ends


# Two wrappers of one buffer: how to make them from the array (with images
# to keep alive meanwhile), the path's row in each, and the columns of the
# second's path that the first writes.
TWINS = {
    "two Images of one array": (lambda a: (vs.Image(a), vs.Image(a), ()), 2, 2, slice(None)),
    "copy.copy of an Image": (lambda a: (lambda im: (im, copy.copy(im), ()))(vs.Image(a)), 2, 2, slice(None)),
    "overlapping row views": (lambda a: (vs.Image(a[0:3]), vs.Image(a[1:4]), ()), 2, 1, slice(None)),
    "overlapping column views": (
        lambda a: (vs.Image(a[:, : 3 * WIDTH // 4]), vs.Image(a[:, WIDTH // 4 :]), ()),
        2,
        2,
        slice(0, WIDTH // 2),
    ),
    "images spanning two blocks": (spanning_two_blocks, 2, 1, slice(None)),
}


@pytest.mark.parametrize("twins", list(TWINS), ids=list(TWINS))
def test_wrappers_of_one_memory_never_read_a_half_written_path(twins, release_gil):
    pixels = np.zeros((4, WIDTH), dtype=np.uint16)
    make, row, twin_row, shared = TWINS[twins]
    first, second, _kept = make(pixels)
    writer = vs.Line(first, (0, row), (first.width - 1, row))
    stop = threading.Event()

    def read():
        reader = vs.Line(second, (0, twin_row), (second.width - 1, twin_row))
        mixed = 0
        for _ in range(150):
            profile = reader.extract(interpolate=False, dtype=np.uint16)
            mixed += not is_whole(profile[shared])
        return mixed

    with ThreadPoolExecutor(8) as pool:
        written = pool.submit(alternate_constant_paths, writer, stop)
        try:
            readers = [pool.submit(read) for _ in range(7)]
            mixed = sum(r.result() for r in readers)
        finally:
            stop.set()
        assert written.result() > 0
    assert mixed == 0


def test_deep_copies_read_a_whole_path(release_gil):
    pixels = np.zeros((3, WIDTH), dtype=np.uint16)
    image = vs.Image(pixels)
    line = vs.Line(image, (0, 1), (WIDTH - 1, 1))
    writer = vs.Line(image, (0, 1), (WIDTH - 1, 1))
    stop = threading.Event()
    with ThreadPoolExecutor(1) as pool:
        written = pool.submit(alternate_constant_paths, writer, stop)
        try:
            for _ in range(100):
                assert is_whole(copy.deepcopy(line).extract(interpolate=False))
                assert is_whole(copy.deepcopy(image).array[1])
                assert is_whole(pickle.loads(pickle.dumps(line)).extract(interpolate=False))
        finally:
            stop.set()
        assert written.result() > 0


def test_pixel_locks_belong_to_the_memory_and_go_with_the_last_image():
    blocks = vs._vyrsampler._pixel_lock_blocks
    before = blocks()
    pixels = np.zeros((10, 20), dtype=np.uint8)
    images = [vs.Image(pixels[0:2]), vs.Image(pixels[6:8])]
    assert blocks() == before + 2
    # The whole array joins both; the rows between them join one of them.
    images += [vs.Image(pixels), vs.Image(pixels[3:5]), copy.copy(images[0]), vs.Image(pixels[:, 5:15])]
    assert blocks() == before + 2
    images.append(vs.Image(np.zeros((10, 20), dtype=np.uint8)))
    assert blocks() == before + 3
    del images
    gc.collect()
    assert blocks() == before


def test_profiles_in_threads_match_one_thread(rng, release_gil):
    # Every call gives up the GIL; the cubic ones prefilter side by side.
    pixels = random_pixels(rng, np.uint16, (60, 80, 3))
    path = vs.Path(pixels, [(1.5, 2.0), (70.25, 40.0), (10.0, 55.5)])
    calls = [
        lambda: vs.profile_line(pixels, (2.5, 1.0), (55.0, 77.5), linewidth=5, order=3, mode="mirror"),
        lambda: vs.profile_line(pixels, (50.0, 3.0), (4.0, 70.0), linewidth=4, reduce_func=None),
        lambda: path.extract(width=3, reduce="median", order=3, mode="constant", cval=7.0),
        lambda: vs.Circle(pixels, (40, 30), (60, 30)).extract(width=3, order=1),
    ]
    serial = [call() for call in calls]
    with ThreadPoolExecutor(THREADS) as pool:
        for _ in range(5):
            threaded = list(pool.map(lambda k: calls[k % len(calls)](), range(4 * len(calls))))
            assert all(np.array_equal(got, serial[k % len(calls)]) for k, got in enumerate(threaded))
