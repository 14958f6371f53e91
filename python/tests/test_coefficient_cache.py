"""An Image keeps its cubic coefficients across profiles, and drops them when its pixels change."""
import copy

import numpy as np
import pytest

import vyrsampler as vs

SRC, DST = (3.25, 2.5), (30.75, 41.0)


@pytest.fixture
def limit():
    previous = vs.get_coefficient_cache_limit()
    yield
    vs.set_coefficient_cache_limit(previous)


@pytest.fixture
def pixels(rng):
    return (rng.random((36, 48)) * 255).astype(np.uint8)


def fresh(array, **keywords):
    """The profile of a new Image of a copy: coefficients made for these pixels."""
    return vs.profile_line(vs.Image(array.copy()), SRC, DST, order=3, **keywords)


def test_repeated_cubic_profiles_keep_one_set_and_scan_without_dropping_it(pixels):
    image = vs.Image(pixels)
    assert image.coefficient_bytes == 0
    first = vs.profile_line(image, SRC, DST, order=3, linewidth=3)
    held = image.coefficient_bytes
    assert held == 36 * 48 * 8
    for _ in range(3):
        assert np.array_equal(vs.profile_line(image, SRC, DST, order=3, linewidth=3), first)
    # Regions bound to the image share its coefficients.
    vs.Path(image, [(2.5, 3.25), (41.0, 30.75)]).extract(order=3, mode="reflect")
    assert image.coefficient_bytes == held and image._coefficient_drops == 0
    # Linear and nearest profiles neither scan nor drop them.
    vs.profile_line(image, SRC, DST, order=1)
    assert image.coefficient_bytes == held and image._coefficient_drops == 0


@pytest.mark.parametrize(
    "change",
    [
        # Off the line: the spline carries it a few pixels.
        lambda pixels, image: pixels.__setitem__((20, 20), pixels[20, 20] ^ 1),
        lambda pixels, image: pixels.__setitem__((slice(None), slice(None)), 255 - pixels),
        # The last byte of the last row (the digest's tail).
        lambda pixels, image: pixels.__setitem__((35, 47), pixels[35, 47] ^ 0x80),
        # Through the image: its stamp drops them without a scan.
        lambda pixels, image: vs.Line(image, (0, 0), (47, 35)).inject(7),
    ],
    ids=["one pixel off the line", "every pixel", "last byte", "injection"],
)
def test_changed_pixels_give_fresh_exact_profiles(pixels, change):
    image = vs.Image(pixels)
    before = vs.profile_line(image, SRC, DST, order=3, exact=True)
    change(pixels, image)
    after = vs.profile_line(image, SRC, DST, order=3, exact=True)
    assert not np.array_equal(after, before)
    assert np.array_equal(after, fresh(pixels, exact=True))
    # Kept again, for the pixels as they are now.
    assert np.array_equal(vs.profile_line(image, SRC, DST, order=3, exact=True), after)


def test_a_view_sees_writes_through_the_array_it_is_cut_from(rng):
    base = rng.random((40, 60))
    image = vs.Image(base[2:38, 5:53])
    vs.profile_line(image, SRC, DST, order=3, mode="mirror")
    base[20, 30] += 1.0
    base[0, 0] += 1.0  # outside the view: no change of the view's pixels
    got = vs.profile_line(image, SRC, DST, order=3, mode="mirror")
    assert np.array_equal(got, fresh(base[2:38, 5:53], mode="mirror"))
    assert image._coefficient_drops == 1


def test_an_image_of_a_copy_keeps_its_coefficients_whatever_the_array_does(pixels):
    image = vs.Image(pixels, copy=True)
    assert image.copied and image.array is pixels
    want = fresh(pixels)
    assert np.array_equal(vs.profile_line(image, SRC, DST, order=3), want)
    pixels[:] = 0  # not the copy the image reads
    assert np.array_equal(vs.profile_line(image, SRC, DST, order=3), want)
    assert image._coefficient_drops == 0
    with pytest.raises(ValueError, match="copy=True"):
        vs.Line(image, (0, 0), (4, 4)).inject(1)
    # A shallow copy reads a copy too, taken now.
    again = copy.copy(image)
    assert again.copied and again.array is pixels
    pixels[0, 0] = 9
    assert np.array_equal(vs.profile_line(again, SRC, DST, order=3), fresh(np.zeros_like(pixels)))


def test_the_cache_limit_bounds_the_sets_every_image_keeps(pixels, limit):
    def size(mode):
        image = vs.Image(pixels)
        vs.profile_line(image, SRC, DST, order=3, mode=mode)
        return image.coefficient_bytes

    modes = ("reflect", "mirror", "nearest")
    sizes = {mode: size(mode) for mode in modes + ("wrap",)}
    assert vs.get_coefficient_cache_limit() == 0
    image = vs.Image(pixels)
    for mode in modes:
        vs.profile_line(image, SRC, DST, order=3, mode=mode)
    assert image.coefficient_bytes == sizes["nearest"]  # the set used last alone
    # Room for two sets, not three: the one used least recently goes. Images
    # made before and after follow the one setting.
    vs.set_coefficient_cache_limit(sum(sizes[mode] for mode in modes) - 1)
    other = vs.Image(pixels)
    for target in (image, other):
        for mode in modes:
            vs.profile_line(target, SRC, DST, order=3, mode=mode)
        assert target.coefficient_bytes == sizes["mirror"] + sizes["nearest"]
    vs.set_coefficient_cache_limit(0)
    vs.profile_line(image, SRC, DST, order=3, mode="wrap")
    assert image.coefficient_bytes == sizes["wrap"]
