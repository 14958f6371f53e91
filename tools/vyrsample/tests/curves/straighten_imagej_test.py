"""straighten --compat imagej against ImageJ's Straighten of wide segmented
lines: the references in this folder (made by imagej-straighten.ijm), and the
same made afresh by ImageJ when it is installed (skipped otherwise).

The result must have ImageJ's size and lie within 0.5 % of the input's range
of ImageJ's values everywhere."""

import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest
import tifffile

HERE = pathlib.Path(__file__).resolve().parent
VYRSAMPLE = os.environ["VYRSAMPLE"]
IMAGEJ_JAR = pathlib.Path("/usr/share/java/ij.jar")

# (width, vertices) of each reference, straight-w<width>.tif.
CASES = [
    (9, ["20", "30", "70.5", "100", "120", "40", "180", "130"]),
    (15, ["30", "120", "60", "40", "100", "130", "150.25", "30.5"]),
]


def straighten(image, width, vertices, out):
    subprocess.run([VYRSAMPLE, "straighten", str(image), *vertices, "--width", str(width), "--compat", "imagej",
                    "-o", str(out)], check=True)
    return tifffile.imread(out)


def check(image, reference, ours):
    pixels = tifffile.imread(image).astype(np.float64)
    assert ours.shape == reference.shape
    assert ours.dtype == np.float32
    difference = np.abs(ours.astype(np.float64) - reference.astype(np.float64)).max()
    assert difference <= 0.005 * (pixels.max() - pixels.min())
    return difference


@pytest.mark.parametrize("width,vertices", CASES)
def test_matches_the_stored_reference(tmp_path, width, vertices):
    reference = tifffile.imread(HERE / f"straight-w{width}.tif")
    ours = straighten(HERE / "input.tif", width, vertices, tmp_path / "ours.tif")
    # Measured: 0.065 (width 9) and 0.131 (width 15) on a range of 217 (0.03 % and 0.06 %).
    assert check(HERE / "input.tif", reference, ours) < 0.2


@pytest.mark.parametrize("width,vertices", CASES)
def test_matches_imagej_itself(tmp_path, width, vertices):
    if not IMAGEJ_JAR.is_file() or shutil.which("xvfb-run") is None or shutil.which("java") is None:
        pytest.skip("ImageJ (packages imagej, xvfb) is not installed")
    subprocess.run(["xvfb-run", "-a", "java", "-jar", str(IMAGEJ_JAR), "-batch", str(HERE / "imagej-straighten.ijm"),
                    " ".join([str(tmp_path), str(width), *vertices])], check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    reference = tifffile.imread(tmp_path / "straight.tif")
    ours = straighten(tmp_path / "input.tif", width, vertices, tmp_path / "ours.tif")
    check(tmp_path / "input.tif", reference, ours)
