# The package vyrsampler: the extension module _vyrsampler and the pure-Python
# modules beside it. Everything public is defined in the extension and
# re-exported here; the classes name this package as their module.
from ._vyrsampler import __doc__, __version__, earlier_edition
from ._vyrsampler import Arc, Circle, Image, Line, Region, RoiCoords

__all__ = ["Arc", "Circle", "Image", "Line", "Region", "RoiCoords", "earlier_edition"]
