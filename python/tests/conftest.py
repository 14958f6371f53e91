import numpy as np
import pytest


@pytest.fixture
def rng():
    return np.random.default_rng(20261222)


@pytest.fixture
def release_gil():
    """Every call gives up the GIL, however small: threads then really overlap."""
    import vyrsampler

    previous = vyrsampler._vyrsampler._set_gil_threshold(0)
    yield
    vyrsampler._vyrsampler._set_gil_threshold(previous)


@pytest.fixture(scope="module")
def vd():
    """The module vyrsampler.dask, imported for the tests that ask for it.

    Importing a submodule makes it an attribute of the package; the package
    is left as the other tests found it, since they compare its namespace
    with the stubs.
    """
    import importlib
    import sys

    import vyrsampler

    had = "vyrsampler.dask" in sys.modules
    module = importlib.import_module("vyrsampler.dask")
    yield module
    if not had:
        sys.modules.pop("vyrsampler.dask", None)
        if getattr(vyrsampler, "dask", None) is module:
            del vyrsampler.dask
