"""vyrsampler.straighten: the band along a curve laid out as an image."""

import numpy as np

from ._vyrsampler import Path, _imagej_straighten


def straighten(image, points, width, *, spline=True, order=1, mode="constant", cval=0.0, compat=None):
    """The band of `width` along the curve through `points`, laid out straight.

    Parameters
    ----------
    image : Image or numpy.ndarray
        The image, as `Path` takes it.
    points : iterable of (float, float) or numpy.ndarray
        Two or more vertices (x, y), as `Path` takes them.
    width : int
        The rows: parallel paths one pixel apart across the curve.
    spline : bool, keyword only
        The smooth curve through the points (default); False for the
        polyline, its band bending through each vertex (``join='round'``).
    order, mode, cval : keyword only
        How the image is read, as `Sampled.extract` reads it.
    compat : None or 'imagej', keyword only
        'imagej': ImageJ's Straighten of the segmented line through `points`
        with `width` — its spline, its spacing of round(length) + 1 columns,
        its normals and its linear reading (the border pixels repeated out to
        one pixel beyond the image, 0 further out). It is always a spline
        and reads linearly, so `spline=False` and another `order`, `mode` or
        `cval` raise ValueError.

    Returns
    -------
    numpy.ndarray
        Shape (width, samples) or (width, samples, channels): column i is
        sample i of the path (one pixel of its length apart), row r the
        parallel path at offset (width - 1) / 2 - r along the normal, so that
        a curve drawn left to right keeps its rows as they lie. float64, the
        exact values of ``Path(...).extract(width=width, reduce='none')``;
        float32 with ``compat='imagej'``, as ImageJ gives it.

    Raises
    ------
    TypeError, ValueError
        For points `Path` refuses, a width below 1, an unknown `compat`, or
        options that contradict `compat`.

    Examples
    --------
    >>> import numpy as np
    >>> import vyrsampler
    >>> ramp = np.add.outer(np.arange(6.0) * 10, np.arange(8.0))   # 10 y + x
    >>> vyrsampler.straighten(ramp, [(1, 2), (6, 2)], 3, spline=False).tolist()
    [[11.0, 12.0, 13.0, 14.0, 15.0, 16.0], [21.0, 22.0, 23.0, 24.0, 25.0, 26.0], [31.0, 32.0, 33.0, 34.0, 35.0, 36.0]]
    """
    if isinstance(width, bool) or not isinstance(width, (int, np.integer)):
        raise TypeError(f"width must be an integer, got {type(width).__name__}")
    if width < 1:
        raise ValueError(f"width must be 1 or more, got {width}")
    if compat is not None:
        if compat != "imagej":
            raise ValueError(f"compat must be None or 'imagej', got {compat!r}")
        if not spline or order != 1 or mode != "constant" or cval != 0.0:
            raise ValueError("compat='imagej' reads ImageJ's spline linearly: spline, order, mode and cval do not apply")
        return _imagej_straighten(image, points, int(width))
    path = Path(image, points, spline=True) if spline else Path(image, points, join="round", join_width=int(width))
    values = path.extract(width=int(width), reduce="none", order=order, mode=mode, cval=cval, dtype=np.float64)
    # (samples, width[, channels]) with offsets from -(width - 1) / 2 up: the
    # rows reversed, so that the normal's side comes first.
    return np.ascontiguousarray(np.swapaxes(values, 0, 1)[::-1])
