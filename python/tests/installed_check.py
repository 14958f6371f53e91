"""Checks an installed vyrsampler: run by RunInstalled.cmake with the prefix."""
import os
import sys

import numpy as np

import vyrsampler

prefix = os.path.realpath(sys.argv[1])


def inside_prefix(path):
    return os.path.realpath(path).startswith(prefix + os.sep)


# The package, its extension and its stubs, all in the prefix.
package = os.path.dirname(vyrsampler.__file__)
assert inside_prefix(vyrsampler.__file__), vyrsampler.__file__
assert os.path.dirname(vyrsampler._vyrsampler.__file__) == package, vyrsampler._vyrsampler.__file__
for name in ("__init__.pyi", "py.typed"):
    assert os.path.isfile(os.path.join(package, name)), name

pixels = np.arange(20, dtype=np.uint8).reshape(4, 5)
line = vyrsampler.Line(pixels, (0, 2), (4, 2))
assert line.extract().tolist() == [10.0, 11.0, 12.0, 13.0, 14.0]

# The region library comes from the prefix too, found through the module's
# run path.
if os.path.exists("/proc/self/maps"):
    with open("/proc/self/maps") as maps:
        libraries = {entry.split()[-1] for entry in maps if "libvyr" in entry}
    assert libraries and all(inside_prefix(path) for path in libraries), libraries
print("installed vyrsampler", vyrsampler.__version__, "works from", package)
