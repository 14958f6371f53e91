"""ImageJ interchange: ROI files in and out (.roi, ROI sets in .zip, GeoJSON)
and ImageJ 1.53's Plot Profile numbers.

>>> from vyrsampler import imagej
>>> rois = imagej.read_rois("RoiSet.zip")              # doctest: +SKIP
>>> x, values = imagej.plot_profile(image, rois[0])    # doctest: +SKIP

The rules of plot_profile are those of `vyrsample --compat imagej`
(docs/roi-files.md): round(L) + 1 samples along a straight line, a wide line
the mean of its parallel lines, a segmented line walked a pixel at a time
(past a vertex, the first hundredth of a pixel along the next segment a
pixel or more from the sample before), a wide segmented line straightened
along its spline, a rectangle's column averages; bilinear with pixel
centres at whole coordinates, the border pixels repeated a pixel beyond the
image and 0 farther out; the i-th x value i times
the pixel width.
"""
import math as _math
import warnings as _warnings
from dataclasses import dataclass, field

import numpy as _np

from . import _vyrsampler
from ._vyrsampler import Calibration, Image, InclusiveLine, Path

__all__ = ["Roi", "read_rois", "write_rois", "plot_profile"]

_KINDS = ("line", "segmented line", "freehand line", "oval", "rectangle")


@dataclass
class Roi:
    """One region of interest as ImageJ keeps it.

    kind: "line", "segmented line", "freehand line", "oval" (round) or
    "rectangle"; points: float (x, y) pairs, a line's two end points, a
    path's vertices, or a box's two corners on pixel edges; stroke_width: 0
    for none (a width of 1); position: (stack, channel, slice, frame), 1-based,
    0 where not set.
    """

    name: str
    kind: str
    points: list
    stroke_width: float = 0.0
    position: tuple = (0, 0, 0, 0)
    sub_pixel: bool = True
    spline_fit: bool = False
    extra: dict = field(default_factory=dict, repr=False, compare=False)

    def circle(self):
        """(cx, cy, r) of a round oval in this package's coordinates (pixel
        centres at whole coordinates); ValueError for any other region."""
        if self.kind != "oval":
            raise ValueError(f"{self.name!r} is a {self.kind}, not an oval")
        (x0, y0), (x1, y1) = self.points
        if x1 - x0 != y1 - y0:
            raise ValueError(f"{self.name!r}: the oval is not round")
        r = (x1 - x0) / 2
        return x0 + r - 0.5, y0 + r - 0.5, r

    def to_path(self, image):
        """The region as this package's path on `image`: an InclusiveLine for a
        line, a Path through the vertices of a segmented or freehand line, a
        closed Path round an oval's circle (vertices at most a pixel of arc
        apart). ValueError for a rectangle, which is no path."""
        if self.kind == "line":
            return InclusiveLine(image, self.points[0], self.points[1])
        if self.kind in ("segmented line", "freehand line"):
            return Path(image, [tuple(p) for p in self.points])
        if self.kind == "oval":
            cx, cy, r = self.circle()
            n = max(8, int(_math.ceil(2 * _math.pi * r)))
            angles = _np.linspace(0.0, 2 * _math.pi, n + 1)
            return Path(image, _np.stack([cx + r * _np.cos(angles), cy + r * _np.sin(angles)], axis=1))
        raise ValueError(f"{self.name!r}: a {self.kind} is not a path (plot_profile gives its column averages)")


def read_rois(path):
    """The regions of the ROI file at `path` (.roi, a ROI set .zip, or GeoJSON;
    told by their first bytes) as a list of Roi. Regions of other kinds are
    left out with a warning each (one line naming the file and the region);
    ValueError when the file cannot be read."""
    rois, refused = _vyrsampler._read_rois(str(path))
    for message in refused:
        _warnings.warn(message, stacklevel=2)
    return [Roi(n, k, [tuple(p) for p in pts], w, tuple(at), sub, spline) for n, k, pts, w, at, sub, spline in rois]


def write_rois(path, rois):
    """Writes `rois` (Roi objects) to `path`, its format from the extension:
    .roi (exactly one), .zip (a ROI set; replaces the file) or .geojson; the
    file appears whole or not at all. ValueError when a region cannot be
    written."""
    items = []
    for roi in rois:
        if roi.kind not in _KINDS:
            raise ValueError(f"{roi.name!r}: a {roi.kind} cannot be written")
        items.append((str(roi.name), roi.kind, [(float(x), float(y)) for x, y in roi.points],
                      float(roi.stroke_width), tuple(int(v) for v in roi.position), bool(roi.sub_pixel),
                      bool(roi.spline_fit)))
    _vyrsampler._write_rois(str(path), items)


def _array(image):
    array = image.array if isinstance(image, Image) else _np.asarray(image)
    if array.ndim not in (2, 3):
        raise ValueError("the image must be 2-D, or 3-D with channels last")
    return array.astype(_np.float64)


def _bilinear(array, xs, ys):
    """Values at (xs, ys) as ImageJ reads them: bilinear with pixel centres at
    whole coordinates and the border pixels repeated, 0 at points outside
    [-1, width) x [-1, height); channels last."""
    h, w = array.shape[:2]
    x0 = _np.floor(xs).astype(_np.int64)
    y0 = _np.floor(ys).astype(_np.int64)
    fx = xs - x0
    fy = ys - y0
    if array.ndim == 3:
        fx = fx[:, None]
        fy = fy[:, None]

    def at(x, y):
        return array[_np.clip(y, 0, h - 1), _np.clip(x, 0, w - 1)]

    a, b, c, d = at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)
    top = a + fx * (b - a)
    bottom = c + fx * (d - c)
    values = top + fy * (bottom - top)
    far = ~((xs >= -1) & (xs < w) & (ys >= -1) & (ys < h))
    values[far] = 0.0
    return values


def _polyline_samples(v):
    samples = [v[0]]
    seg, t = 0, 0.0
    while seg + 1 < len(v):
        (ax, ay), (bx, by) = v[seg], v[seg + 1]
        dx, dy = bx - ax, by - ay
        length = _math.sqrt(dx * dx + dy * dy)
        if t + 1.0 <= length:
            t += 1.0
            samples.append((ax + dx * (t / length), ay + dy * (t / length)))
            continue
        lx, ly = samples[-1]
        found = False
        for k in range(seg + 1, len(v) - 1):
            (bx, by), (ex, ey) = v[k], v[k + 1]
            ex, ey = ex - bx, ey - by
            seglen = _math.sqrt(ex * ex + ey * ey)
            m = 1.0
            while m * 0.01 <= seglen:
                u = m * 0.01
                qx, qy = bx + ex * (u / seglen), by + ey * (u / seglen)
                if _math.sqrt((qx - lx) ** 2 + (qy - ly) ** 2) >= 1.0:
                    samples.append((qx, qy))
                    seg, t, found = k, u, True
                    break
                m += 1.0
            if found:
                break
        if not found:
            break
    return _np.array(samples, dtype=_np.float64)


def _natural_spline(t, values):
    n = len(t)
    m = _np.zeros(n)
    if n >= 3:
        a = _np.zeros((n, n))
        r = _np.zeros(n)
        a[0, 0] = a[-1, -1] = 1.0
        for i in range(1, n - 1):
            h0, h1 = t[i] - t[i - 1], t[i + 1] - t[i]
            a[i, i - 1], a[i, i], a[i, i + 1] = h0, 2 * (h0 + h1), h1
            r[i] = 6 * ((values[i + 1] - values[i]) / h1 - (values[i] - values[i - 1]) / h0)
        m = _np.linalg.solve(a, r)

    def at(u):
        i = _np.clip(_np.searchsorted(t, u, side="left") - 1, 0, n - 2)
        h = t[i + 1] - t[i]
        p, q = t[i + 1] - u, u - t[i]
        return (m[i] * p**3 / (6 * h) + m[i + 1] * q**3 / (6 * h) + (values[i] / h - m[i] * h / 6) * p
                + (values[i + 1] / h - m[i + 1] * h / 6) * q)

    return at


def _spline_samples(v):
    v = _np.asarray(v, dtype=_np.float64)
    steps = _np.hypot(*_np.diff(v, axis=0).T)
    if _np.any(steps == 0):
        raise ValueError("two consecutive vertices are equal")
    t = _np.concatenate([[0.0], _np.cumsum(_np.sqrt(steps))])
    fitted = int(_math.floor(2 * steps.sum())) + 1
    u = t[-1] * _np.arange(fitted) / max(fitted - 1, 1)
    px, py = _natural_spline(t, v[:, 0])(u), _natural_spline(t, v[:, 1])(u)
    along = _np.concatenate([[0.0], _np.cumsum(_np.hypot(_np.diff(px), _np.diff(py)))])
    count = int(max(1.0, round(along[-1]))) + 1
    s = along[-1] * _np.arange(count) / (count - 1)
    j = _np.clip(_np.searchsorted(along, s, side="left") - 1, 0, fitted - 2)
    f = _np.where(along[j + 1] > along[j], (s - along[j]) / _np.where(along[j + 1] > along[j], along[j + 1] - along[j], 1), 0)
    centres = _np.stack([px[j] + f * (px[j + 1] - px[j]), py[j] + f * (py[j + 1] - py[j])], axis=1)
    before = _np.concatenate([[centres[0]], centres[:-1]])
    after = _np.concatenate([[centres[1]], centres[1:]])
    d = after - before
    length = _np.hypot(d[:, 0], d[:, 1])
    normals = _np.stack([d[:, 1] / length, -d[:, 0] / length], axis=1)
    return centres, normals


def _band_mean(array, centres, normals, width):
    total = 0.0
    for k in range(width):
        o = k - (width - 1) / 2
        total = total + _bilinear(array, centres[:, 0] + o * normals[:, 0], centres[:, 1] + o * normals[:, 1])
    return total / width


def plot_profile(image, roi, calibration=None):
    """ImageJ 1.53's Plot Profile of `roi` (a Roi) on `image` (an Image or an
    array, channels last): (x, values), x the i-th sample times the pixel
    width of `calibration` (a Calibration from read_calibration; pixels when
    None or not in one length unit), values float64 (one column per channel
    for a colour image). The region's stroke width is the band's. ValueError
    for ovals and other regions ImageJ's Plot Profile does not take."""
    array = _array(image)
    width = max(1, int(round(roi.stroke_width))) if roi.stroke_width and roi.stroke_width >= 1 else 1
    pts = [(float(x), float(y)) for x, y in roi.points]
    if roi.kind == "line":
        (x0, y0), (x1, y1) = pts
        dx, dy = x1 - x0, y1 - y0
        length = _math.sqrt(dx * dx + dy * dy)
        if length == 0:
            raise ValueError(f"{roi.name!r}: a line of length 0")
        n = max(1, int(round(length)))
        i = _np.arange(n + 1)
        centres = _np.stack([x0 + i * (dx / n), y0 + i * (dy / n)], axis=1)
        normals = _np.tile([dy / length, -dx / length], (n + 1, 1))
        values = _band_mean(array, centres, normals, width)
    elif roi.kind in ("segmented line", "freehand line"):
        if width > 1:
            centres, normals = _spline_samples(pts)
            values = _band_mean(array, centres, normals, width)
        else:
            centres = _polyline_samples(pts)
            values = _bilinear(array, centres[:, 0], centres[:, 1])
    elif roi.kind == "rectangle":
        (x0, y0), (x1, y1) = pts
        columns, rows = int(round(x1 - x0)), int(round(y1 - y0))
        if columns < 1 or rows < 1:
            raise ValueError(f"{roi.name!r}: a rectangle narrower or lower than a pixel")
        xs = x0 + _np.arange(columns)
        total = 0.0
        for r in range(rows):
            total = total + _bilinear(array, xs, _np.full(columns, y0 + r))
        values = total / rows
    else:
        raise ValueError(f"{roi.name!r}: ImageJ's Plot Profile takes lines and rectangles, not a {roi.kind}")
    step = 1.0
    if isinstance(calibration, Calibration):
        if calibration.pixel_width is not None and calibration.unit is not None and calibration.y_unit is None:
            step = calibration.pixel_width
    elif calibration is not None:
        raise TypeError(f"calibration must be a Calibration (read_calibration), not {type(calibration).__name__}")
    return _np.arange(len(values)) * step, values
