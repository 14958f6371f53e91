"""`vyrsample info` and `--kymograph` on calibrated files.

The files are written here: by tifffile (ImageJ-style and OME-TIFF metadata,
resolution tags in inch and centimetre, none), and by Debian's ImageJ, run
headless on the macros beside this file, which is also the reference for how
the tool's kymographs read. The ImageJ tests skip when ImageJ or xvfb-run is
missing; each ImageJ run starts a JVM, so there are two.
"""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest
import tifffile

HERE = pathlib.Path(__file__).resolve().parent
TOOL = os.environ.get("VYRSAMPLE", "vyrsample")
IMAGEJ_JAR = pathlib.Path("/usr/share/java/ij.jar")


def run(*args, check=True):
    done = subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=60)
    if check:
        assert done.returncode == 0, done.stderr
    return done


def calibration_lines(path):
    """What info prints after the pages about the calibration (the axes of a
    hyperstack are another test's)."""
    out = run("info", path).stdout.splitlines()
    return [line for line in out[1:] if not line.startswith(("page ", "axes: "))]


def write(path, pixels, **options):
    tifffile.imwrite(path, pixels, photometric="minisblack", **options)


def stack(frames=4, height=12, width=40):
    return (np.arange(frames * height * width, dtype=np.uint16) * 7).reshape(frames, height, width)


def imagej(macro, argument):
    if not IMAGEJ_JAR.is_file() or shutil.which("xvfb-run") is None or shutil.which("java") is None:
        pytest.skip("ImageJ (packages imagej, xvfb) is not installed")
    done = subprocess.run(
        ["xvfb-run", "-a", "java", "-jar", str(IMAGEJ_JAR), "-batch", str(HERE / macro), argument],
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert done.returncode == 0, done.stderr
    return [line.split("|") for line in done.stdout.splitlines() if "|" in line]


UM = "\u00b5m"


@pytest.mark.parametrize(
    "options, expected",
    [
        (
            dict(imagej=True, resolution=(4, 2), metadata={"unit": "um", "finterval": 0.75, "axes": "TYX"}),
            [f"calibration: 0.25 x 0.5 {UM} per pixel (ImageJ description)", "frame interval: 0.75 s"],
        ),
        (
            dict(
                ome=True,
                metadata={
                    "axes": "TYX",
                    "PhysicalSizeX": 0.3,
                    "PhysicalSizeY": 0.3,
                    "PhysicalSizeZ": 1.5,
                    "TimeIncrement": 2,
                    "TimeIncrementUnit": "min",
                },
            ),
            [f"calibration: 0.3 x 0.3 {UM} per pixel (OME-XML)", "frame interval: 2 min", f"slice spacing: 1.5 {UM}"],
        ),
        (
            dict(resolution=(300, 150), resolutionunit="INCH"),
            ["calibration: 0.0033333333333333335 x 0.006666666666666667 in per pixel (TIFF resolution tags)"],
        ),
        (
            dict(resolution=(1000, 2000), resolutionunit="CENTIMETER"),
            ["calibration: 0.001 x 0.0005 cm per pixel (TIFF resolution tags)"],
        ),
        (dict(resolution=(72, 72), resolutionunit="INCH"), []),
        (dict(), []),
    ],
    ids=["imagej", "ome", "inch", "centimetre", "72dpi", "none"],
)
def test_info_prints_the_calibration_and_its_source(tmp_path, options, expected):
    path = tmp_path / "s.tif"
    write(path, stack(), **options)
    done = run("info", path)
    assert calibration_lines(path) == expected
    assert done.stderr == ""


def test_bad_metadata_is_one_warning_and_ignored(tmp_path):
    cases = {
        "notxml.tif": dict(description="<?xml version='1.0'?><OME><Pixels PhysicalSizeX='1'></OME>"),
        "negative.tif": dict(imagej=True, resolution=(4, 4), metadata={"unit": "um", "finterval": -1.0}),
        "unknown.tif": dict(imagej=True, resolution=(4, 4), metadata={"unit": "league"}),
    }
    for name, options in cases.items():
        path = tmp_path / name
        write(path, stack(), **options)
        done = run("info", path)
        warnings = done.stderr.splitlines()
        assert len(warnings) == 1, done.stderr
        assert warnings[0].startswith(f"vyrsample: warning: {path}: "), warnings[0]
    assert calibration_lines(tmp_path / "negative.tif") == [f"calibration: 0.25 x 0.25 {UM} per pixel (ImageJ description)"]
    assert calibration_lines(tmp_path / "unknown.tif") == []


def test_kymograph_carries_the_scale_only_of_a_calibrated_stack(tmp_path):
    pixels = stack()
    write(tmp_path / "plain.tif", pixels)
    write(
        tmp_path / "scaled.tif",
        pixels,
        imagej=True,
        resolution=(4, 2),
        metadata={"unit": "um", "finterval": 0.5, "axes": "TYX"},
    )
    write(tmp_path / "spatial.tif", pixels, imagej=True, resolution=(4, 2), metadata={"unit": "um", "axes": "TYX"})
    for name in ("plain", "scaled", "spatial"):
        run("line", tmp_path / f"{name}.tif", 0, 3, 39, 3, "--all-pages", "--kymograph", tmp_path / f"k{name}.tif")
    plain = tifffile.TiffFile(tmp_path / "kplain.tif")
    scaled = tifffile.TiffFile(tmp_path / "kscaled.tif")
    # Without a calibration the file holds no scale at all: as before.
    assert not {"ImageDescription", "XResolution", "YResolution", "ResolutionUnit"} & set(plain.pages[0].tags.keys())
    assert np.array_equal(plain.asarray(), scaled.asarray())
    assert calibration_lines(tmp_path / "kscaled.tif") == [f"calibration: 0.25 {UM} x 0.5 s per pixel (ImageJ description)"]
    # Without a frame interval or slice spacing the rows count frames.
    assert calibration_lines(tmp_path / "kspatial.tif") == [f"calibration: 0.25 {UM} x 1 frame per pixel (ImageJ description)"]

    # Along a diagonal of anisotropic pixels: x per sample step, each step sqrt((dx w)^2 + (dy h)^2).
    table = run("line", tmp_path / "scaled.tif", 0, 0, 30, 11, "--all-pages", "--kymograph", tmp_path / "kd.tif").stdout
    rows = [line.split(",") for line in table.splitlines()[1:]]
    xy = np.array([[float(r[2]), float(r[3])] for r in rows])
    d = np.diff(xy, axis=0)
    step = np.sum(np.sqrt((d[:, 0] * 0.25) ** 2 + (d[:, 1] * 0.5) ** 2)) / (len(xy) - 1)
    (line,) = calibration_lines(tmp_path / "kd.tif")
    width = float(line.split()[1])
    assert width == pytest.approx(step, rel=1e-7)  # a TIFF resolution passes through a float32


def test_reads_imagej_stacks_and_imagej_reads_the_kymographs(tmp_path):
    reference = imagej("imagej_stacks.ijm", str(tmp_path))
    assert [r[0] for r in reference] == ["time.tif", "depth.tif", "fast.tif"]
    for name, unit, width, height, interval, time_unit, spacing in reference:
        lines = calibration_lines(tmp_path / name)
        assert lines[0] == f"calibration: {float(width):g} x {float(height):g} {unit} per pixel (ImageJ description)"
        if float(interval) > 0:
            assert f"frame interval: {float(interval):g} {'s' if time_unit == 'sec' else time_unit}" in lines
        if name == "depth.tif":
            assert f"slice spacing: {float(spacing):g} {unit}" in lines

    # The kymographs: over time (y in seconds), over depth (y in the slice
    # spacing) with one page per offset of the band, and in ms.
    kymographs = [tmp_path / "ktime.tif", tmp_path / "kdepth.tif", tmp_path / "kfast.tif"]
    run("line", tmp_path / "time.tif", 0, 5, 39, 5, "--all-pages", "--kymograph", kymographs[0])
    run("line", tmp_path / "depth.tif", 0, 2, 15, 2, "--all-pages", "--kymograph", kymographs[1], "--width", "3", "--reduce", "none")
    run("line", tmp_path / "fast.tif", 0, 1, 15, 1, "--all-pages", "--kymograph", kymographs[2])
    seen = imagej("imagej_scale.ijm", ",".join(map(str, kymographs)))
    assert [row[1:] for row in seen] == [
        [UM, "0.250000000", "0.500000000", "sec", "1"],
        ["mm", "0.125000000", "2.000000000", "mm", "3"],
        ["nm", "64.000000000", "20.000000000", "ms", "1"],
    ]
