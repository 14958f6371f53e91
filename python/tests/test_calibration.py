"""read_calibration on files written here by tifffile."""
import pathlib

import numpy as np
import pytest

import vyrsampler as vs

tifffile = pytest.importorskip("tifffile")

PIXELS = np.zeros((3, 6, 8), np.uint16)


def write(path, **options):
    tifffile.imwrite(path, PIXELS, photometric="minisblack", **options)
    return path


FIELDS = ("pixel_width", "pixel_height", "unit", "frame_interval", "time_unit", "slice_spacing", "source")


@pytest.mark.parametrize(
    "options, expected",
    [
        (
            dict(imagej=True, resolution=(4, 2), metadata={"unit": "micron", "spacing": 1.5, "finterval": 0.25, "axes": "ZYX"}),
            (0.25, 0.5, "\u00b5m", 0.25, "s", 1.5, "ImageJ description"),
        ),
        (
            dict(ome=True, metadata={"axes": "TYX", "PhysicalSizeX": 0.5, "PhysicalSizeXUnit": "nm", "TimeIncrement": 30, "TimeIncrementUnit": "ms"}),
            (0.5, 0.5, "nm", 30.0, "ms", None, "OME-XML"),
        ),
        (dict(resolution=(400, 200), resolutionunit="INCH"), (0.0025, 0.005, "in", None, None, None, "TIFF resolution tags")),
        (dict(resolution=(100, 100), resolutionunit="CENTIMETER"), (0.01, 0.01, "cm", None, None, None, "TIFF resolution tags")),
        (dict(resolution=(96, 96), resolutionunit="INCH"), (None,) * 7),
        (dict(), (None,) * 7),
    ],
    ids=["imagej", "ome", "inch", "centimetre", "96dpi", "none"],
)
def test_reads_the_files_calibration(tmp_path, options, expected):
    calibration = vs.read_calibration(write(tmp_path / "s.tif", **options))
    assert tuple(getattr(calibration, f) for f in FIELDS) == expected
    assert calibration.warnings == []


def test_bad_metadata_is_a_warning_and_a_missing_file_an_oserror(tmp_path):
    path = write(tmp_path / "bad.tif", imagej=True, resolution=(4, 4), metadata={"unit": "um", "finterval": float("nan")})
    calibration = vs.read_calibration(pathlib.Path(path))
    assert (calibration.pixel_width, calibration.frame_interval) == (0.25, None)
    assert len(calibration.warnings) == 1 and calibration.warnings[0].startswith(str(path) + ": ")
    with pytest.raises(OSError, match="missing.tif: cannot open"):
        vs.read_calibration(tmp_path / "missing.tif")
