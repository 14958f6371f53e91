"""The package's shared docstring parameter texts, for its Python modules.

The texts are the extension's (one table for every docstring of the
package, C++ and Python); a docstring names one as ``%(name)s`` on a line of
its own, which the entry replaces at that line's indentation.
"""
from . import _vyrsampler as _ext

PARAMETERS = _ext._doc_parameters


def filled(function):
    """The decorated function with its docstring filled from `PARAMETERS`."""
    if function.__doc__:
        function.__doc__ = _ext._fill_doc(function.__doc__)
    return function
