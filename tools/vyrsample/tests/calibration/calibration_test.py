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
    # The options stand in for the stack's scale, or give a plain stack one.
    given = ["--pixel-size", "0.5", "--unit", "nm", "--frame-interval", "20", "--time-unit", "msec"]
    for name in ("plain", "scaled"):
        run("line", tmp_path / f"{name}.tif", 0, 3, 39, 3, "--all-pages", "--kymograph", tmp_path / f"o{name}.tif", *given)
        assert calibration_lines(tmp_path / f"o{name}.tif") == ["calibration: 0.5 nm x 20 ms per pixel (ImageJ description)"]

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


def profile_json(*args):
    import json

    return json.loads(run(*args, "--format", "json").stdout)


def scaled_stack(tmp_path, name="scaled.tif", resolution=(4, 2), **metadata):
    path = tmp_path / name
    write(path, stack(), imagej=True, resolution=resolution, metadata={"unit": "um", "axes": "TYX", **metadata})
    return path


def test_distances_in_the_unit_exact_for_square_pixels(tmp_path):
    square = scaled_stack(tmp_path, "square.tif", resolution=(10, 10))  # 0.1 um, no binary fraction
    anisotropic = scaled_stack(tmp_path)
    line = ("line", 0, 0, 30, 11)
    pixels = profile_json(*line[:1], square, *line[1:], "--pixels")
    assert "calibration" not in pixels
    d = np.array([s["distance"] for s in pixels["samples"]])
    xy = np.array([[s["x"], s["y"]] for s in pixels["samples"]])

    calibrated = profile_json(*line[:1], square, *line[1:])
    assert calibrated["calibration"] == {"unit": UM, "pixel_width": 0.1, "pixel_height": 0.1, "source": "ImageJ description"}
    assert [s["distance"] for s in calibrated["samples"]] == list(d * 0.1)

    # Anisotropic: each step sqrt((dx w)^2 + (dy h)^2), to the last bit of a sum.
    along = profile_json(*line[:1], anisotropic, *line[1:])
    steps = np.diff(xy, axis=0)
    expected = np.concatenate([[0], np.cumsum(np.sqrt((steps[:, 0] * 0.25) ** 2 + (steps[:, 1] * 0.5) ** 2))])
    got = np.array([s["distance"] for s in along["samples"]])
    assert np.allclose(got, expected, rtol=1e-14, atol=0)
    # The samples lie on one straight line: its length, end to end.
    assert got[-1] == pytest.approx(np.hypot(*((xy[-1] - xy[0]) * [0.25, 0.5])), rel=1e-13)

    # The options instead of the file's, with the same rule.
    given = profile_json(*line[:1], anisotropic, *line[1:], "--pixel-size", "0.1", "--unit", "micron")
    assert given["calibration"]["source"] == "options"
    assert [s["distance"] for s in given["samples"]] == list(d * 0.1)
    csv = run(*line[:1], anisotropic, *line[1:], "--pixel-size", "2,1", "--unit", "mm").stdout
    rows = [r.split(",") for r in csv.splitlines()[1:]]
    expected = np.concatenate([[0], np.cumsum(np.sqrt((steps[:, 0] * 2) ** 2 + (steps[:, 1] * 1) ** 2))])
    assert np.allclose([float(r[1]) for r in rows], expected, rtol=1e-14, atol=0)


def test_pixels_and_bad_metadata_give_todays_bytes(tmp_path):
    plain = tmp_path / "plain.tif"
    write(plain, stack())
    scaled = scaled_stack(tmp_path, finterval=0.5)
    bad = tmp_path / "bad.tif"
    write(bad, stack(), imagej=True, resolution=(4, 4), metadata={"unit": "league"})
    notxml = tmp_path / "notxml.tif"
    write(notxml, stack(), description="<?xml version='1.0'?><OME><Pixels PhysicalSizeX='1'></OME>")
    # Two faults, still one line; a size no microscope has.
    two = tmp_path / "two.tif"
    write(two, stack(), imagej=True, resolution=(4, 4), metadata={"unit": "league", "finterval": -1.0})
    absurd = tmp_path / "absurd.tif"
    write(absurd, stack(), ome=True, metadata={"axes": "TYX", "PhysicalSizeX": 1e30, "PhysicalSizeY": 1e30})
    for extra in ([], ["--format", "json"], ["--width", "3", "--stats"]):
        args = [3, 1, 30, 9, *extra]
        today = run("line", plain, *args)
        assert today.stderr == ""
        assert run("line", scaled, *args, "--pixels").stdout == today.stdout.replace(str(plain), str(scaled))
        for name in (bad, notxml, two, absurd):
            done = run("line", name, *args)
            assert done.stdout == today.stdout.replace(str(plain), str(name))
            warnings = done.stderr.splitlines()
            assert len(warnings) == 1 and warnings[0].startswith(f"vyrsample: warning: {name}: "), done.stderr
    # The plot's title names the file: a plain copy of the same name.
    (tmp_path / "plain").mkdir()
    write(tmp_path / "plain" / scaled.name, stack())
    for plot in ("p.svg", "p.png"):
        run("line", tmp_path / "plain" / scaled.name, 3, 1, 30, 9, "--plot", tmp_path / f"plain-{plot}")
        run("line", scaled, 3, 1, 30, 9, "--plot", tmp_path / f"pixels-{plot}", "--pixels")
        run("line", scaled, 3, 1, 30, 9, "--plot", tmp_path / f"um-{plot}")
        pixels = (tmp_path / f"pixels-{plot}").read_bytes()
        assert pixels == (tmp_path / f"plain-{plot}").read_bytes()
        assert pixels != (tmp_path / f"um-{plot}").read_bytes()  # the axis says µm, its ticks differ
    # With --pixels the kymograph holds no scale, as before.
    run("line", scaled, 0, 3, 39, 3, "--all-pages", "--kymograph", tmp_path / "k.tif", "--pixels")
    assert calibration_lines(tmp_path / "k.tif") == []


def numpy_stats(distance, values):
    """length, mean, sd (n - 1), min, max and the distance of the first maximum of one channel."""
    values = np.asarray(values, dtype=float)
    return [distance[-1], values.mean(), values.std(ddof=1), values.min(), values.max(), distance[int(values.argmax())]]


def tool_stats(stats, c=0):
    return [stats["length"], *(stats[k][c] for k in ("mean", "sd", "min", "max", "max_at"))]


def test_stats_match_numpy_on_the_tools_own_samples(tmp_path):
    rng = np.random.default_rng(5)
    noisy = tmp_path / "noisy.tif"
    write(noisy, rng.integers(0, 4000, size=(3, 24, 40)).astype(np.uint16), imagej=True, resolution=(4, 2),
          metadata={"unit": "um", "finterval": 0.5, "axes": "TYX"})
    rgb = tmp_path / "rgb.tif"
    tifffile.imwrite(rgb, rng.random((20, 30, 3)).astype(np.float32), photometric="rgb", resolution=(8, 8),
                     resolutionunit="CENTIMETER")
    cases = [
        (noisy, ["line", 2, 3, 37, 20]),
        (noisy, ["circle", 20, 12, 28, 12, "--page", "2"]),
        (noisy, ["path", 1.5, 2, 30.25, 20, 38, 4, "--width", "3", "--order", "3"]),
        (rgb, ["arc", 2, 15, 15, 2, 28, 15, "--nearest"]),
    ]
    for image, args in cases:
        kind, *rest = args
        done = profile_json(kind, image, *rest, "--stats")
        distance = [s["distance"] for s in done["samples"]]
        for c in range(len(done["channels"])):
            values = [s["values"][c] for s in done["samples"]]
            assert tool_stats(done["stats"], c) == pytest.approx(numpy_stats(distance, values), rel=1e-12, abs=1e-9), args
        # The CSV's table after the profile says the same, and --stats-only alone.
        csv = run(kind, image, *rest, "--stats").stdout
        table = csv.split("\n\n")[1]
        assert table == run(kind, image, *rest, "--stats-only").stdout
        header, row = table.splitlines()
        fields = dict(zip(header.split(","), row.split(",")))
        name = "" if len(done["channels"]) == 1 else "_" + done["channels"][0]
        assert float(fields["mean" + name]) == done["stats"]["mean"][0]
        assert fields["unit"] == (UM if image == noisy else "cm")

    # Every page of a run over the stack, each against its own profile.
    done = profile_json("line", noisy, 2, 3, 37, 20, "--all-pages", "--kymograph", tmp_path / "k.tif", "--stats-only")
    assert "samples" not in done
    assert [p["page"] for p in done["page_stats"]] == [0, 1, 2]
    for page in done["page_stats"]:
        alone = profile_json("line", noisy, 2, 3, 37, 20, "--page", page["page"], "--stats")
        assert page == {"page": page["page"], **alone["stats"]}
    rows = run("line", noisy, 2, 3, 37, 20, "--all-pages", "--kymograph", tmp_path / "k.tif", "--stats-only").stdout
    assert [r.split(",")[0] for r in rows.splitlines()[1:]] == ["0", "1", "2"]
