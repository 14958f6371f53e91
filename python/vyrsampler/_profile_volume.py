"""profile_line through a volume: the branch of vyrsampler.profile_line
taken for end points of three coordinates (plane, row, col).

The checks and dtypes follow the 2-D profile_line; the line, its square
cross-section, the reading and the common reductions are the extension's
(_vyrsampler._profile_volume).
"""
import math as _math
import operator as _operator

import numpy as _np

from . import _profile_line as _pl
from . import _vyrsampler as _ext

_Reduce, _Mode, _Tap = _ext._Reduce, _ext._BorderMode, _ext._PixelType


def _spacing(spacing):
    if spacing is None:
        return (1.0, 1.0, 1.0)
    values = tuple(float(s) for s in _np.asarray(spacing, dtype=float).reshape(-1))
    if len(values) != 3 or not all(_math.isfinite(s) and s > 0 for s in values):
        raise ValueError(f"spacing must be three positive finite numbers (dz, dy, dx), got {spacing!r}")
    return values


def sample_count(src, dst, spacing):
    """ceil(L + 1), L the line's length in units of the smallest spacing:
    computed as the library computes it, operation for operation."""
    least = min(spacing)
    sz, sy, sx = (s / least for s in spacing)
    dz = (dst[0] - src[0]) * sz
    dy = (dst[1] - src[1]) * sy
    dx = (dst[2] - src[2]) * sx
    length = _math.sqrt((dz * dz + dy * dy) + dx * dx)
    if not _math.isfinite(length):
        raise ValueError("cannot profile this line: its end points and length must be finite")
    return _math.ceil(length + 1.0)


def profile_volume(array, src, dst, linewidth, order, mode, cval, reduce_func, spacing, exact):
    """profile_line of a (P, M, N) array from src to dst (plane, row, col)."""
    if array.ndim != 3:
        raise ValueError(
            f"end points of three coordinates (plane, row, col) need a volume (P, M, N), got a {array.ndim}-D image"
        )
    dtype = array.dtype
    order = _pl._validate_order(dtype, order)
    mode = _pl._GRID_MODES.get(mode, mode)
    spacing = _spacing(spacing)
    src = tuple(float(c) for c in src)
    dst = tuple(float(c) for c in dst)
    length = sample_count(src, dst, spacing)
    linewidth = _operator.index(linewidth)
    if linewidth < 0:
        raise ValueError(f"Number of samples, {linewidth}, must be non-negative.")
    if length > _ext._MAX_POINTS or length * linewidth * linewidth > _ext._MAX_POINTS:
        raise ValueError(
            f"cannot profile this line: {length} samples across {linewidth} x {linewidth} taps are more than "
            f"{_ext._MAX_POINTS} points"
        )
    mode_code = _pl._MODES.get(mode) if isinstance(mode, str) else None
    if mode_code is None:
        raise RuntimeError("boundary mode not supported")
    order = _pl._supported_order(order)
    cval = _pl._real(cval)

    # As the 2-D profile_line: what is read, as which tap type, and the
    # dtype scipy would store the taps in.
    taps_dtype = dtype.newbyteorder("=")
    store = None
    if dtype.kind == "b":
        work, tap = array.view(_np.uint8), _Tap.U8
        if not exact:
            cval = _pl._bool_cval(cval)
    elif taps_dtype in _pl._TAP_TYPES:
        work = array if dtype.isnative else array.astype(taps_dtype)
        tap = _pl._TAP_TYPES[taps_dtype]
    elif dtype.kind in "iu":
        work, tap, store = array.astype(_np.float64), _Tap.F64, taps_dtype
    else:
        raise TypeError(
            f"profile_line reads bool, integer, float32 and float64 volumes, not {dtype}: "
            "convert the volume with astype"
        )
    if any(s <= 0 for s in work.strides):
        work = _np.ascontiguousarray(work)
    if order > 1 and mode_code is _Mode.CONSTANT and taps_dtype != _np.float64:
        with _np.errstate(invalid="ignore", over="ignore"):
            cval = float(_np.array(cval).astype(taps_dtype))
    if exact:
        tap, store, taps_dtype = _Tap.F64, None, _np.dtype(_np.float64)

    def core(reduce_code):
        return _ext._profile_volume(work, src, dst, spacing, linewidth, reduce_code, order, mode_code, cval, tap)

    reduce_code = None
    if reduce_func is not None:
        reduce_code = next((code for func, code in _pl._REDUCTIONS if reduce_func is func), None)
    if reduce_code is not None and store is None and linewidth > 0:
        out_dtype = _np.dtype(_np.float64) if exact else _pl._reduced_dtype(reduce_func, taps_dtype)
        return core(reduce_code).astype(out_dtype, copy=False)

    # Every tap, (N, linewidth, linewidth), in the dtype scipy stores it in.
    if linewidth == 0:
        taps = _np.empty((length, 0, 0), taps_dtype)
    else:
        taps = core(_Reduce.NONE)
        taps = _pl._store_taps(taps, store) if store is not None else taps.astype(taps_dtype, copy=False)
    if reduce_func is None:
        return taps
    flat = taps.reshape(length, linewidth * linewidth)
    try:
        return reduce_func(flat, axis=1)
    except TypeError:  # a function without an axis keyword
        return _np.apply_along_axis(reduce_func, arr=flat, axis=1)
