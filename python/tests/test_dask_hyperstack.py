"""Hyperstacks in Python: read_stack keeps their axes, read_calibration gives their spacing."""

import numpy as np
import pytest

import vyrsampler as vs

pytest.importorskip("dask.array", reason="vyrsampler.dask needs dask (Debian: python3-dask)")
tifffile = pytest.importorskip("tifffile", reason="read_stack needs tifffile (Debian: python3-tifffile)")
pytest.importorskip("zarr", reason="read_stack needs zarr (Debian: python3-zarr)")


SHAPE = (3, 4, 2, 20, 30)  # T, Z, C, Y, X

# How tifffile writes the hyperstack, and the calibration read back:
# (pixel width, unit, slice spacing, frame interval, time unit, source).
HYPERSTACKS = {
    "ImageJ": (
        dict(imagej=True, resolution=(2, 2), metadata={"axes": "TZCYX", "spacing": 2.5, "unit": "um",
                                                       "finterval": 0.5}),
        (0.5, "\u00b5m", 2.5, 0.5, "s", "ImageJ description"),
    ),
    "OME-TIFF": (
        dict(ome=True, photometric="minisblack",
             metadata={"axes": "TZCYX", "PhysicalSizeX": 0.25, "PhysicalSizeY": 0.25, "PhysicalSizeZ": 1.25,
                       "TimeIncrement": 30, "TimeIncrementUnit": "ms"}),
        (0.25, "\u00b5m", 1.25, 30.0, "ms", "OME-XML"),
    ),
}


@pytest.mark.parametrize("kind", list(HYPERSTACKS))
def test_a_hyperstack_keeps_its_axes_and_its_z_spacing(vd, rng, tmp_path, kind):
    options, calibration = HYPERSTACKS[kind]
    pixels = rng.integers(0, 65535, SHAPE, dtype=np.uint16, endpoint=True)
    path = tmp_path / "hyperstack.tif"
    tifffile.imwrite(path, pixels, **options)

    stack = vd.read_stack(path)
    assert (stack.shape, stack.dtype) == (SHAPE, pixels.dtype)
    assert stack.chunks == ((1,) * 3, (1,) * 4, (1,) * 2, (20,), (30,))  # a plane a chunk
    # The kymograph over time at slice 2, channel 1 along row 7 is those planes' own pixels.
    row = vs.Line(vs.Image(np.zeros((20, 30), np.uint16)), (0, 7), (29, 7))
    kymograph = vd.extract(stack[:, 2, 1], row).compute(scheduler="threads", num_workers=2)
    assert np.array_equal(kymograph, pixels[:, 2, 1, 7, :].astype(np.float32))
    assert np.array_equal(stack.compute(scheduler="sync"), pixels)

    read = vs.read_calibration(path)
    got = (read.pixel_width, read.unit, read.slice_spacing, read.frame_interval, read.time_unit, read.source)
    assert got == calibration and read.pixel_height == read.pixel_width and read.warnings == []
