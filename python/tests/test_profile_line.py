"""vyrsampler.profile_line against skimage.measure.profile_line: values, dtypes, shapes, errors."""
import warnings

import numpy as np
import pytest

skimage_measure = pytest.importorskip("skimage.measure")
skimage_profile_line = skimage_measure.profile_line

import vyrsampler as vs

from support import random_pixels

DTYPES = [np.uint8, np.uint16, np.float32, np.float64]
MODES = ["constant", "nearest", "reflect", "mirror", "wrap"]
REDUCTIONS = [np.mean, np.median, np.min, np.max, np.sum, None]


def assert_like_skimage(image, src, dst, **kwargs):
    """Our profile equals scikit-image's: dtype and shape exactly, values within 1e-9 of the largest pixel."""
    want = skimage_profile_line(image, src, dst, **kwargs)
    got = vs.profile_line(image, src, dst, **kwargs)
    case = f"{image.dtype} {image.shape} {src} -> {dst} {kwargs}"
    assert got.dtype == want.dtype, case
    assert got.shape == want.shape, case
    scale = max(1.0, float(np.abs(image).max()))
    difference = np.abs(got.astype(np.float64) - want.astype(np.float64))
    assert np.all(difference <= 1e-9 * scale), f"{case}: off by {difference.max()}"
    return got


@pytest.fixture(scope="module")
def images():
    rng = np.random.default_rng(20261223)
    return {
        (dtype, channels): random_pixels(rng, dtype, (24, 31) + ((3,) if channels else ()))
        for dtype in DTYPES
        for channels in (False, True)
    }


# (row, col) end points, as scikit-image takes them, on a 24 x 31 image.
LINES = {
    "horizontal, whole pixels": ((5, 2), (5, 20)),
    "right to left": ((7, 25), (7, 3)),
    "vertical": ((2, 9), (20, 9)),
    "upwards": ((20, 9), (2, 9)),
    "diagonal, fractional": ((3.5, 2.25), (19.1, 27.7)),
    "steep, backwards": ((22.75, 14.3), (0.4, 11.9)),
    "one point": ((4.5, 6.5), (4.5, 6.5)),
    "across the border": ((-4.2, 10.5), (12.0, 35.6)),
    "wholly outside": ((-9.0, -3.5), (-2.5, 40.25)),
    "corner to corner": ((0, 0), (23, 30)),
}


@pytest.mark.parametrize("name", list(LINES))
@pytest.mark.parametrize("channels", [False, True], ids=["gray", "rgb"])
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
def test_lines_match_skimage(images, dtype, channels, name):
    image = images[dtype, channels]
    src, dst = LINES[name]
    for kwargs in (
        {},
        {"linewidth": 4, "reduce_func": None},
        {"linewidth": 3, "order": 0, "mode": "constant", "cval": 7.5},
        {"linewidth": 5, "order": 3, "mode": "mirror", "reduce_func": np.median},
        {"linewidth": 2, "mode": "wrap", "reduce_func": np.sum},
        {"linewidth": 3, "order": 3, "mode": "nearest", "reduce_func": np.max},
    ):
        assert_like_skimage(image, src, dst, **kwargs)


@pytest.mark.parametrize("dtype", [np.float32, np.float64], ids=lambda d: d.__name__)
def test_a_length_within_a_rounding_of_an_integer_has_skimages_count(images, dtype):
    # numpy's hypot measures 13 where a plain square root gives a little
    # more: ceil(length + 1) is 14 either way only when the count follows
    # numpy's. (Float images: the 3-4-5 geometry puts uint8 taps at exact
    # halves, where two correct roundings of the last bit may differ.)
    for channels in (False, True):
        for linewidth in (1, 4):
            got = assert_like_skimage(images[dtype, channels], (0, 0), (10.4, 7.800000000000001), linewidth=linewidth)
            assert len(got) == 14


def test_seeded_sweep_matches_skimage(images):
    rng = np.random.default_rng(4242)
    compared = 0
    for _ in range(400):
        dtype = DTYPES[rng.integers(len(DTYPES))]
        image = images[dtype, bool(rng.integers(2))]
        height, width = image.shape[:2]
        # End points inside, across and beyond the border.
        src = rng.uniform([-6, -6], [height + 6, width + 6])
        dst = rng.uniform([-6, -6], [height + 6, width + 6])
        kwargs = {
            "linewidth": int(rng.integers(1, 10)),
            "order": int(rng.choice([0, 1, 3])),
            "mode": MODES[rng.integers(len(MODES))],
            "cval": float(rng.uniform(-50, 300)),
            "reduce_func": REDUCTIONS[rng.integers(len(REDUCTIONS))],
        }
        assert_like_skimage(image, tuple(src), tuple(dst), **kwargs)
        compared += 1
    assert compared == 400


@pytest.mark.parametrize("reduce_func", REDUCTIONS, ids=lambda f: getattr(f, "__name__", "None"))
@pytest.mark.parametrize("dtype", [bool] + DTYPES, ids=lambda d: np.dtype(d).name)
def test_dtypes_and_shapes_are_skimages(images, dtype, reduce_func):
    base = images[np.uint8, True]
    image = base > 127 if dtype is bool else base.astype(dtype)
    for pixels in (image, image[..., 0].copy()):
        got = assert_like_skimage(pixels, (2.5, 1.0), (20.0, 28.5), linewidth=3, reduce_func=reduce_func)
        # exact=True: float64 throughout, the values of a float64 copy.
        exact = vs.profile_line(pixels, (2.5, 1.0), (20.0, 28.5), linewidth=3, reduce_func=reduce_func, exact=True)
        reference = vs.profile_line(
            pixels.astype(np.float64), (2.5, 1.0), (20.0, 28.5), linewidth=3, reduce_func=reduce_func, order=0 if dtype is bool else 1
        )
        assert exact.dtype == np.float64 and exact.shape == got.shape
        assert np.array_equal(exact, reference)


@pytest.mark.parametrize("dtype", [np.int8, np.int16, np.int32, np.int64, np.uint32, np.uint64])
def test_other_integer_types_are_read_as_float64_and_stored_as_scipy_stores_them(images, dtype):
    info = np.iinfo(dtype)
    values = images[np.float64, True] * min(1.0, info.max / 1000)  # 0 .. 1000 or less
    if info.min < 0:
        values -= values.max() / 2  # negative values round half away from zero
    pixels = values.astype(dtype)
    for kwargs in (
        {"linewidth": 3, "order": 3, "reduce_func": None},
        {"linewidth": 4, "reduce_func": np.mean},
        {"linewidth": 2, "order": 1, "reduce_func": np.max},
        {"mode": "constant", "cval": -2.5},
        {"mode": "constant", "cval": 1e30, "reduce_func": None},  # saturates
    ):
        assert_like_skimage(pixels, (-1.5, 3.25), (22.0, 33.0), **kwargs)


def test_bool_images(images):
    pixels = images[np.uint16, False] > 30000
    for kwargs in (
        {},
        {"linewidth": 4, "reduce_func": None},
        {"linewidth": 3, "reduce_func": np.sum},
        {"linewidth": 2, "reduce_func": np.median},
        {"mode": "constant", "cval": 0.6, "reduce_func": None},  # truncated: False
        {"mode": "constant", "cval": 1.5, "linewidth": 3},  # True
        {"mode": "constant", "cval": 256.0, "linewidth": 3, "reduce_func": np.max},  # a zero low byte: False
    ):
        assert_like_skimage(pixels, (-2.0, 1.5), (20.5, 35.0), **kwargs)


def test_reductions_of_any_callable(images):
    image = images[np.float32, True]
    for reduce_func in (
        np.std,
        np.amax,
        np.ndarray.mean,
        np.ndarray.min,
        np.ndarray.sum,
        lambda pixels, axis: pixels[:, 0] - pixels[:, -1],
        lambda pixels: pixels.max() - pixels.min(),  # no axis: through apply_along_axis
        np.sqrt,  # elementwise: unreduced
    ):
        assert_like_skimage(image, (1.5, 2.0), (20.0, 25.5), linewidth=4, reduce_func=reduce_func)


def test_arrays_as_users_hold_them(images):
    rgb = images[np.uint16, True]
    cases = {
        "big-endian": rgb.astype(">u2"),
        "a view": rgb[2:20, 3:29],
        "a channel plane (copied to read)": rgb[..., 1],
        "transposed": rgb[..., 0].T,
        "five channels": np.concatenate([rgb, rgb[..., :2]], axis=2),
        "one channel axis": rgb[..., :1],
    }
    for pixels in cases.values():
        assert_like_skimage(pixels, (1.0, 1.5), (17.0, 24.0), linewidth=3)
        assert_like_skimage(pixels, (1.0, 1.5), (17.0, 24.0), linewidth=2, reduce_func=None)
    # An Image reads its array, the same values.
    image = vs.Image(rgb)
    assert np.array_equal(vs.profile_line(image, (1.0, 1.5), (17.0, 24.0)), vs.profile_line(rgb, (1.0, 1.5), (17.0, 24.0)))


def test_zero_linewidth_reduces_nothing_as_skimage_does(images):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # the mean of nothing
        for reduce_func in (np.mean, None):
            want = skimage_profile_line(images[np.uint8, False], (1, 1), (9, 9), linewidth=0, reduce_func=reduce_func)
            got = vs.profile_line(images[np.uint8, False], (1, 1), (9, 9), linewidth=0, reduce_func=reduce_func)
            assert got.dtype == want.dtype and got.shape == want.shape
            assert np.array_equal(got, want, equal_nan=True)


def test_cubic_reflect_on_a_narrow_image_departs_by_scipys_prefilter_error():
    # scipy 1.10 starts the reflect mode's prefilter with an approximation
    # that is off by about 0.268**(2n) on an axis of n pixels; ours is exact.
    pixels = np.random.default_rng(5).random((6, 40)) * 100
    want = skimage_profile_line(pixels, (0.3, 2.0), (5.7, 37.0), order=3)
    got = vs.profile_line(pixels, (0.3, 2.0), (5.7, 37.0), order=3)
    assert 0 < np.abs(got - want).max() < 1e-5 * 100


def skimage_error(image, src, dst, **kwargs):
    with pytest.raises(Exception) as raised:
        skimage_profile_line(image, src, dst, **kwargs)
    return raised.type


ERRORS = [
    ("order out of range", {"order": 6}),
    ("negative order", {"order": -1}),
    ("fractional order", {"order": 1.5}),
    ("float order", {"order": 3.0}),
    ("order of a str", {"order": "1"}),
    ("unknown mode", {"mode": "foo"}),
    ("mode of None", {"mode": None}),
    ("unhashable mode", {"mode": ["reflect"]}),
    ("cval of None", {"cval": None}),
    ("cval of a str", {"cval": "1"}),
    ("negative linewidth", {"linewidth": -1}),
    ("float linewidth", {"linewidth": 2.0}),
    ("three coordinates", {"src": (1, 2, 3)}),
    ("one coordinate", {"src": (1,)}),
    ("NaN end point", {"src": (np.nan, 1)}),
    ("infinite end point", {"dst": (np.inf, 1)}),
]


@pytest.mark.parametrize("name, kwargs", ERRORS, ids=[e[0] for e in ERRORS])
def test_errors_are_skimages(images, name, kwargs):
    image = images[np.uint8, False]
    args = {"src": (1, 1), "dst": (5, 7)}
    args.update(kwargs)
    src, dst = args.pop("src"), args.pop("dst")
    with pytest.raises(skimage_error(image, src, dst, **args)):
        vs.profile_line(image, src, dst, **args)


def test_errors_of_our_own(images):
    image = images[np.uint8, False]
    for order in (2, 4, 5):
        assert skimage_profile_line(image, (1, 1), (5, 7), order=order).shape == (9,)
        with pytest.raises(ValueError, match=r"orders 0 \(nearest\), 1 \(linear\) and 3 \(cubic\)"):
            vs.profile_line(image, (1, 1), (5, 7), order=order)
    with pytest.raises(ValueError, match="Input image dtype is bool"):
        vs.profile_line(image > 0, (1, 1), (5, 7), order=1)
    with pytest.raises(TypeError, match="not float16"):
        vs.profile_line(image.astype(np.float16), (1, 1), (5, 7))
    with pytest.raises(TypeError, match="not complex128"):
        vs.profile_line(image.astype(complex), (1, 1), (5, 7))
    with pytest.raises(TypeError, match="numpy array or a vyrsampler.Image, got list"):
        vs.profile_line(image.tolist(), (1, 1), (5, 7))
    with pytest.raises(ValueError, match="got 1-D"):
        vs.profile_line(image[0], (1, 1), (5, 7))
    with pytest.raises(ValueError, match="20000001 samples across a width of 1 are more than 16777216 points"):
        vs.profile_line(image, (0, 0), (0, 2e7))
    with pytest.raises(ValueError, match="more than 16777216 points"):
        vs.profile_line(image, (1, 1), (1, 1), linewidth=2**25)


@pytest.fixture
def python_path(monkeypatch):
    """profile_line with the extension's quick reading of the common calls turned off."""
    from vyrsampler import _profile_line as module

    def slow(*args, **kwargs):
        with monkeypatch.context() as patch:
            patch.setattr(module, "_quick", lambda *a: NotImplemented)
            return vs.profile_line(*args, **kwargs)

    return slow


def outcome(call):
    try:
        result = call()
    except Exception as error:  # the type and message are the outcome
        return type(error), str(error)
    return result.dtype, result.shape, result.tobytes()


@pytest.mark.filterwarnings("ignore:Mean of empty slice", "ignore:invalid value encountered")
@pytest.mark.parametrize("dtype", DTYPES + [np.int16, bool, np.dtype(">u2")])
@pytest.mark.parametrize(
    "src, dst, kwargs",
    [
        ((3.5, 2.25), (19.1, 27.7), {}),
        ([22.75, 14.3], [0.4, 11.9], {"linewidth": 3, "order": 3}),
        (np.array([5.0, 2.0]), np.array([5.0, 20.0]), {"mode": "constant", "cval": 7, "order": 0}),
        ((2, 9), (20, 9), {"reduce_func": np.median, "mode": "wrap", "exact": True}),
        ((2, 9), (20.5, 11), {"reduce_func": np.sum, "mode": "mirror", "linewidth": 2}),
        ((1.5, 1.5), (1.5, 1.5), {"reduce_func": np.max, "mode": "nearest", "order": 3, "exact": True}),
        ((-2, -3), (3, 4), {"reduce_func": np.ndarray.min, "mode": "grid-mirror", "linewidth": 3}),
        ((4.0, 1.0), (9.0, 30.0), {"order": 3, "mode": "constant", "cval": 2.7}),  # cval stored in the dtype
        ((-40.0, -3.0), (60.0, 70.0), {"linewidth": 4, "mode": "grid-wrap", "order": 1}),
        ((3.0, 2.0), (9.0, 8.0), {"reduce_func": None}),
        ((3.0, 2.0), (9.0, 8.0), {"linewidth": 0}),
        ((3.0, 2.0), (9.0, 8.0), {"linewidth": -1}),
        ((3.0, 2.0), (9.0, 8.0), {"order": 2}),
        ((3.0, 2.0), (9.0, 8.0), {"mode": "edge"}),
        ((3.0, 2.0), (9.0, 8.0), {"cval": "1"}),
        ((np.nan, 2.0), (9.0, 8.0), {}),
        ((3.0, 2.0, 1.0), (9.0, 8.0), {}),
        ((0.0, 0.0), (0.0, 2.0**25), {}),
    ],
)
@pytest.mark.parametrize("channels", [0, 3])
@pytest.mark.parametrize("wrap", [False, True])
def test_the_quick_reading_gives_the_python_paths_results_and_errors(
    python_path, rng, dtype, src, dst, kwargs, channels, wrap
):
    shape = (24, 31) + ((channels,) if channels else ())
    image = random_pixels(rng, np.dtype(dtype).newbyteorder("="), shape).astype(dtype)
    if wrap:
        if np.dtype(dtype) not in (np.uint8, np.uint16, np.float32, np.float64) or not np.dtype(dtype).isnative:
            pytest.skip("an Image holds the four native dtypes")
        image = vs.Image(image)
    want = outcome(lambda: python_path(image, src, dst, **kwargs))
    assert outcome(lambda: vs.profile_line(image, src, dst, **kwargs)) == want


def test_the_common_calls_take_the_quick_reading(images):
    from vyrsampler import _profile_line as module

    image = images[(np.uint8, False)]
    calls = [
        (image, (3.5, 2.25), (19.1, 27.7), 1, None, "reflect", 0.0, np.mean, False),
        (vs.Image(images[(np.float32, True)]), [2, 9], [20, 9], 3, 3, "mirror", 1, np.max, True),
        (image, np.array([5.0, 2.0]), np.array([5.0, 20.0]), 2, 0, "constant", 7.5, np.ndarray.sum, False),
    ]
    for call in calls:
        assert module._quick(*call) is not NotImplemented
    # A reduction it does not know, or None: the Python path.
    assert module._quick(image, (1, 1), (5, 5), 1, None, "reflect", 0.0, np.std, False) is NotImplemented
    assert module._quick(image, (1, 1), (5, 5), 1, None, "reflect", 0.0, None, False) is NotImplemented


@pytest.mark.parametrize(
    "make",
    [
        lambda: np.ones((20, 30), np.uint16),
        lambda: np.ones((20, 30), np.dtype("uint16").newbyteorder("<" if np.little_endian else ">")),  # native, spelt out
        lambda: np.ones((20, 30), np.int32),  # read as a float64 copy, on the Python path
        lambda: np.ones((20, 30), bool),
    ],
    ids=["uint16", "native byte order named", "int32", "bool"],
)
def test_a_profiled_array_is_freed_without_the_garbage_collector(make):
    import gc
    import weakref

    array = make()
    gone = weakref.ref(array)
    enabled = gc.isenabled()
    gc.disable()
    try:
        vs.profile_line(array, (1, 2), (15, 25), linewidth=3)
        vs.profile_line(array, (1, 2), (15, 25), reduce_func=None)
        del array
        assert gone() is None  # no reference cycle holds it
    finally:
        if enabled:
            gc.enable()
