"""Curves: Path(spline=True) and join='round', and straighten (its layout,
channels, and ImageJ's Straighten with compat='imagej')."""
import copy
import pathlib
import pickle

import numpy as np
import pytest

import vyrsampler as vs

CURVES = pathlib.Path(__file__).resolve().parents[2] / "tools" / "vyrsample" / "tests" / "curves"


def index_image(height=40, width=40):
    return np.arange(height * width, dtype=np.float64).reshape(height, width)


def test_spline_runs_through_the_ends_and_keeps_its_shape_when_copied():
    image = index_image()
    path = vs.Path(image, [(3, 4), (20.5, 12), (34, 6)], spline=True)
    xy = path.samples()
    assert xy[0].tolist() == [3.0, 4.0] and xy[-1].tolist() == [34.0, 6.0]
    steps = np.hypot(*np.diff(xy, axis=0).T)
    assert np.all(np.abs(steps[:-1] - 1.0) < 1e-3)
    assert not np.array_equal(xy[1:3], vs.Path(image, [(3, 4), (20.5, 12), (34, 6)]).samples()[1:3])
    for other in (pickle.loads(pickle.dumps(path)), path.copy(), copy.deepcopy(path)):
        assert other.spline and np.array_equal(other.samples(), xy)
    fan = vs.Path(image, [(8, 10), (20, 10), (20, 25)], join="round", join_width=9)
    again = pickle.loads(pickle.dumps(fan))
    assert again.join == "round" and np.array_equal(again.samples(), fan.samples())
    # A plain path pickles as it always has: (image, points).
    assert len(vs.Path(image, [(1, 1), (3, 3)]).__getstate__()) == 2


def test_round_join_reads_the_outer_corner():
    image = index_image()
    points = [(8, 10), (20, 10), (20, 25)]
    corner = {40 * y + x for y in range(6, 10) for x in range(21, 25) if np.hypot(x - 20, y - 10) <= 4}
    read = vs.Path(image, points, join="round", join_width=9).extract(width=9, reduce="none", order=0)
    plain = vs.Path(image, points).extract(width=9, reduce="none", order=0)
    assert corner <= set(read.ravel().tolist())
    assert not corner <= set(plain.ravel().tolist())


@pytest.mark.parametrize(
    "kwargs,message",
    [
        (dict(spline=True, join="round", join_width=3), "is for polylines"),
        (dict(join="round"), "needs join_width"),
        (dict(join="mitre"), "'segment' or 'round'"),
        (dict(join_width=3), "is for join='round'"),
        (dict(join="round", join_width=0), "1 or more"),
    ],
)
def test_path_refuses_contradicting_keywords(kwargs, message):
    with pytest.raises(ValueError, match=message):
        vs.Path(index_image(), [(1, 1), (5, 3)], **kwargs)


def test_a_spline_refuses_a_repeated_point():
    with pytest.raises(ValueError, match="the same"):
        vs.Path(index_image(), [(1, 1), (1, 1), (5, 3)], spline=True)
    with pytest.raises(ValueError, match="the same"):
        vs.straighten(index_image(), [(1, 1), (1, 1), (5, 3)], 3)


def test_straighten_lays_the_band_out_with_the_normals_side_on_top():
    # Along y = 10 from left to right the normal points up: row 0 is y = 8.
    image = index_image()
    straight = vs.straighten(image, [(5, 10), (30, 10)], 5, spline=False)
    assert straight.dtype == np.float64
    assert np.array_equal(straight, image[8:13, 5:31])
    # Right to left the band turns over.
    assert np.array_equal(vs.straighten(image, [(30, 10), (5, 10)], 5, spline=False), image[12:7:-1, 30:4:-1])
    # Channels last, each read as the gray image.
    rgb = np.stack([image, image + 1, image * 2], axis=-1)
    colour = vs.straighten(rgb, [(3, 4), (20.5, 12), (34, 6)], 7, order=3)
    gray = vs.straighten(image, [(3, 4), (20.5, 12), (34, 6)], 7, order=3)
    assert colour.shape == gray.shape + (3,)
    assert np.array_equal(colour[..., 0], gray)


@pytest.mark.parametrize(
    "kwargs,error",
    [
        (dict(width=0), ValueError),
        (dict(width=2.5), TypeError),
        (dict(width=3, compat="fiji"), ValueError),
        (dict(width=3, compat="imagej", order=3), ValueError),
        (dict(width=3, compat="imagej", spline=False), ValueError),
    ],
)
def test_straighten_refuses_bad_arguments(kwargs, error):
    with pytest.raises(error):
        vs.straighten(index_image(), [(1, 1), (5, 3), (9, 9)], **kwargs)


@pytest.mark.parametrize(
    "width,points",
    [
        (9, [(20, 30), (70.5, 100), (120, 40), (180, 130)]),
        (15, [(30, 120), (60, 40), (100, 130), (150.25, 30.5)]),
    ],
)
def test_compat_imagej_matches_imagejs_straighten(width, points):
    tifffile = pytest.importorskip("tifffile")
    pixels = tifffile.imread(CURVES / "input.tif")
    reference = tifffile.imread(CURVES / f"straight-w{width}.tif")
    ours = vs.straighten(pixels, points, width, compat="imagej")
    assert ours.dtype == np.float32 and ours.shape == reference.shape
    assert np.abs(ours - reference).max() <= 0.005 * (int(pixels.max()) - int(pixels.min()))
