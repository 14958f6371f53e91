"""profile_line: the drop-in for scikit-image's, on the profile layer.

The checks, dtypes and scipy-compatible casts are here; the line, its band
of points across it and the reading and reductions are the extension's
(_vyrsampler._profile_line), given the sample count numpy counts.
"""
import operator as _operator

import numpy as _np

from . import _vyrsampler as _ext
from ._docs import filled
from ._vyrsampler import Image

_Reduce, _Mode, _Tap = _ext._Reduce, _ext._BorderMode, _ext._PixelType

# scikit-image's names of the modes (after its _fix_ndimage_mode) as the
# profile layer's border modes.
_GRID_MODES = {"constant": "grid-constant", "wrap": "grid-wrap"}
_MODES = {
    "grid-constant": _Mode.CONSTANT,
    "nearest": _Mode.NEAREST,
    "reflect": _Mode.REFLECT,
    "grid-mirror": _Mode.REFLECT,
    "mirror": _Mode.MIRROR,
    "grid-wrap": _Mode.WRAP,
}

# The reductions the profile layer runs itself, known by identity: anything
# else is called as scikit-image calls it.
_REDUCTIONS = (
    (_np.mean, _Reduce.MEAN),
    (_np.median, _Reduce.MEDIAN),
    (_np.amin, _Reduce.MIN),
    (_np.min, _Reduce.MIN),
    (_np.amax, _Reduce.MAX),
    (_np.max, _Reduce.MAX),
    (_np.sum, _Reduce.SUM),
    (_np.ndarray.mean, _Reduce.MEAN),
    (_np.ndarray.min, _Reduce.MIN),
    (_np.ndarray.max, _Reduce.MAX),
    (_np.ndarray.sum, _Reduce.SUM),
)

# The dtypes read natively, as the tap type the taps are stored as, as
# scipy.ndimage.map_coordinates stores them in an array of the image's dtype.
_TAP_TYPES = {
    _np.dtype(_np.uint8): _Tap.U8,
    _np.dtype(_np.uint16): _Tap.U16,
    _np.dtype(_np.float32): _Tap.F32,
    _np.dtype(_np.float64): _Tap.F64,
}

_reduced_dtypes = {}


def _reduced_dtype(reduce_func, dtype):
    """The dtype numpy's reduce_func gives for taps of `dtype`: asked once of numpy itself."""
    key = (reduce_func, dtype)
    found = _reduced_dtypes.get(key)
    if found is None:
        found = _reduced_dtypes[key] = reduce_func(_np.zeros((1, 2), dtype), axis=1).dtype
    return found


# The common calls (an Image or a native array read as it is, a known
# reduction) are read by the extension without the checks below, which
# they would pass: the same core call, the same result.
_ext._set_line_reductions(
    [(func, code, tuple(_reduced_dtype(func, _np.dtype(t)) for t in _TAP_TYPES)) for func, code in _REDUCTIONS]
)
_quick = _ext._profile_line_quick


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


def _store_taps(taps, dtype):
    """Double taps as map_coordinates stores them in an array of `dtype`."""
    if dtype.kind in "iu":
        return _cast_like_scipy(taps, dtype)
    return taps.astype(dtype)


def _end_sizes(src, dst):
    """The coordinate counts of two flat end points; None for other shapes,
    which the 2-D checks judge as scikit-image does."""
    try:
        a, b = _np.asarray(src, dtype=float), _np.asarray(dst, dtype=float)
    except (TypeError, ValueError):
        return None
    if a.ndim != 1 or b.ndim != 1:
        return None
    return a.size, b.size


@filled
def profile_line(
    image,
    src,
    dst,
    linewidth=1,
    order=None,
    mode="reflect",
    cval=0.0,
    *,
    reduce_func=_np.mean,
    exact=False,
    spacing=None,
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
    %(line_ends)s
    %(linewidth)s
    %(line_order)s
    %(line_mode)s
    %(line_cval)s
    %(reduce_func)s
    exact : bool, optional
        Our extra keyword. True returns float64: the exact interpolated
        values (not stored in the image's dtype first), reduced in double
        precision.
    spacing : sequence of three floats, optional
        Our extra keyword, for volumes: the voxel's size (dz, dy, dx).
        Only its ratios count: lengths are measured in units of its
        smallest side. None is (1, 1, 1).

    Volumes
    -------
    End points of three coordinates (plane, row, col) profile a volume
    ``image`` of shape (P, M, N); two coordinates keep the 2-D meaning, so
    an (M, N, 3) array with two-coordinate end points stays an RGB image.
    The line has N = ceil(L + 1) samples, L its length in units of the
    smallest spacing, each coordinate placed as numpy.linspace places it,
    both ends included, and read as ``scipy.ndimage.map_coordinates`` reads
    the volume there (the modes as for images, cubic reflect exact on short
    axes as for images). With linewidth w > 1 each
    sample is the reduction of a w x w square of taps perpendicular to the
    line in physical space: d the line's unit direction (along the columns
    for a line of length 0), e the axis d is least aligned with (the
    smallest ``abs(d[k])``, the first of plane, row, col on a tie),
    u = (d x e) / |d x e| and v = d x u; tap (j, k) lies at
    ``p + (a[j] * u + a[k] * v) / s`` with a = linspace(-(w - 1) / 2,
    (w - 1) / 2, w) and s the spacing over its smallest side. reduce_func
    None returns the taps, (N, w, w); another reduce_func is called on
    them as (N, w * w), row j * w + k (numpy.mean's pairwise sum of that
    row is what the library computes itself). Dtypes as for images.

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
        not 2-D or 3-D, for end points of other than two or three
        coordinates (or of different counts), for three-coordinate end
        points on an array that is not 3-D, for spacing with
        two-coordinate end points or that is not three positive numbers, and for a line of more than 2**24 samples (or a band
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
    # The common 2-D calls in one step of the extension; volumes (spacing,
    # three-coordinate end points) and the rest take the path below.
    if spacing is None:
        found = _quick(image, src, dst, linewidth, order, mode, cval, reduce_func, exact)
        if found is not NotImplemented:
            return found
    array = image.array if isinstance(image, Image) else image
    if not isinstance(array, _np.ndarray):
        raise TypeError(
            f"image must be a numpy array or a vyrsampler.Image, got {type(image).__name__}; "
            "convert it with numpy.asarray"
        )
    # Three coordinates an end make a line through a volume; two a line
    # across an image, whatever the array's shape (an (M, N, 3) array with
    # two-coordinate end points is an RGB image).
    ends = _end_sizes(src, dst)
    if ends == (3, 3):
        from ._profile_volume import profile_volume

        return profile_volume(array, _np.asarray(src, dtype=float), _np.asarray(dst, dtype=float), linewidth,
                              order, mode, cval, reduce_func, spacing, exact)
    if ends is not None and (3 in ends or max(ends) > 3 or ends[0] != ends[1]):
        raise ValueError(
            f"src and dst must both have 2 coordinates (row, col) for an image or 3 (plane, row, col) for a "
            f"volume, got {ends[0]} and {ends[1]}"
        )
    if spacing is not None:
        raise ValueError("spacing is for volumes: give src and dst three coordinates (plane, row, col)")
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
    if length > _ext._MAX_POINTS or length * linewidth > _ext._MAX_POINTS:
        raise ValueError(
            f"cannot profile this line: {length} samples across a width of {linewidth} are more than "
            f"{_ext._MAX_POINTS} points"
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
        work, tap = array.view(_np.uint8), _Tap.U8
        if not exact:
            cval = _bool_cval(cval)
    elif taps_dtype in _TAP_TYPES:
        work = array if dtype.isnative else array.astype(taps_dtype)
        tap = _TAP_TYPES[taps_dtype]
    elif dtype.kind in "iu":
        work, tap, store = array.astype(_np.float64), _Tap.F64, taps_dtype
    else:
        raise TypeError(
            f"profile_line reads bool, integer, float32 and float64 images, not {dtype}: "
            "convert the image with astype"
        )
    if order > 1 and mode_code is _Mode.CONSTANT and taps_dtype != _np.float64:
        # scipy pads the image with cval (in the image's dtype) before its
        # prefilter, and reads that padding beyond the image.
        with _np.errstate(invalid="ignore", over="ignore"):
            cval = float(_np.array(cval).astype(taps_dtype))
    if exact:
        tap, store, taps_dtype = _Tap.F64, None, _np.dtype(_np.float64)
    # An Image is read as it is; arrays of more channels than an Image holds
    # are read a few channels at a time.
    if isinstance(image, Image) and work is array:
        targets = [image]
    elif array.ndim == 3 and array.shape[2] > _ext._MAX_CHANNELS:
        step = _ext._MAX_CHANNELS
        targets = [work[..., c : c + step] for c in range(0, array.shape[2], step)]
    else:
        targets = [work]
    channel_axis = array.ndim == 3

    def core(reduce_code, out_dtype):
        # Not recursive: a closure that names itself is a reference cycle,
        # which would hold the image until the garbage collector runs.
        normal = None
        while True:
            pieces = [
                _ext._profile_line(t, src_col, src_row, dst_col, dst_row, length, normal, linewidth, reduce_code,
                                   order, mode_code, cval, tap, out_dtype)
                for t in targets
            ]
            if pieces[0] is not None:
                break
            # A line whose length lies within a rounding of a whole number,
            # where the library's square root and numpy's hypot count one
            # sample apart: numpy's count, and the band laid across the line
            # as scikit-image lays it, by arctan2, sine and cosine.
            theta = _np.arctan2(d_row, d_col)
            normal = (-_np.sin(-theta), -_np.cos(theta))
        if len(pieces) == 1:
            return pieces[0]
        return _np.concatenate(pieces, axis=0 if reduce_code is _Reduce.NONE else 1)

    reduce_code = None
    if reduce_func is not None:
        reduce_code = next((code for func, code in _REDUCTIONS if reduce_func is func), None)
    if reduce_code is not None and store is None and linewidth > 0:
        out_dtype = _np.dtype(_np.float64) if exact else _reduced_dtype(reduce_func, taps_dtype)
        return core(reduce_code, out_dtype)

    # The taps in scikit-image's layout before its flip: (N, linewidth), or
    # (C, N, linewidth) as it stacks the channels.
    if linewidth == 0:
        shape = (array.shape[2], length, 0) if channel_axis else (length, 0)
        base = _np.empty(shape, taps_dtype)
    else:
        base = core(_Reduce.NONE, _np.dtype(_np.float64) if store is not None else taps_dtype)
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
