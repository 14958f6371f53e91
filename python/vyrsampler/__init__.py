# The package vyrsampler: the extension module _vyrsampler and the pure-Python
# modules beside it. The classes are defined in the extension and re-exported
# here (they name this package as their module); profile_line is defined here,
# on the extension's private core.
import operator as _operator

import numpy as _np

from . import _vyrsampler as _ext
from ._vyrsampler import __doc__, __version__, earlier_edition
from ._vyrsampler import Arc, Circle, Image, InclusiveLine, Line, Path, Region, RoiCoords
from ._vyrsampler import Calibration, read_calibration

__all__ = [
    "Arc",
    "Calibration",
    "Circle",
    "Image",
    "InclusiveLine",
    "Line",
    "Path",
    "Region",
    "RoiCoords",
    "earlier_edition",
    "profile_line",
    "read_calibration",
]

# --- Line(..., spacing="inclusive") -------------------------------------------

_MISSING = object()
_region_new = Line.__new__


def _inclusive_line(image, start=_MISSING, end=_MISSING, *, points=_MISSING):
    if points is _MISSING and end is _MISSING and start is not _MISSING:
        points = start  # Line(image, points, spacing="inclusive")
    if points is not _MISSING:
        points = list(points.points if isinstance(points, RoiCoords) else points)
        if len(points) != 2:
            raise ValueError(f"an inclusive Line needs two end points, got {len(points)}")
        start, end = points
    if start is _MISSING or end is _MISSING:
        raise TypeError("an inclusive Line takes (image, start, end) or (image, points)")
    return InclusiveLine(image, start, end)


def _line_new(cls, *args, spacing="region", **kwargs):
    # spacing="inclusive" makes another class, with float end points: its
    # __init__ is not Line's, so Python does not call Line.__init__ on it.
    if cls is Line and isinstance(spacing, str) and spacing == "inclusive":
        return _inclusive_line(*args, **kwargs)
    return _region_new(cls)


Line.__new__ = staticmethod(_line_new)

# --- profile_line -------------------------------------------------------------

# scikit-image's names of the modes (after its _fix_ndimage_mode) as the
# profile layer's border modes.
_GRID_MODES = {"constant": "grid-constant", "wrap": "grid-wrap"}
_MODES = {"grid-constant": 0, "nearest": 1, "reflect": 2, "grid-mirror": 2, "mirror": 3, "grid-wrap": 4}

# The reductions the profile layer runs itself (EVyrReduce), known by
# identity: anything else is called as scikit-image calls it.
_REDUCE_NONE = 5
_REDUCTIONS = (
    (_np.mean, 0),
    (_np.median, 1),
    (_np.amin, 2),
    (_np.min, 2),
    (_np.amax, 3),
    (_np.max, 3),
    (_np.sum, 4),
    (_np.ndarray.mean, 0),
    (_np.ndarray.min, 2),
    (_np.ndarray.max, 3),
    (_np.ndarray.sum, 4),
)

# The dtypes read natively, as the tap type (EVyrPixelType) the taps are
# stored as, as scipy.ndimage.map_coordinates stores them in an array of
# the image's dtype.
_TAP_TYPES = {_np.dtype(_np.uint8): 1, _np.dtype(_np.uint16): 2, _np.dtype(_np.float32): 3, _np.dtype(_np.float64): 4}
_F64 = 4
_MAX_CHANNELS = 4
# The profile layer's limit of samples a path and of points a profile.
_MAX_POINTS = 1 << 24

_reduced_dtypes = {}


def _reduced_dtype(reduce_func, dtype):
    """The dtype numpy's reduce_func gives for taps of `dtype`: asked once of numpy itself."""
    key = (reduce_func, dtype)
    found = _reduced_dtypes.get(key)
    if found is None:
        found = _reduced_dtypes[key] = reduce_func(_np.zeros((1, 2), dtype), axis=1).dtype
    return found


def _validate_order(dtype, order):
    # scikit-image's _validate_interpolation_order, with its messages.
    if order is None:
        return 0 if dtype == bool else 1
    if order < 0 or order > 5:
        raise ValueError("Spline interpolation order has to be in the range 0-5.")
    if dtype == bool and order != 0:
        raise ValueError(
            "Input image dtype is bool. Interpolation is not defined "
            "with bool data type. Please set order to 0 or explicitely "
            "cast input image to another data type."
        )
    return order


def _supported_order(order):
    try:
        value = _operator.index(order)
    except TypeError:
        # What scipy does with a fractional order that scikit-image lets
        # through: its prefilter refuses 1 < order < 2, its C core the others.
        if 1 < order < 2:
            raise RuntimeError("spline order not supported") from None
        raise TypeError(f"'{type(order).__name__}' object cannot be interpreted as an integer") from None
    if value not in (0, 1, 3):
        raise ValueError(
            f"order {value} is not supported: vyrsampler.profile_line reads with orders 0 (nearest), "
            "1 (linear) and 3 (cubic); use skimage.measure.profile_line for the others"
        )
    return value


def _real(value):
    # As scipy takes cval (PyFloat_AsDouble): numbers and anything with
    # __float__ or __index__, no strings.
    kind = type(value)
    if isinstance(value, (str, bytes, bytearray)) or not (hasattr(kind, "__float__") or hasattr(kind, "__index__")):
        raise TypeError(f"must be real number, not {kind.__name__}")
    return float(value)


def _bool_cval(cval):
    """cval as scipy stores it in a bool array, 0 or 1: a C cast to npy_bool,
    which on x86-64 keeps the low byte of a 32-bit truncation (0 where that
    overflows, NaN and infinities included)."""
    if not -(2.0**31) - 1.0 < cval < 2.0**31:
        return 0.0
    return 1.0 if int(cval) & 0xFF else 0.0


def _cast_like_scipy(taps, dtype):
    """Double taps as scipy.ndimage stores interpolated values in an integer
    array: rounded half away from zero (negatives to 0 for unsigned types),
    saturated, truncated; NaN as 0 (unsigned) or the type's minimum (signed,
    what x86-64 makes of scipy's cast)."""
    info = _np.iinfo(dtype)
    if dtype.kind == "u":
        t = _np.where(taps > 0, taps + 0.5, 0.0)
    else:
        t = _np.where(taps > 0, taps + 0.5, taps - 0.5)
    # The limits as doubles: 2**63 and 2**64 for the 64-bit types, which
    # the cast itself cannot take.
    high = t >= float(info.max)
    low = t <= float(info.min)
    nan = _np.isnan(t)
    out = _np.where(high | low | nan, 0.0, t).astype(dtype)
    out[high] = info.max
    out[low] = info.min
    out[nan] = 0 if dtype.kind == "u" else info.min
    return out


def _band_coordinates(src, dst, linewidth):
    """scikit-image's _line_profile_coordinates as it computes them: (rows, cols), each (N, linewidth)."""
    src_row, src_col = src
    dst_row, dst_col = dst
    d_row, d_col = dst - src
    theta = _np.arctan2(d_row, d_col)
    length = int(_np.ceil(_np.hypot(d_row, d_col) + 1))
    line_col = _np.linspace(src_col, dst_col, length)
    line_row = _np.linspace(src_row, dst_row, length)
    col_width = (linewidth - 1) * _np.sin(-theta) / 2
    row_width = (linewidth - 1) * _np.cos(theta) / 2
    rows = _np.stack([_np.linspace(r - row_width, r + row_width, linewidth) for r in line_row])
    cols = _np.stack([_np.linspace(c - col_width, c + col_width, linewidth) for c in line_col])
    return rows, cols


def _taps_at_skimage_points(target, src, dst, linewidth, order, mode, cval, channel_axis):
    """The taps as doubles at scikit-image's own points, in its layout before the flip."""
    rows, cols = _band_coordinates(src, dst, linewidth)
    points = _np.stack([cols.ravel(), rows.ravel()], axis=1)
    values = _ext._read_points(target, points, order, mode, cval)
    if channel_axis:
        return _np.ascontiguousarray(values.reshape(rows.shape + values.shape[1:]).transpose(2, 0, 1))
    return values.reshape(rows.shape)


def _store_taps(taps, dtype):
    """Double taps as map_coordinates stores them in an array of `dtype`."""
    if dtype.kind in "iu":
        return _cast_like_scipy(taps, dtype)
    return taps.astype(dtype)


def profile_line(
    image, src, dst, linewidth=1, order=None, mode="reflect", cval=0.0, *, reduce_func=_np.mean, exact=False
):
    """Return the intensity profile of an image measured along a scan line.

    A drop-in for ``skimage.measure.profile_line``: the same signature,
    defaults, coordinates, samples, dtypes and shapes, and values equal to
    its within rounding; the reading and the common reductions run in the
    library, many times faster.

    Parameters
    ----------
    image : ndarray, shape (M, N[, C]), or Image
        The image, grayscale (2-D) or with channels last (3-D).
    src, dst : array_like, shape (2,)
        The start and end points of the scan line as (row, col), that is
        (y, x); floats welcome. The end point is included in the profile.
    linewidth : int, optional
        Width of the scan, perpendicular to the line.
    order : {0, 1, 3}, optional
        Spline interpolation order: 0 for a bool image and 1 otherwise by
        default.
    mode : {'constant', 'nearest', 'reflect', 'mirror', 'wrap'}, optional
        How values beyond the image are computed (scipy.ndimage's modes,
        'constant' and 'wrap' in their grid variants, as scikit-image does).
    cval : float, optional
        The value beyond the image in the 'constant' mode.
    reduce_func : callable or None, optional
        Reduces the `linewidth` values across the line at each sample:
        called as ``reduce_func(pixels, axis=1)``, or through
        ``numpy.apply_along_axis`` when it takes no `axis` (it raises
        TypeError). None returns them unreduced. numpy's mean, median, min
        (amin), max (amax) and sum, and the ndarray methods mean, min, max
        and sum, run in the library without calling back into Python.
    exact : bool, optional
        Our extra keyword. True returns float64: the exact interpolated
        values (not stored in the image's dtype first), reduced in double
        precision.

    Returns
    -------
    ndarray
        (N,) or (N, C), with reduce_func None (N, linewidth) or
        (N, linewidth, C); N = ceil(hypot(d_row, d_col) + 1). Of the dtype
        scikit-image gives: the taps are stored in the image's dtype
        (integers rounded half up and saturated, as scipy stores them), so
        None, min and max give that dtype, mean and median float64 for
        integer and bool images and the float dtype for floats, sum numpy's
        sum of that dtype.

    Raises
    ------
    ValueError
        For orders 2, 4 and 5 (read with 0, 1 or 3), for an image that is
        not 2-D or 3-D, and for a line of more than 2**24 samples (or a band
        of more than 2**24 points); otherwise as scikit-image raises for bad
        orders, modes, end points and line widths.
    TypeError
        For dtypes other than bool, integers, float32 and float64 (float16,
        complex, ...), and for an image that is not an array.

    Notes
    -----
    Dtypes: bool, uint8, uint16, float32 and float64 are read as they are;
    the other integer types (int8 to int64, uint32, uint64) are read as a
    float64 copy, and their taps stored as scipy stores them (rounded half
    away from zero, saturated), exactly for values below 2**53. Arrays
    are taken without a copy where `Image` takes them so; big-endian ones
    are copied. More than four channels are read four at a time. As scipy
    does, cubic reading in the 'constant' mode pads an integer or float32
    image with cval stored in the image's dtype.

    Where it departs from scikit-image 0.19 with scipy 1.10: cubic reading in
    the 'reflect' mode prefilters exactly where scipy is slightly off on axes
    shorter than about 14 pixels (4e-8 of the pixel values at 6 pixels);
    the band's points across the line are placed from the line's direction
    by division, scikit-image's by arctan2, sin and cos (a few units in the
    last place, which a nearest-pixel read at an exact half could see);
    beyond the range of an int64 or uint64 image, where scipy's C casts are
    undefined, taps saturate; cval of a bool image reads as True or False;
    complex images are refused.

    Examples
    --------
    >>> import numpy as np
    >>> import vyrsampler
    >>> x = np.array([[1, 1, 1, 2, 2, 2]])
    >>> img = np.vstack([np.zeros_like(x), x, x, x, np.zeros_like(x)])
    >>> vyrsampler.profile_line(img, (2, 1), (2, 4))
    array([1., 1., 2., 2.])
    >>> vyrsampler.profile_line(img, (1, 0), (1, 6), cval=4)
    array([1., 1., 1., 2., 2., 2., 2.])
    >>> vyrsampler.profile_line(img, (1, 0), (1, 3), linewidth=3, reduce_func=np.max)
    array([1, 1, 1, 2])
    >>> vyrsampler.profile_line(img.astype(np.uint8), (1, 2), (4, 2), linewidth=3, order=0, reduce_func=None)
    array([[1, 1, 2],
           [1, 1, 2],
           [1, 1, 2],
           [0, 0, 0]], dtype=uint8)
    >>> vyrsampler.profile_line(img.astype(np.uint8), (1, 0.5), (1, 2.5), exact=True)
    array([1. , 1. , 1.5])
    """
    array = image.array if isinstance(image, Image) else image
    if not isinstance(array, _np.ndarray):
        raise TypeError(
            f"image must be a numpy array or a vyrsampler.Image, got {type(image).__name__}; "
            "convert it with numpy.asarray"
        )
    dtype = array.dtype
    order = _validate_order(dtype, order)
    mode = _GRID_MODES.get(mode, mode)
    # The scan line, checked and measured as scikit-image does.
    src_row, src_col = src = _np.asarray(src, dtype=float)
    dst_row, dst_col = dst = _np.asarray(dst, dtype=float)
    d_row, d_col = dst - src
    length = int(_np.ceil(_np.hypot(d_row, d_col) + 1))
    linewidth = _operator.index(linewidth)
    if linewidth < 0:
        raise ValueError(f"Number of samples, {linewidth}, must be non-negative.")
    if length > _MAX_POINTS or length * linewidth > _MAX_POINTS:
        raise ValueError(
            f"cannot profile this line: {length} samples across a width of {linewidth} are more than "
            f"{_MAX_POINTS} points"
        )
    mode_code = _MODES.get(mode) if isinstance(mode, str) else None
    if mode_code is None:
        raise RuntimeError("boundary mode not supported")
    order = _supported_order(order)
    cval = _real(cval)
    if array.ndim not in (2, 3):
        raise ValueError(f"image must be 2-D (M, N) or 3-D (M, N, C), got {array.ndim}-D")

    # What is read (`work`), how its taps are stored (`tap`), and the dtype
    # scipy would store them in (`taps_dtype`).
    taps_dtype = dtype.newbyteorder("=")
    store = None  # the dtype the double taps are cast to here, not in the library
    if dtype.kind == "b":
        work, tap = array.view(_np.uint8), 1
        if not exact:
            cval = _bool_cval(cval)
    elif taps_dtype in _TAP_TYPES:
        work = array if dtype.isnative else array.astype(taps_dtype)
        tap = _TAP_TYPES[taps_dtype]
    elif dtype.kind in "iu":
        work, tap, store = array.astype(_np.float64), _F64, taps_dtype
    else:
        raise TypeError(
            f"profile_line reads bool, integer, float32 and float64 images, not {dtype}: "
            "convert the image with astype"
        )
    if order > 1 and mode_code == 0 and taps_dtype != _np.float64:
        # scipy pads the image with cval (in the image's dtype) before its
        # prefilter, and reads that padding beyond the image.
        with _np.errstate(invalid="ignore", over="ignore"):
            cval = float(_np.array(cval).astype(taps_dtype))
    if exact:
        tap, store, taps_dtype = _F64, None, _np.dtype(_np.float64)
    # An Image is read as it is; arrays of more channels than an Image holds
    # are read a few channels at a time.
    if isinstance(image, Image) and work is array:
        targets = [image]
    elif array.ndim == 3 and array.shape[2] > _MAX_CHANNELS:
        targets = [work[..., c : c + _MAX_CHANNELS] for c in range(0, array.shape[2], _MAX_CHANNELS)]
    else:
        targets = [work]
    channel_axis = array.ndim == 3

    def core(reduce_code, out_dtype):
        pieces = [
            _ext._profile_line(t, src_col, src_row, dst_col, dst_row, length, linewidth, reduce_code, order,
                               mode_code, cval, tap, out_dtype)
            for t in targets
        ]
        if any(p is None for p in pieces):
            return None
        if len(pieces) == 1:
            return pieces[0]
        return _np.concatenate(pieces, axis=0 if reduce_code == _REDUCE_NONE else 1)

    reduce_code = None
    if reduce_func is not None:
        reduce_code = next((code for func, code in _REDUCTIONS if reduce_func is func), None)
    if reduce_code is not None and store is None and linewidth > 0:
        out_dtype = _np.dtype(_np.float64) if exact else _reduced_dtype(reduce_func, taps_dtype)
        reduced = core(reduce_code, out_dtype)
        if reduced is not None:
            return reduced

    # The taps in scikit-image's layout before its flip: (N, linewidth), or
    # (C, N, linewidth) as it stacks the channels.
    if linewidth == 0:
        shape = (array.shape[2], length, 0) if channel_axis else (length, 0)
        base = _np.empty(shape, taps_dtype)
    else:
        base = core(_REDUCE_NONE, _np.dtype(_np.float64) if store is not None else taps_dtype)
        if base is None:
            # Read at scikit-image's own points: a line whose length lies
            # within a rounding of an integer, where the library's square
            # root and numpy's hypot may count one sample apart.
            base = _np.concatenate(
                [_taps_at_skimage_points(t, src, dst, linewidth, order, mode_code, cval, channel_axis) for t in targets]
            )
            store = store if store is not None else (None if taps_dtype == _np.float64 else taps_dtype)
        if store is not None:
            base = _store_taps(base, store)
    pixels = _np.transpose(base, (1, 2, 0)) if channel_axis else base
    pixels = _np.flip(pixels, axis=1)
    if reduce_func is None:
        return pixels
    try:
        return reduce_func(pixels, axis=1)
    except TypeError:  # a function without an axis keyword
        return _np.apply_along_axis(reduce_func, arr=pixels, axis=1)

# --- distances ----------------------------------------------------------------


def _pixel_size(calibration, pixel_size):
    """(w, h) of a calibration or pixel_size=, or None for pixels."""
    if calibration is not None and pixel_size is not None:
        raise TypeError("distances takes calibration= or pixel_size=, not both")
    if calibration is not None:
        if not isinstance(calibration, Calibration):
            raise TypeError(f"calibration must be a Calibration (read_calibration), not {type(calibration).__name__}")
        # As vyrsample measures: x and y in one length unit, else pixels.
        if calibration.pixel_width is None or calibration.unit is None or calibration.y_unit is not None:
            return None
        return calibration.pixel_width, calibration.pixel_height
    if pixel_size is None:
        return None
    size = (pixel_size, pixel_size) if _np.ndim(pixel_size) == 0 else tuple(pixel_size)
    if len(size) != 2 or not all(isinstance(s, (int, float, _np.number)) and _np.isfinite(s) and s > 0 for s in size):
        raise ValueError(f"pixel_size must be a positive number or a pair (w, h) of them, not {pixel_size!r}")
    return float(size[0]), float(size[1])


def _distances(self, calibration=None, *, pixel_size=None):
    """The distance along the samples: 0 at the first, then the running sum of
    the straight steps between consecutive samples, as a float64 array.

    In pixels by default; in the unit of `calibration` (a Calibration from
    read_calibration, whose pixels measure x and y in one length unit; any
    other is pixels) or of `pixel_size` (w, or (w, h)). Each step is
    sqrt((dx w)^2 + (dy h)^2); for square pixels the distances are exactly
    the pixel distances times the size. The same numbers as the `distance`
    column of `vyrsample` for the same samples and calibration.

    >>> import numpy as np
    >>> path = Path(Image(np.zeros((8, 8))), [(0, 0), (3, 4)])
    >>> path.distances().tolist()
    [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]
    >>> round(float(path.distances(pixel_size=(1, 2))[-1]), 9)  # sqrt(3^2 + 8^2)
    8.544003745
    """
    size = _pixel_size(calibration, pixel_size)
    samples = _np.asarray(self.samples(), dtype=_np.float64).reshape(-1, 2)
    steps = _np.diff(samples, axis=0)
    if size is None or size[0] == size[1]:
        along = _np.concatenate([[0.0], _np.cumsum(_np.hypot(steps[:, 0], steps[:, 1]))])
        return along if size is None else along * size[0]
    dx = steps[:, 0] * size[0]
    dy = steps[:, 1] * size[1]
    return _np.concatenate([[0.0], _np.cumsum(_np.sqrt(dx * dx + dy * dy))])


Region.distances = _distances
Path.distances = _distances
