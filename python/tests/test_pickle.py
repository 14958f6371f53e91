"""Pickles: an image with its pixels, a region with its image, coordinates and samples."""
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import vyrsampler as vs

from support import coordinate_image, random_pixels


def round_trip(value):
    return pickle.loads(pickle.dumps(value))


rgb = coordinate_image(40, 30, np.float32)[..., np.newaxis] * np.float32([1, 2, 4])
IMAGES = {
    "uint16": coordinate_image(40, 30, np.uint16),
    "float32 rgb": rgb,
    "float64 view": coordinate_image(40, 30, np.float64)[5:25, 3:33],
    "uint8 channel plane": np.arange(24, dtype=np.uint8).reshape(2, 4, 3)[..., 1],
    "uint8 rows reversed (read from a copy)": np.arange(12, dtype=np.uint8).reshape(3, 4)[::-1],
}


@pytest.mark.parametrize("name", list(IMAGES))
def test_images_keep_pixels_dtype_and_shape(name):
    pixels = IMAGES[name]
    twin = round_trip(vs.Image(pixels))
    assert twin.array.dtype == pixels.dtype and twin.array.shape == pixels.shape
    assert np.array_equal(twin.array, pixels) and not np.shares_memory(twin.array, pixels)
    # The pixels are the twin's own, contiguous and writeable.
    assert not twin.copied
    vs.Line(twin, (0, 0), (1, 0)).inject(7)
    assert twin.array[0, 0].tolist() == (7 if pixels.ndim == 2 else [7, 7, 7])


def regions():
    image = vs.Image(coordinate_image(40, 30, np.float64))
    line = vs.Line(image, vs.RoiCoords([(1, 2), (30, 20)], thickness=2.5, label=7))
    computed = vs.Circle(image, (20, 15), (25, 15))
    computed.extract()
    installed = vs.Arc(image, (7, 10), (10, 7), (13, 10))
    installed.set_samples([(0.25, 0.5), (3.5, 2.0)])
    rescued = vs.Line(image, (0, 0), (100, 100))  # cannot be sampled, but has samples installed
    rescued.set_samples([(2.0, 3.0)])
    return [line, computed, installed, rescued, vs.Arc(image, (1, 1), (2, 2), (3, 3))]


def test_regions_keep_shape_coordinates_attributes_and_samples():
    for region in regions():
        twin = round_trip(region)
        assert type(twin) is type(region) and repr(twin) == repr(region)
        assert twin.logical_coords == region.logical_coords
        if region.logical_coords.points == [(1, 1), (2, 2), (3, 3)]:
            with pytest.raises(ValueError, match="lie on one straight line"):
                twin.samples()
            continue
        assert np.array_equal(twin.samples(), region.samples())
        assert np.array_equal(twin.extract(), region.extract())
    assert round_trip(vs.RoiCoords([(1, 2)], 0.5, -3)) == vs.RoiCoords([(1, 2)], 0.5, -3)


def test_regions_pickled_together_keep_sharing_their_image():
    pixels = np.zeros((10, 10), dtype=np.uint8)
    line = vs.Line(pixels, (0, 1), (9, 1))
    circle = vs.Circle(line.image, (5, 5), (8, 5))
    apart = vs.Line(pixels, (0, 2), (9, 2))  # another Image of the same array
    line2, circle2, apart2 = round_trip([line, circle, apart])
    assert line2.image is circle2.image and apart2.image is not line2.image
    line2.inject(7)
    assert circle2.image.array[1].tolist() == [7] * 10
    assert not pixels.any() and not apart2.image.array.any()


CHILD = "import pickle, sys; region = pickle.load(sys.stdin.buffer); pickle.dump(region.extract(), sys.stdout.buffer)"


def test_a_region_extracts_the_same_in_another_process(rng):
    region = vs.Circle(random_pixels(rng, np.float32, (30, 40, 3)), (20, 15), (31, 15))
    child = subprocess.run(
        [sys.executable, "-c", CHILD], input=pickle.dumps(region), capture_output=True, env=os.environ, timeout=60
    )
    assert child.returncode == 0, child.stderr.decode()
    assert np.array_equal(pickle.loads(child.stdout), region.extract())


image = vs.Image(np.zeros((4, 4), dtype=np.uint8))
BAD_STATES = [
    (vs.Line, (image, vs.RoiCoords()), ValueError, "holds 3 values, got 2"),
    (vs.Line, ([[0, 1]], vs.RoiCoords(), None), TypeError, "image must be a vyrsampler.Image or a numpy array"),
    (vs.Circle, (image, [(0, 0), (1, 0)], None), TypeError, "holds a RoiCoords, got list"),
    (vs.Arc, (image, vs.RoiCoords(), np.zeros((2, 3))), ValueError, r"\(N, 2\) array"),
    (vs.Image, (), ValueError, "holds 1 values, got 0"),
    (vs.Image, ([1, 2],), TypeError, "numpy array"),
    (vs.RoiCoords, ([(0, 0)], 1.0, 2**40), OverflowError, "label"),
]


@pytest.mark.parametrize("cls, state, error, message", BAD_STATES)
def test_bad_states_are_refused(cls, state, error, message):
    with pytest.raises(error, match=message):
        cls.__new__(cls).__setstate__(state)
