"""Image: zero-copy wrapping of numpy arrays, lifetimes, refused arrays."""
import gc
import weakref

import numpy as np
import pytest

import vyrsampler as vs


@pytest.mark.parametrize(
    "shape, dtype, channels",
    [
        ((3, 5), np.uint8, 1),
        ((3, 5, 1), np.uint16, 1),
        ((3, 5, 3), np.float32, 3),
        ((3, 5, 4), np.float64, 4),
    ],
)
def test_wraps_the_array_itself(shape, dtype, channels):
    pixels = np.zeros(shape, dtype=dtype)
    image = vs.Image(pixels)
    assert image.array is pixels
    assert (image.width, image.height, image.channels, image.dtype) == (5, 3, channels, np.dtype(dtype))
    # A pixel written after wrapping is what the region reads: no copy was taken.
    line = vs.Line(image, (0, 1), (4, 1))
    pixels[1, 3] = 7
    profile = line.extract(interpolate=False, dtype=np.float64)
    assert profile.reshape(5, -1)[:, 0].tolist() == [0, 0, 0, 7, 0]


def unaligned_float64():
    raw = np.zeros(8 * 6 + 1, dtype=np.uint8)[1:]
    return raw.view(np.float64).reshape(2, 3)


base = np.zeros((4, 6), dtype=np.uint8)


@pytest.mark.parametrize(
    "array, error, message",
    [
        # Another kind of object or dtype.
        ([[1, 2], [3, 4]], TypeError, "numpy array"),
        (np.zeros((2, 2), dtype=np.int32), TypeError, "unsupported dtype int32"),
        (np.zeros((2, 2), dtype=np.float16), TypeError, "unsupported dtype"),
        (np.zeros((2, 2), dtype=bool), TypeError, "unsupported dtype"),
        (np.zeros((2, 2), dtype=">u2"), TypeError, "byte order"),
        (np.zeros((2, 2), dtype=[("r", "u1"), ("g", "u1")]), TypeError, "unsupported dtype"),
        # Views the image cannot wrap without copying.
        (base[:, ::2], TypeError, "not C-contiguous"),
        (base.T, TypeError, "not C-contiguous"),
        (base[::-1], TypeError, "not C-contiguous"),
        (base[1:3, 1:4], TypeError, "not C-contiguous"),
        (unaligned_float64(), TypeError, "not aligned"),
        # Shapes.
        (np.zeros(5, dtype=np.uint8), ValueError, "got 1-D"),
        (np.zeros((2, 2, 2, 2), dtype=np.uint8), ValueError, "got 4-D"),
        (np.zeros((2, 2, 5), dtype=np.uint8), ValueError, "1 to 4 channels, got 5"),
        (np.zeros((2, 2, 0), dtype=np.uint8), ValueError, "1 to 4 channels, got 0"),
        (np.zeros((0, 3), dtype=np.uint8), ValueError, "height is 0"),
        (np.zeros((3, 0), dtype=np.uint8), ValueError, "width is 0"),
    ],
)
def test_refused_arrays(array, error, message):
    with pytest.raises(error, match=message):
        vs.Image(array)


def test_the_array_lives_as_long_as_image_or_region():
    pixels = np.zeros((10, 10), dtype=np.uint8)
    alive = weakref.ref(pixels)
    line = vs.Line(vs.Image(pixels), (0, 5), (9, 5))
    del pixels
    gc.collect()
    assert alive() is not None  # the region holds the image, the image the array
    line.inject(42)
    assert line.extract().tolist() == [42.0] * 10
    del line
    gc.collect()
    assert alive() is None  # and nothing holds it any longer


def test_the_array_outlives_a_deleted_region():
    pixels = np.zeros((10, 10), dtype=np.uint8)
    image = vs.Image(pixels)
    line = vs.Line(image, (0, 3), (9, 3))
    line.inject(np.arange(1, 11))
    del line, image
    gc.collect()
    assert pixels[3].tolist() == list(range(1, 11))
    pixels[:] = 5  # still the caller's memory, still writable
    assert pixels.sum() == 500


def test_a_wrapped_array_cannot_be_resized():
    pixels = np.zeros((4, 4), dtype=np.uint8)
    image = vs.Image(pixels)
    with pytest.raises(ValueError):
        pixels.resize((64, 64))
    assert image.array.shape == (4, 4)


def test_read_only_arrays_are_profiled_but_not_injected():
    pixels = np.arange(12, dtype=np.uint8).reshape(3, 4)
    pixels.flags.writeable = False
    line = vs.Line(vs.Image(pixels), (0, 2), (3, 2))
    assert line.extract().tolist() == [8.0, 9.0, 10.0, 11.0]
    with pytest.raises(ValueError, match="read-only"):
        line.inject(0)
