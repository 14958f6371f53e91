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


def test_distances_in_a_calibration_or_a_pixel_size(tmp_path):
    image = vs.Image(np.zeros((20, 30)))
    # Square pixels: exactly the pixel distances times the size.
    square = vs.read_calibration(write(tmp_path / "square.tif", imagej=True, resolution=(10, 10), metadata={"unit": "um"}))
    line = vs.Line(image, (1, 2), (27, 13))
    pixels = line.distances()
    assert pixels[0] == 0 and np.all(np.diff(pixels) > 0)
    assert line.distances(square).tolist() == (pixels * 0.1).tolist()
    assert line.distances(pixel_size=0.1).tolist() == (pixels * 0.1).tolist()
    # Anisotropic: each step in both sizes. From (0, 0) to (3, 2) five samples
    # (0.75, 0.5) pixels apart, 1.25 long in pixels of 1 x 2; then (0, 1), 2.
    path = vs.Path(image, [(0, 0), (3, 2), (3, 3)])
    assert path.distances(pixel_size=(1, 2)).tolist() == [0, 1.25, 2.5, 3.75, 5, 7]
    tall = vs.read_calibration(write(tmp_path / "tall.tif", imagej=True, resolution=(4, 2), metadata={"unit": "um"}))
    assert path.distances(tall).tolist() == path.distances(pixel_size=(0.25, 0.5)).tolist()
    assert vs.Line(image, (0, 0), (3, 2), spacing="inclusive").distances(pixel_size=(1, 2))[-1] == 5
    # A calibration without a pixel size measures in pixels, as vyrsample does.
    none = vs.read_calibration(write(tmp_path / "none.tif"))
    assert path.distances(none).tolist() == path.distances().tolist()


@pytest.mark.parametrize(
    "arguments, error",
    [
        (dict(pixel_size=0), ValueError),
        (dict(pixel_size=-1.5), ValueError),
        (dict(pixel_size=float("nan")), ValueError),
        (dict(pixel_size=(1, 2, 3)), ValueError),
        (dict(pixel_size=(1, float("inf"))), ValueError),
        (dict(pixel_size="a"), ValueError),
        (dict(calibration=0.5), TypeError),
    ],
    ids=["zero", "negative", "nan", "three", "infinite", "text", "not a calibration"],
)
def test_distances_refuse_a_bad_size(arguments, error):
    path = vs.Path(vs.Image(np.zeros((4, 4))), [(0, 0), (3, 3)])
    with pytest.raises(error):
        path.distances(**arguments)
    with pytest.raises(TypeError, match="not both"):
        path.distances(calibration=object(), pixel_size=1)
