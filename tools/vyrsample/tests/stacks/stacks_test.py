"""Hyperstacks and large stacks through vyrsample, on files tifffile writes.

ImageJ hyperstacks (axes TZCYX) and OME-TIFF in two dimension orders: `info`
prints their axes, --channel/--slice/--frame pick a plane, --all-frames and
--all-slices make kymographs whose rows are the planes' own pixels (read at
the nearest pixel, so exactly equal). BigTIFF, --pages ranges, a truncated
page in the middle of a stack, and the limits on what is held at once (set
low through the tool's environment variables).
"""
import csv
import io
import os
import struct
import subprocess

import numpy as np
import pytest
import tifffile

TOOL = os.environ.get("VYRSAMPLE", "vyrsample")
T, Z, C, H, W = 3, 4, 2, 6, 9


def run(*args, env=None, code=0):
    done = subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=60,
                          env=None if env is None else {**os.environ, **env})
    assert done.returncode == code, done.stderr
    return done


def values(table):
    """The value column of a CSV table, as numbers."""
    return [float(row["value"]) for row in csv.DictReader(io.StringIO(table))]


def hyperstack():
    """T x Z x C x H x W uint16, every pixel different."""
    rng = np.random.default_rng(26)
    return rng.permutation(T * Z * C * H * W).astype(np.uint16).reshape(T, Z, C, H, W)


def write_imagej(path, data):
    tifffile.imwrite(path, data, imagej=True, metadata={"axes": "TZCYX"})


def write_ome(path, data):
    tifffile.imwrite(path, data, ome=True, photometric="minisblack", metadata={"axes": "TZCYX"})


def write_ome_ctz(path, data):
    # Channels slowest, then time, then z: DimensionOrder XYZTC.
    tifffile.imwrite(path, data.transpose(2, 0, 1, 3, 4), ome=True, photometric="minisblack",
                     metadata={"axes": "CTZYX"})


WRITERS = {
    "imagej": (write_imagej, "CZT", "ImageJ description"),
    "ome": (write_ome, "CZT", "OME-XML"),
    "ome-ctz": (write_ome_ctz, "ZTC", "OME-XML"),
}


@pytest.fixture(params=sorted(WRITERS))
def stack(request, tmp_path):
    write, order, source = WRITERS[request.param]
    path = tmp_path / f"{request.param}.tif"
    data = hyperstack()
    write(path, data)
    return path, data, order, source


def test_info_prints_the_axes(stack):
    path, _, order, source = stack
    out = run("info", path).stdout.splitlines()
    assert out[0] == f"{path}: TIFF, {T * Z * C} pages"
    assert out[-1] == f"axes: {C} channels x {Z} slices x {T} frames, pages in {order} order ({source})"


def test_a_plain_stack_has_no_axes(tmp_path):
    tifffile.imwrite(tmp_path / "plain.tif", hyperstack()[0, :, 0], photometric="minisblack", metadata=None)
    out = run("info", tmp_path / "plain.tif").stdout.splitlines()
    assert out[1:] == [f"page {p}: {W} x {H}, 16-bit unsigned, 1 channel (gray)" for p in range(Z)]


def test_a_plane_and_the_kymographs_through_it_are_the_planes_pixels(stack, tmp_path):
    path, data, _, _ = stack
    line = [path, 0, 2, W - 1, 2, "--nearest"]
    # One plane: the table holds its pixels along row 2.
    table = run("line", *line, "--channel", 1, "--slice", 2, "--frame", 1).stdout
    assert values(table) == data[1, 2, 1, 2].tolist()
    # Over time at slice 3, channel 1; over z at frame 2, channel 0.
    cases = [
        (["--all-frames", "--slice", 3, "--channel", 1], data[:, 3, 1, 2]),
        (["--all-slices", "--frame", 2, "--channel", 0], data[2, :, 0, 2]),
        (["--all-frames"], data[:, 0, 0, 2]),
    ]
    for options, expected in cases:
        out = tmp_path / "k.tif"
        run("line", *line, *options, "--kymograph", out, "--workers", 2, "-o", "/dev/null")
        kymograph = tifffile.imread(out)
        assert kymograph.dtype == np.float32
        assert np.array_equal(kymograph, expected.astype(np.float32)), options


def test_planes_beyond_the_axes_and_files_without_them_are_refused(stack, tmp_path):
    path, _, _, _ = stack
    plain = tmp_path / "plain.tif"
    tifffile.imwrite(plain, hyperstack()[0, :, 0], photometric="minisblack", metadata=None)
    line = [0, 2, 5, 2]
    cases = [
        ([path, *line, "--slice", Z], 1, f"--slice {Z}: {path} has {Z} slices (0 to {Z - 1})"),
        ([path, *line, "--channel", 5], 1, f"--channel 5: {path} has {C} channels (0 to {C - 1})"),
        ([path, *line, "--channel", -1], 2, "--channel: '-1' is not an index (0, 1, 2, ...)"),
        ([path, *line, "--all-frames", "--frame", T, "--kymograph", tmp_path / "k.tif"], 2, "--all-frames excludes --frame"),
        ([path, *line, "--frame", 1, "--page", 2], 2, "excludes"),
        ([path, *line, "--all-slices", "--page", 2, "--kymograph", tmp_path / "k.tif"], 2, "excludes"),
        ([plain, *line, "--frame", 0], 1, f"--frame: {plain} declares no hyperstack axes"),
        ([plain, *line, "--all-slices", "--kymograph", tmp_path / "k.tif"], 1, "--all-slices: "),
        ([path, *line, "--kymograph", tmp_path / "k.tif"], 2, "--kymograph requires --all-pages, --pages"),
    ]
    for args, code, message in cases:
        err = run("line", *args, code=code).stderr
        assert message in err, (args, err)
        assert len(err.splitlines()) == 1, err
    assert not (tmp_path / "k.tif").exists()


def test_measure_reads_each_roi_on_its_planes_page(tmp_path):
    imagej = pytest.importorskip("vyrsampler.imagej")
    path = tmp_path / "hyper.tif"
    data = hyperstack()
    write_imagej(path, data)
    plain = tmp_path / "plain.tif"
    tifffile.imwrite(plain, data.reshape(-1, H, W)[:6], photometric="minisblack", metadata=None)

    def line(name, position):
        return imagej.Roi(name, "line", [(0.0, 2.0), (W - 1.0, 2.0)], position=position)

    rois = tmp_path / "set.zip"
    # position: (stack, channel, slice, frame), 1-based, 0 where not set.
    imagej.write_rois(rois, [line("plane", (0, 2, 3, 1)), line("frame", (0, 0, 0, 3)), line("beyond", (0, 1, 1, T + 1)),
                             line("stack", (5, 0, 0, 0))])

    def measured(image, *options, code=1):
        done = run("measure", image, "--rois", rois, "--nearest", *options, code=code)
        rows = {}
        for row in csv.DictReader(io.StringIO(done.stdout)):
            rows.setdefault((row["roi"], int(row["page"])), []).append(float(row["value"]))
        return rows, done.stderr.splitlines()

    def page(c, z, t):
        return c + C * (z + Z * t)

    rows, err = measured(path)
    assert rows == {("plane", page(1, 2, 0)): data[0, 2, 1, 2].tolist(),
                    ("frame", page(0, 0, 2)): data[2, 0, 0, 2].tolist(),
                    ("stack", 4): data.reshape(-1, H, W)[4, 2].tolist()}
    assert err == [f"vyrsample: {path}: beyond: frame {T + 1} of its position is beyond the {T} frames of the image's axes"]
    # An axis the position leaves at 0 runs over all its planes with --all-pages.
    rows, _ = measured(path, "--all-pages")
    frame = sorted(p for roi, p in rows if roi == "frame")
    assert frame == sorted(page(c, z, 2) for c in range(C) for z in range(Z))
    assert rows[("plane", page(1, 2, 0))] == data[0, 2, 1, 2].tolist()
    # Without axes only the stack position counts, as for any plain stack.
    rows, err = measured(plain, code=0)
    assert sorted(rows) == [("beyond", 0), ("frame", 0), ("plane", 0), ("stack", 4)]
    assert rows[("plane", 0)] == data[0, 0, 0, 2].tolist()
    assert rows[("stack", 4)] == data.reshape(-1, H, W)[4, 2].tolist()
    assert err == []


def test_a_roi_track_on_a_hyperstack_keys_frames(tmp_path):
    # Key frames at frames 1 and 3 (from 1): every page of frame t, whatever
    # its channel and slice, is read along frame t's line.
    imagej = pytest.importorskip("vyrsampler.imagej")
    path = tmp_path / "hyper.tif"
    write_imagej(path, hyperstack())

    def line(name, x0, x1, position):
        return imagej.Roi(name, "line", [(x0, 1.0), (x1, 4.0)], position=position)

    rois = tmp_path / "track.zip"
    imagej.write_rois(rois, [line("late", 3.0, 8.0, (0, 2, 1, 3)), line("early", 1.0, 6.0, (0, 0, 0, 1))])
    regions = tmp_path / "regions.csv"
    run("line", path, "--track", rois, "--all-pages", "--kymograph", tmp_path / "k.tif", "--track-regions", regions,
        "-o", os.devnull)
    x0 = {0: "1", 1: "2", 2: "3"}
    x1 = {0: "6", 1: "7", 2: "8"}
    # Pages in CZT order: page c + C (z + Z t).
    want = [f"{c + C * (z + Z * t)},{x0[t]},1,{x1[t]},4" for t in range(T) for z in range(Z) for c in range(C)]
    assert regions.read_text().splitlines() == ["page,x0,y0,x1,y1", *want]
    # Regions placed some by frame, some by stack position, and a frame beyond the axes.
    cases = [
        ([line("a", 1.0, 6.0, (0, 0, 0, 1)), line("b", 2.0, 6.0, (4, 0, 0, 0))], "placed one way wanted"),
        ([line("a", 1.0, 6.0, (0, 0, 0, T + 1))], f"'a' frame {T + 1} of its position is beyond the {T} frames"),
        ([line("a", 1.0, 6.0, (0, 1, 1, 2)), line("b", 2.0, 6.0, (0, 2, 1, 2))], "'b' lies on frame 1 as 'a' does"),
    ]
    for set_, message in cases:
        imagej.write_rois(rois, set_)
        err = run("line", path, "--track", rois, "--all-pages", "--kymograph", tmp_path / "k2.tif", code=1).stderr
        assert message in err and len(err.splitlines()) == 1, err
    assert not (tmp_path / "k2.tif").exists()


def plain_stack(pages, height=5, width=7):
    return np.stack([(np.arange(height * width, dtype=np.uint16).reshape(height, width) + 100 * p)
                     for p in range(pages)])


def test_a_bigtiff_and_page_ranges(tmp_path):
    data = plain_stack(9)
    path = tmp_path / "big.tif"
    tifffile.imwrite(path, data, bigtiff=True, photometric="minisblack", metadata=None)
    assert open(path, "rb").read(4) == b"II\x2b\x00"
    line = [path, 0, 1, 6, 1, "--nearest"]
    cases = [
        (["--all-pages"], list(range(9))),
        (["--pages", "2:7:2"], [2, 4, 6]),
        (["--pages", ":3"], [0, 1, 2]),
        (["--pages", "6:"], [6, 7, 8]),
    ]
    for options, pages in cases:
        for workers in (1, 3):
            out = tmp_path / "k.tif"
            run("line", *line, *options, "--kymograph", out, "--workers", workers, "-o", "/dev/null")
            assert np.array_equal(tifffile.imread(out), data[pages, 1].astype(np.float32)), (options, workers)
    for text, code, message in [("5:5", 1, "an empty range"), ("0:10", 1, "has 9 pages (0 to 8)"),
                                ("1:2:0", 2, "is not a range"), ("a:b", 2, "is not a range")]:
        err = run("line", *line, "--pages", text, "--kymograph", tmp_path / "r.tif", code=code).stderr
        assert f"--pages" in err and message in err, err


def test_a_truncated_page_in_the_middle_is_named_and_nothing_is_written(tmp_path):
    path = tmp_path / "cut.tif"
    tifffile.imwrite(path, plain_stack(8), photometric="minisblack", metadata=None)
    # Page 5's pixels are said to lie beyond the end of the file.
    with tifffile.TiffFile(path) as tif:
        offset = tif.pages[5].tags["StripOffsets"]
        assert offset.count == 1
        where = offset.valueoffset
    with open(path, "r+b") as f:
        f.seek(where)
        f.write(struct.pack("<I", os.path.getsize(path) + 4096))
    out = tmp_path / "k.tif"
    for workers in (1, 3):
        err = run("line", path, 0, 1, 6, 1, "--all-pages", "--kymograph", out, "--workers", workers,
                  "-o", tmp_path / "t.csv", code=1).stderr
        assert f"{path}: truncated or corrupt TIFF: page 5: " in err, err
        assert len(err.splitlines()) == 1, err
        assert sorted(p.name for p in tmp_path.iterdir()) == ["cut.tif"]
    # The pages before it are whole.
    run("line", path, 0, 1, 6, 1, "--pages", "0:5", "--kymograph", out, "-o", "/dev/null")


def test_the_limits_are_a_page_and_what_is_held_not_the_file(tmp_path):
    path = tmp_path / "stack.tif"
    data = plain_stack(40, 100, 50)  # 10,000 bytes a page, 400,000 in all
    tifffile.imwrite(path, data, photometric="minisblack", metadata=None)
    out = tmp_path / "k.tif"
    line = ["line", path, 0, 3, 49, 3, "--nearest", "--all-pages", "--kymograph", out, "-o", "/dev/null"]
    # The kymograph (40 x 50 float32, 8,000 bytes) and two pages fit 28,000.
    limits = {"VYRSAMPLE_MAX_HELD_BYTES": "28000"}
    run(*line, "--workers", 2, env=limits)
    assert np.array_equal(tifffile.imread(out), data[:, 3].astype(np.float32))
    assert run("info", path, env=limits).stdout.count("\npage ") == 40
    out.unlink()
    err = run(*line, "--workers", 3, env=limits, code=1).stderr
    assert err == ("vyrsample: --kymograph: the kymograph (8000 bytes) and 3 pages of 10000 bytes (one a worker) "
                   "held at once, more than the limit of 28000 bytes\n")
    err = run(*line, env={"VYRSAMPLE_MAX_PAGE_BYTES": "9999"}, code=1).stderr
    assert "page 0 declares 50 x 100 pixels" in err and "more than the limit of 9999 bytes per page" in err, err
    err = run(*line, env={"VYRSAMPLE_MAX_HELD_BYTES": "12k"}, code=1).stderr
    assert err == "vyrsample: VYRSAMPLE_MAX_HELD_BYTES: '12k' is not a positive byte count\n"
    assert not out.exists()
