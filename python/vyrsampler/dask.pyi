"""Type stubs of vyrsampler.dask."""

import os
from typing import Any, Callable, Mapping, Sequence

import dask.array as da
import numpy.typing as npt

__all__ = ["extract", "profile_line", "read_stack", "read_zarr"]

def profile_line(
    stack: da.Array | npt.ArrayLike,
    src: Sequence[float],
    dst: Sequence[float],
    linewidth: int = 1,
    order: int | None = None,
    mode: str = "reflect",
    cval: float = 0.0,
    *,
    reduce_func: Callable[..., Any] | None = ...,
    channels: bool = False,
) -> da.Array: ...
def extract(
    stack: da.Array | npt.ArrayLike,
    region: Any,
    *,
    channels: bool = False,
    track: Mapping[int, npt.ArrayLike] | npt.ArrayLike | None = None,
    **options: Any,
) -> da.Array: ...
def read_stack(path: str | os.PathLike[str], *, pages_per_chunk: int = 1, series: int = 0) -> da.Array: ...
def read_zarr(path: str | os.PathLike[str], component: str | None = None) -> da.Array: ...
