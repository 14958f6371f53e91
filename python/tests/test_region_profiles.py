"""extract's profile options on the regions, Path and InclusiveLine, against profile_line."""
import copy
import pickle

import numpy as np
import pytest

import vyrsampler as vs

from support import coordinate_image, nearest_inside, nearest_pixel, random_pixels, regions_of

REDUCE_FUNCS = {"mean": np.mean, "median": np.median, "min": np.min, "max": np.max, "sum": np.sum, "none": None}
# (width, reduce, order, mode, cval)
OPTIONS = [
    (1, "mean", 1, "constant", 0.0),
    (3, "mean", 1, "reflect", 0.0),
    (4, "none", 0, "constant", 9.5),
    (5, "median", 3, "mirror", 0.0),
    (2, "max", 3, "nearest", 0.0),
    (6, "sum", 1, "wrap", 0.0),
    (3, "min", 0, "reflect", 0.0),
]


def options_of(width, reduce, order, mode, cval):
    return dict(width=width, reduce=reduce, order=order, mode=mode, cval=cval)


def profile_line_of(pixels, start, end, width, reduce, order, mode, cval):
    """vyrsampler.profile_line of the same line, its end points (x, y) turned into (row, col)."""
    return vs.profile_line(
        pixels, start[::-1], end[::-1], linewidth=width, order=order, mode=mode, cval=cval,
        reduce_func=REDUCE_FUNCS[reduce], exact=True,
    )


@pytest.fixture(scope="module")
def pixels():
    return random_pixels(np.random.default_rng(77), np.uint8, (30, 40, 3))


@pytest.mark.parametrize("dtype", [np.uint8, np.float32, np.float64], ids=lambda d: d.__name__)
def test_extract_without_profile_options_is_unchanged(dtype):
    image = vs.Image(random_pixels(np.random.default_rng(8), dtype, (30, 40)))
    for region in regions_of(image):
        for interpolate in (True, False):
            values, inside = region.extract(interpolate, return_inside=True)
            assert np.array_equal(values, region.extract(interpolate))
            assert np.array_equal(inside, nearest_inside(region.samples(), (30, 40)))


@pytest.mark.parametrize("options", OPTIONS, ids=lambda o: "-".join(map(str, o)))
def test_axis_lines_read_as_profile_line(pixels, options):
    # A horizontal or vertical Line samples the pixels from end to end, as an
    # inclusive line does: the same band, the same values.
    for start, end in (((2, 5), (37, 5)), ((30, 20), (4, 20)), ((8, 1), (8, 28)), ((39, 29), (39, 0))):
        line = vs.Line(pixels, start, end)
        got = line.extract(dtype=np.float64, **options_of(*options))
        assert np.array_equal(got, profile_line_of(pixels, start, end, *options)), (start, end)


@pytest.mark.parametrize("options", OPTIONS, ids=lambda o: "-".join(map(str, o)))
def test_inclusive_lines_and_paths_read_as_profile_line(pixels, options):
    start, end = (3.25, -2.5), (36.5, 24.75)
    want = profile_line_of(pixels, start, end, *options)
    lines = [
        vs.InclusiveLine(pixels, start, end),
        vs.Line(pixels, start, end, spacing="inclusive"),
        vs.Path(pixels, [start, end]),
    ]
    for line in lines:
        assert np.array_equal(line.extract(dtype=np.float64, **options_of(*options)), want)
    # A polyline is its segments, each shared vertex once, read with the
    # normal of the segment it ends.
    corner = (20.5, 28.0)
    path = vs.Path(pixels, np.array([start, corner, end]))
    first = profile_line_of(pixels, start, corner, *options)
    second = profile_line_of(pixels, corner, end, *options)
    assert np.array_equal(path.extract(dtype=np.float64, **options_of(*options)), np.concatenate([first, second[1:]]))


def test_inclusive_samples_are_numpys_linspace():
    line = vs.InclusiveLine(np.zeros((5, 5)), (0.1, 4.0), (3.7, -2.2))
    n = int(np.ceil(np.hypot(3.6, -6.2) + 1))
    assert np.array_equal(line.samples(), np.stack([np.linspace(0.1, 3.7, n), np.linspace(4.0, -2.2, n)], axis=1))
    assert line.start == (0.1, 4.0) and line.end == (3.7, -2.2)
    assert np.array_equal(line.points, [[0.1, 4.0], [3.7, -2.2]])


def test_bands_of_circles_are_concentric():
    # Bilinear reading of the ramp 1000 y + x gives back the point read:
    # column j lies at radius r - 1 + j.
    image = vs.Image(coordinate_image(40, 30, np.float64))
    circle = vs.Circle(image, (20, 15), (28, 15))
    xy = circle.samples()
    band = circle.extract(width=3, reduce="none", order=1)
    for j, radius in enumerate((7.0, 8.0, 9.0)):
        points = (20, 15) + (xy - (20, 15)) * radius / 8.0
        assert np.allclose(band[:, j], 1000 * points[:, 1] + points[:, 0], rtol=0, atol=1e-9)


def test_shapes_dtypes_and_inside_flags():
    pixels = coordinate_image(40, 30, np.uint16)
    circle = vs.Circle(pixels, (5, 5), (12, 5))  # partly outside
    n = len(circle.samples())
    values, inside = circle.extract(width=3, reduce="none", return_inside=True)
    assert values.shape == (n, 3) and values.dtype == np.float32 and inside.shape == (n, 3)
    outer = (5, 5) + (circle.samples() - (5, 5)) * 8 / 7
    assert np.array_equal(inside[:, 2], nearest_inside(outer, pixels.shape))
    # Reduced, a value saw the image when any point across the band did.
    reduced, seen = circle.extract(width=3, return_inside=True)
    assert reduced.shape == (n,) and np.array_equal(seen, inside.any(axis=1))
    rgb = vs.Line(np.zeros((30, 40, 3), np.uint8), (0, 5), (9, 5))
    assert rgb.extract(width=2, reduce="none").shape == (10, 2, 3)
    assert rgb.extract(mode="wrap").shape == (10, 3)
    # Values are reduced in double and then stored: halves round up.
    halves = vs.Line(np.array([[0, 0], [1, 1]], np.uint8), (0, 0), (1, 0))
    assert halves.extract(width=2, order=0, dtype=np.uint8).tolist() == [1, 1]
    assert halves.extract(width=2, order=0, dtype=np.float64).tolist() == [0.5, 0.5]


ERRORS = [
    ({"width": 0}, ValueError, "width must be 1 or more, got 0"),
    ({"width": 2.0}, TypeError, "width must be an integer"),
    ({"reduce": "average"}, ValueError, "reduce must be 'mean', 'median', 'min', 'max', 'sum' or 'none'"),
    ({"reduce": np.mean}, TypeError, "reduce must be"),
    ({"order": 2}, ValueError, r"order must be 0 \(nearest\), 1 \(linear\) or 3 \(cubic\), got 2"),
    ({"mode": "grid-wrap"}, ValueError, "mode must be 'constant', 'nearest', 'reflect', 'mirror' or 'wrap'"),
    ({"cval": "0"}, TypeError, "cval must be a real number"),
    ({"width": 2, "dtype": np.int32}, TypeError, "unsupported dtype int32"),
]


@pytest.mark.parametrize("options, error, message", ERRORS, ids=[str(e[0]) for e in ERRORS])
def test_refused_options(options, error, message):
    pixels = np.zeros((10, 10), np.uint8)
    for region in (vs.Line(pixels, (0, 0), (9, 9)), vs.Path(pixels, [(0, 0), (9.5, 3)])):
        with pytest.raises(error, match=message):
            region.extract(**options)


def test_regions_that_cannot_be_read_with_options():
    image = vs.Image(np.zeros((10, 12), np.uint8))
    with pytest.raises(ValueError, match="lies outside the 12 x 10 image"):
        vs.Line(image, (0, 0), (12, 12)).extract(width=3)
    # Installed samples on points no circle goes through: no normal to lay a band on.
    arc = vs.Arc(image, (1, 1), (2, 2), (3, 3))
    arc.set_samples([(1.0, 1.0), (2.0, 2.5)])
    assert arc.extract(mode="nearest").shape == (2,)
    with pytest.raises(ValueError, match="no normals, so it can only be read with width 1"):
        arc.extract(width=3)


PATH_ERRORS = [
    (lambda im: vs.Path(im, [(1.0, 2.0)]), ValueError, "a Path needs at least two points, got 1"),
    (lambda im: vs.Path(im, []), ValueError, "got 0"),
    (lambda im: vs.Path(im, [(0, 0), (np.nan, 1)]), ValueError, r"finite, got \(nan, 1.0\) as points\[1\]"),
    (lambda im: vs.InclusiveLine(im, (0, np.inf), (1, 1)), ValueError, "an InclusiveLine's points must be finite"),
    (lambda im: vs.Path(im, [(0, 0), (3e7, 0)]), ValueError, "more than 16777216 samples"),
    (lambda im: vs.Path(im, [(0, 0), ("1", 0)]), TypeError, r"points\[1\] x must be a real number"),
    (lambda im: vs.Path(im, [(0, 0), (True, 0)]), TypeError, "must be a real number, got bool"),
    (lambda im: vs.Path(im, [(0, 0), (1, 2, 3)]), ValueError, "pair of numbers"),
    (lambda im: vs.Path(im, np.zeros((3, 3))), ValueError, r"\(N, 2\) array"),
    (lambda im: vs.Path(im, np.zeros((3, 2), bool)), TypeError, "dtype bool"),
    (lambda im: vs.Path(im, "ab"), TypeError, "iterable of"),
    (lambda im: vs.Path(im.tolist(), [(0, 0), (1, 1)]), TypeError, "image must be a vyrsampler.Image or a numpy array"),
    (lambda im: vs.Line(im, (0, 0), (1, 1), spacing="exact"), ValueError, "spacing must be 'region' or 'inclusive'"),
    (lambda im: vs.Line(im, [(0, 0), (1, 1), (2, 2)], spacing="inclusive"), ValueError, "two end points, got 3"),
]


@pytest.mark.parametrize("make, error, message", PATH_ERRORS)
def test_refused_paths(make, error, message):
    with pytest.raises(error, match=message):
        make(np.zeros((4, 4), np.uint8))


def test_line_spacing_makes_the_class_asked_for():
    pixels = np.zeros((10, 10), np.uint8)
    assert type(vs.Line(pixels, (0, 0), (9, 3), spacing="region")) is vs.Line
    assert type(vs.Line(pixels, (0, 0), (9, 3))) is vs.Line
    made = [
        vs.Line(pixels, (0.5, 0), (9, 3.5), spacing="inclusive"),
        vs.Line(pixels, [(0.5, 0), (9, 3.5)], spacing="inclusive"),
        vs.Line(image=pixels, start=(0.5, 0), end=(9, 3.5), spacing="inclusive"),
    ]
    for line in made:
        assert type(line) is vs.InclusiveLine and line.start == (0.5, 0.0) and line.end == (9.0, 3.5)
    assert type(vs.Line(pixels, vs.RoiCoords([(1, 1), (4, 4)]), spacing="inclusive")) is vs.InclusiveLine


def test_paths_inject_along_their_samples_and_bound_them():
    pixels = np.zeros((12, 16), np.uint16)
    path = vs.Path(pixels, [(-2.0, 3.0), (6.4, 3.0), (6.4, 14.0)])  # leaves the image twice
    xy = path.samples()
    values = np.arange(1, len(xy) + 1)
    path.inject(values)
    expected = np.zeros_like(pixels)
    nearest = nearest_pixel(xy).astype(int)
    inside = nearest_inside(xy, pixels.shape)
    for (col, row), v in zip(nearest[inside], values[inside]):  # in order: the later sample wins
        expected[row, col] = v
    assert np.array_equal(pixels, expected)
    # It reads back at the samples inside.
    read = path.extract(interpolate=False, dtype=np.uint16)
    assert np.array_equal(read[inside], expected[nearest[inside, 1], nearest[inside, 0]])
    assert path.bounding_rect() == (-2, 3, 6, 14)
    with pytest.raises(ValueError, match="do not fit the"):
        path.inject(np.zeros(3))
    with pytest.raises(ValueError, match="read-only"):
        frozen = pixels.copy()
        frozen.flags.writeable = False
        vs.Path(frozen, [(0, 0), (3, 3)]).inject(1)


def test_paths_copy_and_pickle():
    image = vs.Image(coordinate_image(40, 30, np.float32))
    paths = [vs.Path(image, [(1.5, 2), (30, 20.25), (3, 28)]), vs.InclusiveLine(image, (0.5, 0.5), (39, 29))]
    for path in paths:
        for twin in (path.copy(), copy.copy(path), copy.deepcopy(path), pickle.loads(pickle.dumps(path))):
            assert type(twin) is type(path) and repr(twin) == repr(path)
            assert np.array_equal(twin.points, path.points) and np.array_equal(twin.samples(), path.samples())
            assert np.array_equal(twin.extract(width=3, order=3), path.extract(width=3, order=3))
        assert path.copy().image is image and copy.deepcopy(path).image is not image
    # Pickled together, they share their image again.
    first, second = pickle.loads(pickle.dumps(paths))
    assert first.image is second.image
    for cls, state, error in [
        (vs.Path, (image,), ValueError),
        (vs.InclusiveLine, (image, [(0, 0), (1, 1), (2, 2)]), ValueError),
        (vs.Path, ([1], [(0, 0), (1, 1)]), TypeError),
    ]:
        with pytest.raises(error):
            cls.__new__(cls).__setstate__(state)


def test_a_path_just_short_of_half_a_pixel_reads_flags_and_bounds_the_first_column():
    # 0.49999999999999994 lies nearer pixel 0 than pixel 1; on an image one
    # pixel wide the flags and the rectangle must agree with what is read.
    x = np.nextafter(0.5, 0.0)
    pixels = np.array([[7], [8], [9]], dtype=np.uint8)
    path = vs.Path(pixels, [(x, 0.0), (x, 2.0)])
    assert np.all(path.samples()[:, 0] == x)
    values, inside = path.extract(interpolate=False, return_inside=True)
    assert inside.tolist() == [True, True, True]
    assert values.tolist() == [7, 8, 9]
    assert path.bounding_rect() == (0, 0, 0, 2)
