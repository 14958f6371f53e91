"""vyrsampler.profile_line through volumes: map_coordinates at the documented points, the cross-section, dtypes, errors."""
import math

import numpy as np
import pytest

from scipy.ndimage import map_coordinates

import vyrsampler as vs

MODES = ["constant", "nearest", "reflect", "mirror", "wrap"]
SCIPY_MODES = {"constant": "grid-constant", "wrap": "grid-wrap"}


def samples(src, dst, spacing=(1.0, 1.0, 1.0)):
    """The documented samples: ceil(L + 1), L in units of the smallest spacing, placed by linspace: (3, N)."""
    s = np.asarray(spacing, float) / min(spacing)
    n = int(np.ceil(np.linalg.norm((np.asarray(dst, float) - src) * s) + 1))
    return np.stack([np.linspace(src[k], dst[k], n) for k in range(3)])


def cross_axes(src, dst, spacing=(1.0, 1.0, 1.0)):
    """The documented u and v of the cross-section, in physical units."""
    d = (np.asarray(dst, float) - src) * np.asarray(spacing, float) / min(spacing)
    length = np.linalg.norm(d)
    d = d / length if length > 0 else np.array([0.0, 0.0, 1.0])
    e = np.eye(3)[int(np.argmin(np.abs(d)))]
    u = np.cross(d, e)
    u /= np.linalg.norm(u)
    return u, np.cross(d, u)


def taps_at(src, dst, width, spacing=(1.0, 1.0, 1.0)):
    """The documented tap points, (3, N, width, width)."""
    p = samples(src, dst, spacing)
    u, v = cross_axes(src, dst, spacing)
    s = np.asarray(spacing, float) / min(spacing)
    a = np.linspace(-(width - 1) / 2, (width - 1) / 2, width)
    offset = (a[:, None, None] * u + a[None, :, None] * v) / s  # (w, w, 3)
    return p[:, :, None, None] + np.moveaxis(offset, -1, 0)[:, None]


@pytest.fixture(scope="module")
def volume():
    # Sides of 17 and more: scipy's reflect prefilter is slightly off on
    # shorter axes (see profile_line's notes).
    return np.random.default_rng(26).random((17, 19, 23)) * 1000


# Lines with integer and fractional end points, inside, across and wholly
# outside the border, along an axis and obliquely.
LINES = [
    ((2, 3, 4), (14, 15, 20)),
    ((0, 0, 0), (16, 18, 22)),
    ((8, 9, 0), (8, 9, 22)),
    ((0.5, 7.25, 3.75), (15.5, 2.125, 19.4)),
    ((-4.5, 5.2, 6.1), (20.3, 12.7, 25.9)),
    ((-9.0, -3.0, 30.0), (-2.5, -8.0, 26.0)),
    ((16.6, 18.7, 22.8), (16.6, 18.7, 22.8)),
]


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("order", [0, 1, 3])
def test_equals_map_coordinates_at_the_samples(volume, order, mode):
    for src, dst in LINES:
        got = vs.profile_line(volume, src, dst, order=order, mode=mode, cval=321.5)
        want = map_coordinates(volume, samples(src, dst), order=order, mode=SCIPY_MODES.get(mode, mode), cval=321.5)
        assert got.shape == want.shape, (src, dst)
        assert np.abs(got - want).max() <= 1e-12 * volume.max(), (src, dst, order, mode)


def test_short_and_single_voxel_axes_read_as_map_coordinates():
    """Random volumes of sides 1 to 8, random lines around them, every order and mode. For cubic reflect,
    where scipy's prefilter is off on short axes, the reference is the volume reflected once along each axis
    (its period) read in grid-wrap mode."""
    rng = np.random.default_rng(9)
    for case in range(450):
        shape = tuple(int(s) for s in rng.integers(1, 9, 3))
        volume = rng.random(shape) * 100
        mode, order = MODES[case % 5], (0, 1, 3)[(case // 5) % 3]
        src, dst = rng.uniform(-6, 14, 3), rng.uniform(-6, 14, 3)
        if case % 4 == 0:
            src, dst = np.round(src), np.round(dst)
        got = vs.profile_line(volume, src, dst, order=order, mode=mode, cval=2.5)
        reference, scipy_mode = volume, SCIPY_MODES.get(mode, mode)
        if mode == "reflect" and order == 3:
            for axis in range(3):
                reference = np.concatenate([reference, np.flip(reference, axis)], axis=axis)
            scipy_mode = "grid-wrap"
        want = map_coordinates(reference, samples(src, dst), order=order, mode=scipy_mode, cval=2.5)
        assert np.abs(got - want).max() <= 1e-12 * 100, (shape, src, dst, order, mode)


@pytest.mark.parametrize("order", [0, 1, 3])
def test_cross_section_taps_are_the_documented_points(volume, order):
    cases = [
        (LINES[0], 3, None),
        (LINES[3], 4, None),
        (LINES[2], 2, None),
        (((1, 2, 3), (12, 3, 4)), 5, (2.5, 0.5, 1.0)),
        (LINES[6], 3, None),
    ]
    for (src, dst), width, spacing in cases:
        taps = vs.profile_line(volume, src, dst, width, order, "mirror", reduce_func=None, spacing=spacing)
        points = taps_at(src, dst, width, spacing or (1.0, 1.0, 1.0))
        want = map_coordinates(volume, points.reshape(3, -1), order=order, mode="mirror").reshape(points.shape[1:])
        assert taps.shape == want.shape
        assert np.abs(taps - want).max() <= 1e-12 * volume.max(), (src, dst, width, spacing)
        mean = vs.profile_line(volume, src, dst, width, order, "mirror", spacing=spacing)
        # The library's mean is numpy's pairwise mean of the row of taps, to the bit.
        assert np.array_equal(mean, np.mean(taps.reshape(len(taps), -1), axis=1))


def test_width_on_a_linear_field_gives_the_centre_line():
    z, y, x = np.mgrid[0:20, 0:21, 0:22].astype(float)
    field = 3.0 * z - 2.0 * y + 0.75 * x + 100.0
    rng = np.random.default_rng(5)
    for _ in range(20):
        src, dst = rng.uniform(4, 16, 3), rng.uniform(4, 16, 3)
        width = int(rng.integers(2, 6))
        spacing = tuple(rng.uniform(0.5, 2.0, 3)) if rng.random() < 0.5 else None
        centre = vs.profile_line(field, src, dst, spacing=spacing)
        wide = vs.profile_line(field, src, dst, linewidth=width, spacing=spacing)
        assert np.abs(wide - centre).max() <= 1e-12 * field.max(), (src, dst, width, spacing)


def test_spacing_counts_its_ratios_in_the_smallest_side():
    v = np.zeros((5, 5, 5))
    assert len(vs.profile_line(v, (0, 0, 0), (4, 0, 0), spacing=(3, 1.5, 1.5))) == 9  # 4 planes of 2 sides
    assert len(vs.profile_line(v, (0, 0, 0), (0, 3, 4))) == 6
    rng = np.random.default_rng(8)
    w = rng.random((9, 10, 11))
    isotropic = vs.profile_line(w, (1, 2, 3), (7, 8.5, 9), linewidth=3, spacing=(0.2, 0.2, 0.2))
    assert np.array_equal(isotropic, vs.profile_line(w, (1, 2, 3), (7, 8.5, 9), linewidth=3))


@pytest.mark.parametrize("dtype", [bool, np.uint8, np.uint16, np.int16, np.float32, np.float64])
def test_dtypes_and_shapes_follow_the_image_rules(dtype):
    rng = np.random.default_rng(3)
    volume = (rng.random((6, 7, 8)) * 200).astype(dtype)
    page = volume[2]
    order = 0 if dtype is bool else 1
    for reduce_func in [np.mean, np.median, np.max, np.sum, None, lambda a, axis: a.std(axis=axis)]:
        flat = vs.profile_line(page, (1, 1), (5, 6), linewidth=3, order=order, reduce_func=reduce_func)
        got = vs.profile_line(volume, (2, 1, 1), (2, 5, 6), linewidth=3, order=order, reduce_func=reduce_func)
        assert got.dtype == flat.dtype, (dtype, reduce_func)
        assert got.shape == (len(flat), 3, 3) if reduce_func is None else (len(flat),)
    # Taps are stored as scipy stores them in the volume's dtype.
    src, dst = (0.3, 1.7, 2.2), (5.1, 4.4, 6.9)
    taps = vs.profile_line(volume, src, dst, order=0 if dtype is bool else 3, mode="nearest", reduce_func=None)
    want = map_coordinates(volume, samples(src, dst), order=0 if dtype is bool else 3, mode="nearest")
    assert taps.dtype == want.dtype
    if want.dtype.kind in "biu":
        assert np.array_equal(taps[:, 0, 0], want)
    else:
        tolerance = np.finfo(want.dtype).eps * 200 if want.dtype == np.float32 else 1e-12 * 200
        assert np.abs(taps[:, 0, 0] - want).max() <= tolerance
    exact = vs.profile_line(volume, src, dst, order=order, exact=True)
    assert exact.dtype == np.float64


def test_views_read_as_their_copies():
    """Reversed, stepped, transposed and big-endian arrays are read in place or copied, never misread."""
    base = np.random.default_rng(4).random((9, 10, 11)) * 50
    views = [base[::-1], base[:, ::2, ::-3], base.transpose(2, 0, 1), base.astype(">f8"), base[:1]]
    for view in views:
        for order in (0, 1, 3):
            got = vs.profile_line(view, (-1, 0.5, 2), (6, 3.5, 4.25), linewidth=2, order=order, mode="mirror")
            want = vs.profile_line(np.ascontiguousarray(view, dtype=np.float64), (-1, 0.5, 2), (6, 3.5, 4.25),
                                   linewidth=2, order=order, mode="mirror")
            assert np.array_equal(got, want), (view.strides, order)


def test_end_points_decide_between_a_volume_and_an_rgb_image():
    rgb = np.random.default_rng(1).random((10, 12, 3))
    as_image = vs.profile_line(rgb, (1, 1), (8, 9))
    assert as_image.shape[1:] == (3,)
    as_volume = vs.profile_line(rgb, (1, 1, 0), (8, 9, 2))
    assert as_volume.ndim == 1
    assert np.abs(as_volume - map_coordinates(rgb, samples((1, 1, 0), (8, 9, 2)), order=1, mode="reflect")).max() < 1e-12


@pytest.mark.parametrize(
    "image, src, dst, kwargs, match",
    [
        ("volume", (1, 2), (3, 4, 5), {}, "got 2 and 3"),
        ("volume", (1, 2, 3, 4), (3, 4, 5, 6), {}, "got 4 and 4"),
        ("image", (1, 2, 3), (3, 4, 5), {}, "need a volume"),
        ("image", (1, 2), (3, 4), {"spacing": (1, 1)}, "spacing is for volumes"),
        ("volume", (1, 2, 3), (3, 4, 5), {"spacing": (1, 0, 1)}, "spacing must be"),
        ("volume", (1, 2, 3), (3, 4, 5), {"spacing": (1, 1)}, "spacing must be"),
        ("volume", (1, 2, 3), (3, math.inf, 5), {}, "must be finite"),
        ("volume", (0, 0, 0), (0, 0, 5000), {"linewidth": 60}, "more than"),
    ],
)
def test_bad_end_points_and_options_are_refused_in_one_line(image, src, dst, kwargs, match):
    array = np.zeros((4, 5, 6)) if image == "volume" else np.zeros((5, 6))
    with pytest.raises(ValueError, match=match) as caught:
        vs.profile_line(array, src, dst, **kwargs)
    assert "\n" not in str(caught.value)
