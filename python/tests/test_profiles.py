"""Extraction against scipy.ndimage, injection into the caller's array."""
import numpy as np
import pytest

import vyrsampler as vs

from support import coordinate_image, nearest_inside, random_pixels, regions_of, scipy_profile

DTYPES = [np.uint8, np.uint16, np.float32, np.float64]
SHAPES = [(30, 40), (30, 40, 3)]


@pytest.mark.parametrize("shape", SHAPES, ids=["gray", "rgb"])
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
def test_bilinear_equals_scipy_order_1(rng, dtype, shape):
    pixels = random_pixels(rng, dtype, shape)
    image = vs.Image(pixels)
    # Both sides compute in double but round in another order: the float64
    # profile agrees within a few units in the last place of the largest
    # pixel, the float32 one is that value rounded to float32.
    tolerance = 4 * np.finfo(np.float64).eps * float(np.abs(pixels).max())
    outside = 0
    for region in regions_of(image):
        xy = region.samples()
        inside = nearest_inside(xy, shape)
        reference = scipy_profile(pixels, xy, order=1)
        exact = region.extract(dtype=np.float64)
        assert exact.shape == reference.shape
        assert np.all(np.abs(exact - reference)[inside] <= tolerance), region
        # By default a float64 image gives float64, the others float32.
        assert region.extract().dtype == (np.float64 if dtype is np.float64 else np.float32)
        profile = region.extract(dtype=np.float32)
        ulp = np.spacing(np.abs(reference).astype(np.float32))
        assert np.all((np.abs(profile - reference) <= ulp)[inside]), region
        # A sample whose nearest pixel is outside reads 0 in every channel.
        assert np.all(exact[~inside] == 0)
        outside += np.count_nonzero(~inside)
    assert outside > 0  # one circle leaves the image


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
def test_bilinear_is_exact_at_dyadic_samples(rng, dtype):
    # Samples on multiples of 1/8, integer pixels: every product and sum is
    # exact in double, on both sides, so the profiles are equal.
    pixels = np.floor(random_pixels(rng, dtype, (30, 40, 2))).astype(dtype)
    xy = np.stack([rng.integers(-4, 40 * 8 - 4, 500), rng.integers(-4, 30 * 8 - 4, 500)], axis=1) / 8.0
    line = vs.Line(vs.Image(pixels), (0, 0), (1, 0))
    line.set_samples(xy)
    assert np.array_equal(line.extract(dtype=np.float64), scipy_profile(pixels, xy, order=1))


@pytest.mark.parametrize("shape", SHAPES, ids=["gray", "rgb"])
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: d.__name__)
def test_nearest_equals_scipy_order_0(rng, dtype, shape):
    pixels = random_pixels(rng, dtype, shape)
    image = vs.Image(pixels)
    for region in regions_of(image):
        xy = region.samples()
        # Halves are where rounding conventions differ: leave them to the
        # convention test below.
        compared = nearest_inside(xy, shape) & np.all(np.modf(xy)[0] != 0.5, axis=1)
        reference = scipy_profile(pixels, xy, order=0)
        profile = region.extract(interpolate=False, dtype=np.float64)
        assert np.array_equal(profile[compared], reference[compared]), region
        # Nearest values are pixels: exact in the image's own dtype too.
        assert np.array_equal(region.extract(interpolate=False, dtype=dtype)[compared], reference[compared])


@pytest.mark.parametrize(
    "x, y, nearest, bilinear",
    [
        # The nearest pixel is (floor(x + 0.5), floor(y + 0.5)): halves go up.
        (1.5, 0.0, 2, 1.5),
        (0.5, 1.5, 2001, 1000 * 1.5 + 0.5),
        (-0.5, 0.0, 0, 0.0),
        # The outer half pixel reads the border, beyond it 0.
        (-0.25, 2.0, 2000, 2000.0),
        (9.25, 0.0, 9, 9.0),
        (-0.51, 0.0, 0, 0.0),
        (9.5, 0.0, 0, 0.0),  # x = width after rounding
        (3.0, 7.5, 0, 0.0),  # y = height after rounding
        (np.nan, 1.0, 0, 0.0),
        (np.inf, 1.0, 0, 0.0),
    ],
)
def test_boundary_conventions(x, y, nearest, bilinear):
    line = vs.Line(vs.Image(coordinate_image(10, 7, np.float64)), (0, 0), (1, 0))
    line.set_samples([(x, y)])
    assert line.extract(interpolate=False, dtype=np.float64)[0] == nearest
    assert line.extract(dtype=np.float64)[0] == bilinear


def test_profile_dtypes_and_shapes():
    gray = vs.Line(vs.Image(coordinate_image(10, 7, np.uint16)), (0, 1), (9, 1))
    assert gray.extract().dtype == np.float32 and gray.extract().shape == (10,)
    # A float64 image keeps its precision by default; float32 stays on request.
    wide = vs.Line(np.full((2, 3), 16777217.0), (0, 1), (2, 1))
    assert wide.extract().tolist() == [16777217.0] * 3
    assert wide.extract(dtype=np.float32).tolist() == [16777216.0] * 3
    assert gray.extract(dtype=np.uint8).tolist() == [255] * 10  # 1000 + x saturates
    assert gray.extract(dtype="uint16").tolist() == [1000 + x for x in range(10)]
    one_channel = vs.Line(vs.Image(np.zeros((7, 10, 1), dtype=np.uint8)), (0, 1), (9, 1))
    assert one_channel.extract().shape == (10, 1)
    # Integer profiles round halves up.
    gray.set_samples([(0.5, 1.0), (0.25, 1.0)])
    assert gray.extract(dtype=np.uint16).tolist() == [1001, 1000]


def test_injection_writes_the_callers_array():
    pixels = np.full((20, 20), 7, dtype=np.uint8)
    line = vs.Line(vs.Image(pixels), (2, 3), (12, 9))
    xy = line.samples()
    values = np.arange(len(xy)) * 10
    expected = pixels.copy()
    for (x, y), v in zip(xy, values):  # in order: where two samples share a pixel the later wins
        expected[int(np.floor(y + 0.5)), int(np.floor(x + 0.5))] = v
    line.inject(values)
    assert np.array_equal(pixels, expected)


@pytest.mark.parametrize(
    "start, end, values",
    [
        ((7, 0), (0, 0), lambda a: a[0]),  # the first row, written back reversed
        ((1, 2), (7, 2), lambda a: a[2, :7]),  # a row shifted right onto itself
        ((0, 2), (6, 2), lambda a: a[2, 1:]),  # and left
        ((3, 4), (3, 0), lambda a: a[:, 3]),  # a column, reversed
        ((0, 4), (7, 4), lambda a: a.ravel()[8:16]),  # row 1 through the flat view
    ],
)
def test_injection_of_a_view_of_the_image_equals_that_of_a_copy(start, end, values):
    pixels = np.arange(5 * 8, dtype=np.float64).reshape(5, 8) * 1.5
    expected = pixels.copy()
    vs.Line(vs.Image(expected), start, end).inject(values(pixels).copy())
    vs.Line(vs.Image(pixels), start, end).inject(values(pixels))
    assert np.array_equal(pixels, expected)


@pytest.mark.parametrize(
    "values, written",
    [
        ([2.5, 3.49, 300.0, -5.0], [3, 3, 255, 0]),  # rounded half up, saturated
        ([np.nan, np.inf, -np.inf, 1e300], [0, 255, 0, 255]),
        (9, [9, 9, 9, 9]),  # a scalar fills the path
    ],
)
def test_injection_converts_like_the_image(values, written):
    pixels = np.zeros((2, 4), dtype=np.uint8)
    vs.Line(vs.Image(pixels), (0, 1), (3, 1)).inject(values)
    assert pixels[1].tolist() == written and pixels[0].tolist() == [0] * 4


def test_injection_of_channels_and_refused_values():
    pixels = np.zeros((3, 4, 3), dtype=np.float32)
    line = vs.Line(vs.Image(pixels), (0, 2), (3, 2))
    line.inject([0.25, 0.5, 1.0])  # one colour for every sample
    assert pixels[2].tolist() == [[0.25, 0.5, 1.0]] * 4
    line.inject(np.arange(12).reshape(4, 3))
    assert pixels[2].tolist() == np.arange(12).reshape(4, 3).tolist()
    for wrong in (np.zeros(4), np.zeros((5, 3)), np.zeros((4, 2))):
        with pytest.raises(ValueError, match="do not fit the 4 samples"):
            line.inject(wrong)
    with pytest.raises(ValueError):
        line.inject("bright")
    with pytest.raises(TypeError, match="values must be numbers, got None"):
        line.inject(None)  # numpy would read it as NaN, which writes 0
    assert pixels[2].tolist() == np.arange(12).reshape(4, 3).tolist()  # refused: nothing written


def test_round_trip_through_a_blank_image(rng):
    source = random_pixels(rng, np.uint16, (30, 40, 2))
    target = np.zeros_like(source)
    for region in regions_of(vs.Image(source)):
        profile = region.extract(interpolate=False, dtype=np.uint16)
        twin = type(region)(vs.Image(target), region.logical_coords)
        twin.inject(profile)
        inside = nearest_inside(region.samples(), source.shape)
        assert np.array_equal(twin.extract(interpolate=False, dtype=np.uint16)[inside], profile[inside])
    # Nothing off the paths was written.
    touched = target.any(axis=2)
    assert np.array_equal(target[touched], source[touched])


def test_bilinear_next_to_infinite_pixels_equals_scipy_order_1():
    # Integer pixels, a few of them infinite, and samples on quarter pixels:
    # every finite sum is exact on both sides. scipy multiplies every tap by
    # its weight, so 0 * inf makes NaN where an infinite tap has no weight;
    # those samples are left out (the region reads the other taps alone).
    inf = np.inf
    pixels = np.array(
        [[1, 2, inf, 4, 5], [1, 2, 3, -inf, 5], [1, 2, 3, 4, 5], [inf, 2, 3, 4, -inf]], dtype=np.float64
    )
    grid = np.mgrid[0:4 * 4 - 3, 0:5 * 4 - 3] / 4.0
    xy = np.stack([grid[1].ravel(), grid[0].ravel()], axis=1)
    line = vs.Line(vs.Image(pixels), (0, 0), (1, 0))
    line.set_samples(xy)
    ours = line.extract(dtype=np.float64)
    reference = scipy_profile(pixels, xy, order=1)
    x0, y0 = np.floor(xy[:, 0]).astype(int), np.floor(xy[:, 1]).astype(int)
    x1, y1 = np.minimum(x0 + 1, 4), np.minimum(y0 + 1, 3)
    fx, fy = xy[:, 0] - x0, xy[:, 1] - y0
    unweighted_infinity = (
        ((fx == 0) & (np.isinf(pixels[y0, x1]) | np.isinf(pixels[y1, x1])))
        | ((fy == 0) & (np.isinf(pixels[y1, x0]) | np.isinf(pixels[y1, x1])))
    )
    meaningful = ~unweighted_infinity
    assert np.count_nonzero(np.isinf(ours[meaningful])) > 10
    assert np.array_equal(ours[meaningful], reference[meaningful], equal_nan=True)
    # Where scipy's NaN comes from a tap without weight, the region's value is
    # that of the weighted taps: finite where they are.
    assert np.all(np.isnan(reference[unweighted_infinity]))
    assert np.count_nonzero(np.isfinite(ours[unweighted_infinity])) > 0
