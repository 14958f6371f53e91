# The distances along a region's or a path's samples, in pixels or in the
# units of a calibration: Sampled.distances.
import numpy as _np

from ._vyrsampler import Calibration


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


def distances(self, calibration=None, *, pixel_size=None):
    """The distance along the samples: 0 at the first, then the running sum of
    the straight steps between consecutive samples, as a float64 array.

    In pixels by default; in the unit of `calibration` (a Calibration from
    read_calibration, whose pixels measure x and y in one length unit; any
    other is pixels) or of `pixel_size` (w, or (w, h)). Each step is
    sqrt((dx w)^2 + (dy h)^2); for square pixels the distances are exactly
    the pixel distances times the size. The same numbers as the `distance`
    column of `vyrsample` for the same samples and calibration.

    >>> import numpy as np
    >>> from vyrsampler import Image, Path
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
