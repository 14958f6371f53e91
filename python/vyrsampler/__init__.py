# The package vyrsampler: the extension module _vyrsampler and the pure-Python
# modules beside it, one job each. The classes are defined in the extension
# and re-exported here (they name this package as their module).
#
#   _profile_line.py  profile_line, scikit-image's drop-in
#   _straighten.py    straighten, the band along a curve laid out as an image
#   _docs.py          the shared docstring parameter texts, for the modules
#   dask.py           profiles of stacks on dask arrays (imported on demand)
from ._profile_line import profile_line
from ._straighten import straighten
from ._vyrsampler import MODES, REDUCTIONS, __doc__, __version__, earlier_edition
from ._vyrsampler import Arc, Circle, Image, InclusiveLine, Line, Path, Region, RoiCoords, Sampled
from ._vyrsampler import Calibration, read_calibration
from ._vyrsampler import get_coefficient_cache_limit, set_coefficient_cache_limit
from ._distances import distances as _distances

__all__ = [
    "Arc",
    "Calibration",
    "Circle",
    "Image",
    "InclusiveLine",
    "Line",
    "MODES",
    "Path",
    "REDUCTIONS",
    "Region",
    "RoiCoords",
    "Sampled",
    "earlier_edition",
    "get_coefficient_cache_limit",
    "profile_line",
    "read_calibration",
    "set_coefficient_cache_limit",
    "straighten",
]

# Sampled (the base of the regions and the paths) measures its distances in
# Python: they are numpy's cumulative sums of the samples' steps.
Sampled.distances = _distances
