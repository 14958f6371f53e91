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
