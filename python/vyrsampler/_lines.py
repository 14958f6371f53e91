"""Line(..., spacing="inclusive"): a Line of float end points is an InclusiveLine.

The extension's Line takes integer points; the keyword makes the other class
instead, which __new__ decides before any __init__ runs.
"""
from ._vyrsampler import InclusiveLine, Line, RoiCoords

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
