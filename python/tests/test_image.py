"""Image: wrapping numpy arrays and views, copies of other layouts, lifetimes, arrays changed under it."""
import gc
import warnings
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


def coordinates(shape, dtype=np.uint16):
    """Pixel values 1000 * y + 10 * x + channel: a profile shows which were read."""
    return np.fromfunction(lambda y, x, *c: 1000 * y + 10 * x + (c[0] if c else 0), shape).astype(dtype)


gray = coordinates((40, 50))
rgb = coordinates((40, 50, 3))
# Views as users hold them: wrapped where CVyrImage can describe them
# (adjacent channels, pixels and rows a positive whole number of samples
# apart), copied where it cannot.
LAYOUTS = [
    ("contiguous", gray, False),
    ("rows and columns cut out", gray[10:30, 5:45], False),
    ("every other row", gray[::2], False),
    ("rgb cut out", rgb[5:35, 10:40], False),
    ("one channel kept as an axis", rgb[..., 1:2], False),
    ("one column", gray[:, 7:8], False),
    ("one row, any row stride", np.lib.stride_tricks.as_strided(gray, (1, 50), (0, 2)), False),
    ("channel plane", rgb[..., 0], False),
    ("every other column", gray[:, ::2], False),
    ("transposed", gray.T, False),
    ("rows reversed", gray[::-1], True),
    ("channels reversed", rgb[..., ::-1], True),
    ("broadcast rows", np.broadcast_to(gray[:1], (4, 50)), True),
    ("unaligned", unaligned_float64(), True),
]


@pytest.mark.parametrize("name, array, copied", LAYOUTS, ids=[row[0] for row in LAYOUTS])
def test_layouts_are_wrapped_where_they_can_be_and_copied_for_reading_elsewhere(name, array, copied):
    image = vs.Image(array)
    assert image.copied is copied and image.array is array
    assert (image.height, image.width) == array.shape[:2]
    # Every pixel of the last row, nearest: the values of the view itself.
    row = array.shape[0] - 1
    line = vs.Line(image, (0, row), (array.shape[1] - 1, row))
    want = np.asarray(array[row], dtype=np.float64)
    assert np.array_equal(line.extract(interpolate=False, dtype=np.float64), want)


def test_wrapped_views_write_the_callers_array_and_copies_refuse_to():
    pixels = np.zeros((20, 30, 3), dtype=np.uint8)
    view = pixels[5:15, 10:25]
    vs.Line(view, (0, 2), (14, 2)).inject([1, 2, 3])
    assert pixels[7, 10:25].tolist() == [[1, 2, 3]] * 15
    assert np.count_nonzero(pixels) == 15 * 3  # nothing outside the view's row

    # A channel plane is wrapped too: injection writes that channel only.
    plane = pixels[..., 0]
    line = vs.Line(plane, (0, 7), (29, 7))
    assert not line.image.copied
    line.inject(9)
    assert pixels[7, :, 0].tolist() == [9] * 30
    assert np.count_nonzero(pixels[..., 1:]) == 15 * 2

    # A layout it cannot describe is read from a copy and refuses injection.
    reversed_rows = pixels[::-1]
    line = vs.Line(reversed_rows, (0, 7), (29, 7))
    assert line.image.copied
    before = pixels.copy()
    with pytest.raises(ValueError, match=r"reads a copy of its array, whose layout \(strides \(-90, 3, 1\)"):
        line.inject(7)
    assert np.array_equal(pixels, before)
    # The copy was taken when the image was made: row 7 of the reversed rows
    # is row 12, still 0 there.
    pixels[12, :, 0] = 50
    assert line.extract(dtype=np.float64)[10].tolist() == [0.0, 0.0, 0.0]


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


def test_the_writeable_flag_is_read_on_every_injection():
    pixels = np.zeros((3, 4), dtype=np.uint8)
    line = vs.Line(vs.Image(pixels), (0, 1), (3, 1))
    pixels.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        line.inject(5)
    assert not pixels.any()
    pixels.flags.writeable = True
    line.inject(5)
    assert pixels[1].tolist() == [5] * 4


def test_a_wrapped_array_or_its_owner_cannot_be_resized_even_without_refcheck():
    owner = np.arange(48, dtype=np.uint8).reshape(6, 8).copy()  # owns its memory
    for wrapped in (owner, owner[2:4]):
        line = vs.Line(vs.Image(wrapped), (0, 1), (7, 1))
        with pytest.raises(ValueError):
            owner.resize((600, 800), refcheck=False)
        assert line.extract(dtype=np.float64).tolist() == wrapped[1].tolist()
        del line


def replace_data(array):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        array.data = np.full(array.shape, 9, dtype=array.dtype).data


def set_shape(array):
    array.shape = (array.size,)


def set_dtype(array):
    array.dtype = np.int8


@pytest.mark.parametrize(
    "change",
    [
        replace_data,
        set_shape,
        set_dtype,
        lambda array: replace_data(array.base),  # the owner of a wrapped view
    ],
    ids=["data", "shape", "dtype", "data of the owner"],
)
def test_an_array_changed_under_its_image_is_refused(change):
    owner = np.zeros((6, 8), dtype=np.uint8)
    pixels = owner[1:5] if change.__name__ == "<lambda>" else owner
    line = vs.Line(vs.Image(pixels), (0, 1), (7, 1))
    change(pixels)
    for operation in (line.extract, lambda: line.inject(3)):
        with pytest.raises(ValueError, match="changed since it was wrapped"):
            operation()
