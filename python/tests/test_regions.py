"""Regions: samples bit for bit, construction, coordinates, copies, refusals."""
import copy
import math

import numpy as np
import pytest

import vyrsampler as vs

from support import coordinate_image

# The line table of the library's own tests (100 x 100 image): start, end,
# sample count (None: cannot be sampled) and samples checked by index,
# negative from the end.
DIAGONAL_2_3 = (
    [(0, 0), (0.4, 0.6000000000000001), (0.8, 1.2000000000000002), (1.2000000000000002, 1.8000000000000003),
     (1.6, 2.4000000000000004)]
    if vs.earlier_edition
    else [(0, 0), (0.4, 0.6), (0.8, 1.2), (1.2000000000000002, 1.7999999999999998), (1.6, 2.4)]
)
LINE_TABLE = [
    # Horizontal and vertical: one pixel apart, both ends, x = width / y = height accepted.
    ("horizontal", (0, 0), (9, 0), 10, {0: (0, 0), 1: (1, 0), -1: (9, 0)}),
    ("horizontal from x = width", (100, 10), (90, 10), 11, {0: (100, 10), 1: (99, 10), -1: (90, 10)}),
    ("vertical upwards", (5, 5), (5, 0), 6, {0: (5, 5), 1: (5, 4), 4: (5, 1), -1: (5, 0)}),
    ("vertical to y = height", (5, 95), (5, 100), 6, {0: (5, 95), -1: (5, 100)}),
    ("single point", (3, 3), (3, 3), 1, {0: (3, 3)}),
    # Diagonal: serial steps of (x1 - x0) / L, stopping short of the end.
    ("diagonal, L whole", (0, 0), (2, 3), 5, dict(enumerate(DIAGONAL_2_3))),
    ("diagonal, L rounded down", (0, 0), (3, 4), 7, {0: (0, 0), -1: (2.811127713994909, 3.748170285326546)}),
    ("diagonal to the right border", (90, 10), (99, 20), 15, {0: (90, 10), -1: (98.47567720435356, 19.417419115948377)}),
    (
        "diagonal backwards",
        (99, 99),
        (0, 0),
        142,
        {0: (99, 99), 1: (98.29996428662531, 98.29996428662531), -1: (0.2949644141695249, 0.2949644141695249)},
    ),
    # Outside the limits.
    ("vertical past y = height", (5, 95), (5, 101), None, {}),
    ("diagonal to x = width", (90, 10), (100, 20), None, {}),
    ("negative start", (-1, 0), (5, 0), None, {}),
]


@pytest.mark.parametrize("name, start, end, count, checks", LINE_TABLE, ids=[row[0] for row in LINE_TABLE])
def test_line_samples_equal_the_library_table(name, start, end, count, checks):
    line = vs.Line(vs.Image(np.zeros((100, 100), dtype=np.uint8)), start, end)
    if count is None:
        with pytest.raises(ValueError) as refusal:
            line.samples()
        # The message names the end points and the image size.
        assert f"from {start} to {end}" in str(refusal.value)
        assert "100 x 100 image" in str(refusal.value)
        return
    xy = line.samples()
    assert xy.dtype == np.float64 and xy.shape == (count, 2)
    for index, point in checks.items():
        assert tuple(xy[index]) == point, f"sample {index}"


def test_arc_and_circle_samples_and_profile():
    image = vs.Image(coordinate_image(40, 30))
    circle = vs.Circle(image, (20, 15), (25, 15))
    xy = circle.samples()
    assert len(xy) == math.ceil(2 * math.pi * 5)
    assert tuple(xy[0]) == (25.0, 15.0)
    assert xy[1, 1] > 15.0  # increasing angle: from +x toward +y
    assert circle.bounding_rect() == (15, 10, 25, 20)

    arc = vs.Arc(image, (7, 10), (10, 7), (13, 10))
    xy = arc.samples()
    assert len(xy) == 11 and tuple(xy[0]) == (7.0, 10.0) and tuple(xy[-1]) == (13.0, 10.0)
    assert arc.bounding_rect() == (7, 7, 13, 10)
    # The nearest pixels, read off the coordinate image: 1000 * y + x.
    assert arc.extract(interpolate=False, dtype=np.uint16).tolist() == [
        10007, 9007, 8008, 8008, 7009, 7010, 7011, 8012, 8012, 9013, 10013
    ]


def test_point_forms_and_list_forms_agree():
    image = vs.Image(np.zeros((30, 40), dtype=np.uint8))
    pairs = [
        (vs.Line(image, (1, 2), (30, 20)), vs.Line(image, [(1, 2), (30, 20)])),
        (vs.Line(image, (1, 2), (30, 20)), vs.Line(image, np.array([[1, 2], [30, 20]]))),
        (vs.Circle(image, (20, 15), (26, 15)), vs.Circle(image, [(20, 15), (26, 15)])),
        (vs.Circle(image, (20, 15), (26, 15)), vs.Arc(image, [(20, 15), (26, 15)])),
        (vs.Arc(image, (7, 10), (10, 7), (13, 10)), vs.Arc(image, iter([(7, 10), (10, 7), (13, 10)]))),
    ]
    for by_points, by_list in pairs:
        assert np.array_equal(by_points.samples(), by_list.samples())


@pytest.mark.parametrize(
    "point, error",
    [
        ((1.5, 2), TypeError),
        ((1.0, 2), TypeError),  # an integral float is still a float
        ((np.float32(1), 2), TypeError),
        (("1", 2), TypeError),
        ((True, 2), TypeError),
        ((None, 2), TypeError),
        ((2**31, 0), OverflowError),
        ((0, -(2**31) - 1), OverflowError),
        ((1, 2, 3), ValueError),
        ((1,), ValueError),
        (5, TypeError),
        ("ab", TypeError),
    ],
)
def test_refused_coordinates(point, error):
    image = vs.Image(np.zeros((4, 4), dtype=np.uint8))
    with pytest.raises(error):
        vs.Line(image, point, (0, 0))
    with pytest.raises(error):
        vs.Arc(image, [(0, 0), point, (3, 1)])
    with pytest.raises(error):
        vs.RoiCoords([point])


def test_coordinates_span_the_32_bit_range():
    image = vs.Image(np.zeros((4, 4), dtype=np.uint8))
    line = vs.Line(image, (np.int64(-(2**31)), np.uint8(7)), (2**31 - 1, np.int16(-3)))
    assert line.bounding_rect() == (-(2**31), -3, 2**31 - 1, 7)


def test_every_shape_takes_an_array_for_its_image():
    pixels = coordinate_image(40, 30)
    regions = [
        vs.Line(pixels, (0, 0), (39, 29)),
        vs.Line(pixels, [(3, 25), (36, 2)]),
        vs.Circle(pixels, (20, 15), (31, 15)),
        vs.Circle(pixels, [(5, 5), (12, 5)]),
        vs.Arc(pixels, (2, 28), (20, 1), (38, 28)),
        vs.Arc(pixels, vs.RoiCoords([(7, 10), (10, 7), (13, 10)], label=3)),
    ]
    for region in regions:
        assert type(region.image) is vs.Image and region.image.array is pixels
        by_image = type(region)(vs.Image(pixels), region.logical_coords)
        assert np.array_equal(region.extract(), by_image.extract())


def test_other_arguments_are_refused():
    pixels = np.zeros((4, 4), dtype=np.uint8)
    with pytest.raises(TypeError, match="image must be a vyrsampler.Image or a numpy array, got list"):
        vs.Line(pixels.tolist(), (0, 0), (3, 0))
    with pytest.raises(TypeError, match="unsupported dtype int32"):
        vs.Line(vs.Image(pixels), (0, 0), (3, 0)).extract(dtype=np.int32)
    with pytest.raises(OverflowError):
        vs.RoiCoords([(0, 0)], label=2**31)
    with pytest.raises(TypeError):
        vs.Region()


@pytest.mark.parametrize(
    "make, reason",
    [
        (lambda im: vs.Line(im, [(3, 3)]), "a line needs two end points, this one has 1"),
        (lambda im: vs.Line(im, (0, 0), (12, 12)), r"from \(0, 0\) to \(12, 12\) lies outside the 12 x 10 image"),
        (lambda im: vs.Circle(im, (4, 4), (4, 4)), "centre and the point on the circle are the same pixel"),
        (lambda im: vs.Arc(im, (1, 1), (5, 1), (1, 1)), "are the same pixel"),
        (lambda im: vs.Arc(im, (1, 1), (2, 2), (3, 3)), "lie on one straight line"),
        (lambda im: vs.Arc(im, [(1, 1), (5, 1), (5, 5), (1, 5)]), "this one has 4"),
        (lambda im: vs.Circle(im, (0, 0), (2_700_000, 0)), "more than 16777216 samples"),
    ],
)
def test_regions_that_cannot_be_sampled(make, reason):
    region = make(vs.Image(np.zeros((10, 12), dtype=np.uint8)))
    for operation in (region.samples, region.extract, lambda: region.inject(0)):
        with pytest.raises(ValueError, match=reason):
            operation()


def test_bounding_rect_of_an_arc_without_samples():
    arc = vs.Arc(vs.Image(np.zeros((4, 4), dtype=np.uint8)), (1, 1), (2, 2), (3, 3))
    assert arc.bounding_rect() == (2**31 - 1, 2**31 - 1, -(2**31), -(2**31))


def test_logical_coords_carry_thickness_and_label():
    image = vs.Image(np.zeros((10, 10), dtype=np.uint8))
    coords = vs.RoiCoords([(0, 0), (9, 0)], thickness=2.5, label=7)
    line = vs.Line(image, coords)
    assert line.logical_coords == coords
    # Points alone keep the attributes and drop the samples.
    line.set_samples([(0.25, 0.25)])
    line.logical_coords = [(0, 0), (0, 4)]
    assert line.logical_coords == vs.RoiCoords([(0, 0), (0, 4)], 2.5, 7)
    assert len(line.samples()) == 5
    # A RoiCoords replaces points and attributes.
    line.logical_coords = vs.RoiCoords([(2, 2), (4, 2)], label=-1)
    assert (line.logical_coords.thickness, line.logical_coords.label) == (1.0, -1)
    # The property gives a copy.
    line.logical_coords.label = 99
    assert line.logical_coords.label == -1
    line.reset()
    assert line.logical_coords == vs.RoiCoords([], thickness=0.0, label=0)
    with pytest.raises(ValueError, match="needs two end points, this one has 0"):
        line.samples()


def test_installed_samples_are_used_until_the_points_change():
    image = vs.Image(coordinate_image(40, 30))
    circle = vs.Circle(image, (20, 15), (22, 15))
    circle.set_samples(np.array([[1.5, 1.5], [30.0, 2.0]]))
    assert circle.samples().tolist() == [[1.5, 1.5], [30.0, 2.0]]
    assert circle.bounding_rect() == (1, 1, 30, 2)
    assert circle.extract(interpolate=False, dtype=np.uint16).tolist() == [2002, 2030]
    circle.set_samples(np.empty((0, 2)))  # empty: computed again
    assert circle.bounding_rect() == (18, 13, 22, 16)
    # Installed samples also make an unsampleable region usable.
    line = vs.Line(image, (0, 0), (100, 100))
    line.set_samples([(3.0, 4.0)])
    assert line.extract(dtype=np.uint16).tolist() == [4003]
    with pytest.raises(ValueError, match=r"\(N, 2\) array"):
        line.set_samples(np.zeros((3, 3)))
    assert line.samples().tolist() == [[3.0, 4.0]]  # a refused array changes nothing
    # The samples are copied into the region's own list, which shrinks and grows.
    xy = np.array([[1.0, 2.0], [5.0, 6.0], [7.0, 8.0]])
    line.set_samples(xy)
    xy[0] = (9.0, 9.0)
    assert line.samples().tolist() == [[1.0, 2.0], [5.0, 6.0], [7.0, 8.0]]
    line.set_samples(xy[1:, ::-1])
    assert line.samples().tolist() == [[6.0, 5.0], [8.0, 7.0]]


def test_copies():
    pixels = np.zeros((30, 40), dtype=np.uint8)
    image = vs.Image(pixels)
    circle = vs.Circle(image, vs.RoiCoords([(20, 15), (25, 15)], label=4))
    circle.set_samples([(1.0, 2.0), (3.0, 4.0)])
    for twin in (circle.copy(), copy.copy(circle)):
        assert type(twin) is vs.Circle and twin.image is image
        assert twin.logical_coords == circle.logical_coords
        assert twin.samples().tolist() == [[1.0, 2.0], [3.0, 4.0]]
        twin.logical_coords = [(5, 5), (6, 5)]  # its own coordinates
        assert circle.logical_coords.points == [(20, 15), (25, 15)]

    # A deep copy binds to a copy of the image; one image shared by two
    # regions stays shared in the copy.
    line = vs.Line(image, (0, 0), (39, 0))
    deep_circle, deep_line = copy.deepcopy([circle, line])
    assert type(deep_circle) is vs.Circle and deep_circle.image is deep_line.image
    assert deep_circle.image is not image and not np.shares_memory(deep_circle.image.array, pixels)
    assert deep_circle.samples().tolist() == [[1.0, 2.0], [3.0, 4.0]]
    deep_line.inject(200)
    assert pixels.max() == 0 and deep_line.image.array[0].tolist() == [200] * 40
