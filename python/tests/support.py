"""Helpers shared by the tests of the vyrsampler module."""
import numpy as np
from scipy.ndimage import map_coordinates

import vyrsampler as vs


def coordinate_image(width, height, dtype=np.uint16):
    """An image whose pixel (x, y) holds 1000 * y + x: a profile shows which pixels it read."""
    y, x = np.mgrid[0:height, 0:width]
    return (1000 * y + x).astype(dtype)


def nearest_pixel(v):
    """The nearest pixel of each coordinate: floor, one more from half a pixel past it.

    Decided from v itself: np.floor(v + 0.5) would put 0.49999999999999994 into pixel 1.
    """
    whole = np.floor(v)
    return np.where(v - whole >= 0.5, whole + 1, whole)


def nearest_inside(xy, shape):
    """True for the samples whose nearest pixel lies inside an image of `shape`."""
    col = nearest_pixel(xy[:, 0])
    row = nearest_pixel(xy[:, 1])
    return (col >= 0) & (col < shape[1]) & (row >= 0) & (row < shape[0])


def scipy_profile(pixels, xy, order):
    """scipy's float64 interpolation at the samples, (N,) or (N, channels).

    map_coordinates takes (row, column), that is (y, x). mode="nearest" extends the
    border, which is what the region's bilinear taps do in the outer half pixel.
    """
    coords = [xy[:, 1], xy[:, 0]]
    planes = pixels[..., np.newaxis] if pixels.ndim == 2 else pixels
    out = np.stack(
        [
            map_coordinates(planes[..., c].astype(np.float64), coords, order=order, mode="nearest")
            for c in range(planes.shape[2])
        ],
        axis=1,
    )
    return out[:, 0] if pixels.ndim == 2 else out


def regions_of(image):
    """Lines, circles and an arc across a 40 x 30 image, one circle partly outside it."""
    return [
        vs.Line(image, (0, 0), (39, 29)),
        vs.Line(image, (3, 25), (36, 2)),
        vs.Line(image, (39, 7), (0, 7)),
        vs.Circle(image, (20, 15), (31, 15)),
        vs.Circle(image, (5, 5), (12, 5)),
        vs.Arc(image, (2, 28), (20, 1), (38, 28)),
    ]


def random_pixels(rng, dtype, shape=(30, 40)):
    """Pixels over the dtype's whole range (integers) or 0..1000 (floats)."""
    if np.issubdtype(dtype, np.integer):
        return rng.integers(0, np.iinfo(dtype).max, shape, endpoint=True).astype(dtype)
    return (rng.random(shape) * 1000).astype(dtype)
