"""vyrsampler.dask: lazy profiles of stacks, equal to profiling frame by frame."""
import doctest
import gc
import logging
import os
import pathlib
import subprocess

import numpy as np
import pytest

import vyrsampler as vs

dask = pytest.importorskip("dask", reason="vyrsampler.dask needs dask (Debian: python3-dask)")
da = pytest.importorskip("dask.array", reason="vyrsampler.dask needs dask (Debian: python3-dask)")
tifffile = pytest.importorskip("tifffile", reason="read_stack needs tifffile (Debian: python3-tifffile)")
pytest.importorskip("zarr", reason="read_stack needs zarr (Debian: python3-zarr)")

pytestmark = [
    # Computing with threads while the cluster's client exists is what these tests mean to do.
    pytest.mark.filterwarnings("ignore:Running on a single-machine scheduler:UserWarning"),
    pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning"),  # tornado under distributed
]

TIMEOUT = 120  # seconds for one computation on the cluster


@pytest.fixture(scope="module")
def client():
    """A client of two local worker processes, one thread each."""
    distributed = pytest.importorskip(
        "distributed", reason="the cluster tests need dask.distributed (Debian: python3-distributed)"
    )
    cluster = distributed.LocalCluster(
        n_workers=2,
        processes=True,
        threads_per_worker=1,
        host="127.0.0.1",
        dashboard_address=None,
        silence_logs=logging.ERROR,
    )
    try:
        with distributed.Client(cluster, timeout="60s") as client:
            yield client
    finally:
        cluster.close(timeout=60)


def compute(lazy, scheduler, request):
    """The lazy array computed with dask's threads or on the cluster."""
    if scheduler == "threads":
        return lazy.compute(scheduler="threads", num_workers=2)
    future = request.getfixturevalue("client").compute(lazy)
    return future.result(timeout=TIMEOUT)


def frame_by_frame(stack, frame_ndim, profile):
    """profile(frame) of every frame of a numpy stack, the leading axes kept."""
    lead = stack.shape[: stack.ndim - frame_ndim]
    profiles = [np.asarray(profile(stack[index])) for index in np.ndindex(*lead)]
    return np.stack(profiles).reshape(lead + profiles[0].shape)


def assert_same(lazy, want):
    """The lazy array's shape and dtype, before computing, and its values equal want's."""
    assert (lazy.shape, lazy.dtype) == (want.shape, want.dtype)
    got = lazy.compute(scheduler="sync")
    assert got.dtype == want.dtype and got.shape == want.shape
    assert np.array_equal(got, want)


def blank(shape=(256, 256)):
    """An image to define regions on: its pixels are never read."""
    return vs.Image(np.zeros(shape, dtype=np.uint16))


# (row, col) end points for profile_line; (x, y) points for the regions.
SRC, DST = (10, 20), (200, 230)
STACK_CASES = {
    "profile_line width 1": (
        lambda vd, stack: vd.profile_line(stack, SRC, DST),
        lambda frame: vs.profile_line(frame, SRC, DST),
    ),
    "profile_line width 3": (
        lambda vd, stack: vd.profile_line(stack, SRC, DST, linewidth=3),
        lambda frame: vs.profile_line(frame, SRC, DST, linewidth=3),
    ),
    "Line": (
        lambda vd, stack: vd.extract(stack, vs.Line(blank(), (3, 250), (250, 4))),
        lambda frame: vs.Line(vs.Image(frame), (3, 250), (250, 4)).extract(),
    ),
    "Circle": (
        lambda vd, stack: vd.extract(stack, vs.Circle(blank(), (128, 120), (230, 120))),
        lambda frame: vs.Circle(vs.Image(frame), (128, 120), (230, 120)).extract(),
    ),
}


@pytest.fixture(scope="module")
def stack():
    return np.random.default_rng(40).integers(0, 65535, (40, 256, 256), dtype=np.uint16, endpoint=True)


@pytest.mark.parametrize("scheduler", ["threads", "distributed"])
@pytest.mark.parametrize("case", list(STACK_CASES))
def test_a_stack_profiled_lazily_equals_the_frame_loop(vd, stack, case, scheduler, request):
    make, profile = STACK_CASES[case]
    want = frame_by_frame(stack, 2, profile)
    lazy = make(vd, da.from_array(stack, chunks=(8, 256, 256)))
    assert (lazy.shape, lazy.dtype) == (want.shape, want.dtype)
    assert lazy.chunks[0] == (8,) * 5 and lazy.numblocks[1:] == (1,) * (want.ndim - 1)
    got = compute(lazy, scheduler, request)
    assert got.dtype == want.dtype and got.shape == want.shape
    assert np.array_equal(got, want)


# Stacks whose chunks split the frames, and frames of channels: the shape,
# its chunks, channels, and an (x, y) line across the frame.
SPLIT_FRAMES = {
    "two leading axes, frames split in M and N": ((2, 5, 64, 64), (1, 2, 20, 30), False),
    "channels split too": ((7, 48, 40, 3), (3, 48, 16, 2), True),
    "one frame, no leading axis": ((64, 64), (30, 30), False),
}


@pytest.mark.parametrize("case", list(SPLIT_FRAMES))
def test_frames_split_across_chunks_are_rechunked_whole(vd, rng, case):
    shape, chunks, channels = SPLIT_FRAMES[case]
    frame_ndim = 3 if channels else 2
    pixels = rng.integers(0, 65535, shape, dtype=np.uint16, endpoint=True)
    stack = da.from_array(pixels, chunks=chunks)
    lead = len(shape) - frame_ndim
    height, width = shape[lead], shape[lead + 1]
    end = (width - 1, height - 5)
    lazy = vd.extract(stack, vs.Line(blank((height, width)), (0, 2), end), channels=channels)
    assert lazy.chunks[:lead] == stack.chunks[:lead]
    assert_same(lazy, frame_by_frame(pixels, frame_ndim, lambda f: vs.Line(vs.Image(f), (0, 2), end).extract()))
    src, dst = (2, 0), (height - 5, width - 1)
    lazy = vd.profile_line(stack, src, dst, linewidth=3, channels=channels)
    assert_same(lazy, frame_by_frame(pixels, frame_ndim, lambda f: vs.profile_line(f, src, dst, linewidth=3)))


def test_split_frames_of_large_leading_chunks_are_rechunked_within_the_chunk_size(vd, rng):
    # Merging the frames' chunks of 8 leading frames would make chunks of
    # 64 KiB; dask's blockwise would concatenate them whole inside each task
    # (same values), so only the chunks show that the frames were rechunked
    # within the limit of 16 KiB, two 8 KiB frames a chunk.
    pixels = rng.integers(0, 65535, (8, 64, 64), dtype=np.uint16, endpoint=True)
    stack = da.from_array(pixels, chunks=(8, 16, 16))
    line = vs.Line(blank((64, 64)), (0, 2), (63, 59))
    with dask.config.set({"array.chunk-size": "16KiB"}):
        lazy = vd.extract(stack, line)
    assert lazy.chunks[0] == (2, 2, 2, 2)
    assert_same(lazy, frame_by_frame(pixels, 2, lambda f: vs.Line(vs.Image(f), (0, 2), (63, 59)).extract()))


@pytest.mark.parametrize(
    "dtype, kwargs",
    [
        (np.uint16, {}),  # reduced by the mean: float64
        (np.uint16, {"linewidth": 3, "reduce_func": None}),  # unreduced: (n, 3) of the image's dtype
        (np.uint8, {"linewidth": 3, "reduce_func": np.max}),
        (np.float32, {"linewidth": 2, "order": 3, "mode": "constant", "cval": 7.5}),
        (np.uint16, {"linewidth": 3, "reduce_func": np.sqrt}),  # elementwise: unreduced shape
    ],
    ids=["mean", "none", "max u8", "cubic f32 constant", "sqrt"],
)
def test_profile_shape_and_dtype_are_known_before_computing(vd, rng, dtype, kwargs):
    pixels = (rng.random((6, 40, 50)) * 250).astype(dtype)
    lazy = vd.profile_line(da.from_array(pixels, chunks=(4, 40, 50)), (3.5, -2), (30, 47), **kwargs)
    assert_same(lazy, frame_by_frame(pixels, 2, lambda f: vs.profile_line(f, (3.5, -2), (30, 47), **kwargs)))


def test_extraction_options_pass_through(vd, rng):
    pixels = rng.integers(0, 255, (5, 30, 40, 3), dtype=np.uint8, endpoint=True)
    stack = da.from_array(pixels, chunks=(2, 30, 40, 3))
    arc = vs.Arc(vs.Image(np.zeros((30, 40, 3), np.uint8)), (2, 28), (20, 1), (38, 28))
    lazy = vd.extract(stack, arc, channels=True, interpolate=False, dtype=np.float64)
    want = frame_by_frame(
        pixels, 3, lambda f: vs.Arc(vs.Image(f), (2, 28), (20, 1), (38, 28)).extract(False, np.float64)
    )
    assert want.shape == (5, len(arc.samples()), 3)
    assert_same(lazy, want)


def test_a_path_is_rebuilt_on_every_frame(vd, rng):
    pixels = rng.integers(0, 65535, (6, 40, 50), dtype=np.uint16, endpoint=True)
    points = [(0.5, 1.25), (30.2, 38.0), (49.0, 3.5)]
    lazy = vd.extract(da.from_array(pixels, chunks=(4, 40, 50)), vs.Path(blank((40, 50)), points))
    assert_same(lazy, frame_by_frame(pixels, 2, lambda f: vs.Path(vs.Image(f), points).extract()))


def write_stack(path, pixels, **kwargs):
    """pixels as a TIFF file of gray pages, unless kwargs say otherwise."""
    tifffile.imwrite(path, pixels, **{"photometric": "minisblack", **kwargs})
    return str(path)


# A TIFF written by the test: its pixels, how tifffile writes it, and the
# chunks read_stack makes of it with pages_per_chunk 3.
TIFF_CASES = {
    "pages": ((7, 20, 30), {}, ((3, 3, 1), (20,), (30,))),
    "RGB pages": ((4, 20, 30, 3), {"photometric": "rgb"}, ((3, 1), (20,), (30,), (3,))),
    "hyperstack T, Z": ((2, 4, 20, 30), {"imagej": True}, ((1, 1), (3, 1), (20,), (30,))),
    "one page": ((20, 30), {}, ((20,), (30,))),
    "big-endian pages": ((5, 20, 30), {"byteorder": ">"}, ((3, 2), (20,), (30,))),
    "compressed pages": ((5, 20, 30), {"compression": "zlib"}, ((3, 2), (20,), (30,))),
}


def open_paths(path):
    """The file descriptors of this process open on path (Linux)."""
    found = []
    for fd in os.listdir("/proc/self/fd"):
        try:
            if os.readlink(f"/proc/self/fd/{fd}") == path:
                found.append(fd)
        except OSError:  # the descriptor of the listing itself
            pass
    return found


@pytest.mark.parametrize("case", list(TIFF_CASES))
def test_read_stack_reads_the_series_lazily_and_closes_the_file(vd, rng, tmp_path, case):
    shape, options, chunks = TIFF_CASES[case]
    pixels = rng.integers(0, 65535, shape, dtype=np.uint16, endpoint=True)
    path = write_stack(tmp_path / "stack.tif", pixels, **options)
    lazy = vd.read_stack(path, pages_per_chunk=3)
    assert (lazy.shape, lazy.dtype, lazy.chunks) == (pixels.shape, pixels.dtype, chunks)
    got = lazy.compute(scheduler="threads", num_workers=2)  # each thread opens the file for itself
    assert got.dtype == pixels.dtype and np.array_equal(got, pixels)
    if os.path.isdir("/proc/self/fd"):
        assert open_paths(path)  # open while the graph may read again
        del lazy
        gc.collect()
        assert not open_paths(path)


@pytest.mark.parametrize("case", ["pages", "RGB pages", "hyperstack T, Z", "big-endian pages", "compressed pages"])
def test_read_stack_indexes_its_pages_as_numpy_does(vd, rng, tmp_path, case):
    shape, options, _ = TIFF_CASES[case]
    pixels = rng.integers(0, 65535, shape, dtype=np.uint16, endpoint=True)
    path = write_stack(tmp_path / "stack.tif", pixels, **options)
    pages = vd._TiffPages(path, 0, shape, pixels.dtype, vd._identity(os.stat(path)))
    keys = [
        (slice(0, 2),),
        (slice(None, None, 2), slice(3, 17)),
        (-1, slice(None), slice(None, None, 3)),
        (np.int64(1), slice(15, 2, -2)) if case != "compressed pages" else (1, slice(2, 15, 2)),  # zarr: steps >= 1
        (slice(1, 1),),
        (slice(None), 1),
    ]
    for key in keys:
        got = pages[key]
        assert got.dtype == pixels.dtype and got.dtype.byteorder == "=" and np.array_equal(got, pixels[key]), key
    # Uncompressed pages are read straight from the file, compressed ones through tifffile.
    assert isinstance(pages._local.pages, vd._ContiguousPages) == (case != "compressed pages")


def find_vyrsample():
    """The command line tool of the build tree the package comes from."""
    build = pathlib.Path(vs.__file__).resolve().parents[2]
    for name in ("vyrsample", "vyrsample.exe"):
        for folder in ("", "Release", "RelWithDebInfo", "Debug"):
            tool = build / "tools" / "vyrsample" / folder / name
            if tool.is_file():
                return tool
    pytest.skip(f"vyrsample is not built in {build}")


@pytest.mark.parametrize("scheduler", ["threads", "distributed"])
@pytest.mark.parametrize(
    "command, region",
    [
        (["line", "3", "60", "78", "2"], lambda image: vs.Line(image, (3, 60), (78, 2))),
        (["circle", "40", "32", "70", "32"], lambda image: vs.Circle(image, (40, 32), (70, 32))),
    ],
    ids=["line", "circle"],
)
def test_kymograph_of_a_tiff_stack_equals_the_command_line_tools(vd, rng, tmp_path, command, region, scheduler,
                                                                request):
    tool = find_vyrsample()
    pixels = rng.integers(0, 65535, (12, 64, 80), dtype=np.uint16, endpoint=True)
    path = write_stack(tmp_path / "stack.tif", pixels)
    out = tmp_path / "kymograph.tif"
    run = subprocess.run(
        [str(tool), command[0], path, *command[1:], "--all-pages", "--kymograph", str(out)],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        text=True,
        timeout=60,
    )
    assert run.returncode == 0, run.stderr
    kymograph = tifffile.imread(out)  # float32, a row per page
    lazy = vd.extract(vd.read_stack(path, pages_per_chunk=5), region(vs.Image(np.zeros((64, 80), np.uint16))))
    assert (lazy.shape, lazy.dtype) == (kymograph.shape, kymograph.dtype) == ((12, kymograph.shape[1]), np.float32)
    assert np.array_equal(compute(lazy, scheduler, request), kymograph)


# Regions that follow a track: the key frames, and each frame's region as
# the test builds it (coordinates that move by whole and half pixels, so that
# the interpolation is exact in binary and written out here).
TRACK_CASES = {
    # Key frames at 1 and 5 only: frame 0 holds frame 1's line, frame 6
    # frame 5's; between them the line grows by a pixel a frame.
    "line, held before and after": (
        lambda image: vs.InclusiveLine(image, (0, 0), (1, 1)),
        {1: [(2, 3), (18, 3)], 5: [(6, 3), (26, 9)]},
        lambda frame, t: vs.InclusiveLine(frame, (2 + min(max(t, 1), 5) - 1, 3),
                                          (18 + 2 * (min(max(t, 1), 5) - 1), 3 + 1.5 * (min(max(t, 1), 5) - 1))),
        {},
    ),
    "spline": (
        lambda image: vs.Path(image, [(0, 0), (1, 1)], spline=True),
        np.array([[0, 2.5, 3, 12, 9.5, 20, 4, 26, 18], [6, 8.5, 3, 18, 9.5, 26, 4, 32, 18]]),
        lambda frame, t: vs.Path(frame, [(2.5 + t, 3), (12 + t, 9.5), (20 + t, 4), (26 + t, 18)], spline=True),
        {},
    ),
    "round join, a band": (
        lambda image: vs.Path(image, [(0, 0), (1, 1)], join="round", join_width=5),
        {0: [(4, 4), (20, 4), (20, 20)], 2: [(5, 4), (21, 4), (21, 20)], 6: [(5, 6), (21, 6), (21, 22)]},
        lambda frame, t: vs.Path(frame, [(4 + min(t, 2) * 0.5, 4 + max(t - 2, 0) * 0.5),
                                         (20 + min(t, 2) * 0.5, 4 + max(t - 2, 0) * 0.5),
                                         (20 + min(t, 2) * 0.5, 20 + max(t - 2, 0) * 0.5)], join="round", join_width=5),
        {"width": 5, "dtype": np.float64},
    ),
}


@pytest.mark.parametrize("case", list(TRACK_CASES))
def test_a_tracked_region_equals_the_frame_loop(vd, rng, case):
    region, track, frame_region, options = TRACK_CASES[case]
    pixels = rng.random((7, 30, 40), dtype=np.float32)
    lazy = vd.extract(da.from_array(pixels, chunks=(3, 30, 40)), region(vs.Image(pixels[0])), track=track, **options)
    rows = [frame_region(vs.Image(pixels[t]), t).extract(**options) for t in range(7)]
    want = np.full((7, max(len(r) for r in rows)), np.nan, dtype=rows[0].dtype)
    for t, row in enumerate(rows):
        want[t, :len(row)] = row
    assert (lazy.shape, lazy.dtype) == (want.shape, want.dtype)
    assert np.array_equal(lazy.compute(scheduler="threads", num_workers=2), want, equal_nan=True)
    if case.startswith("line"):
        assert len(rows[0]) < len(rows[6])  # rows of other lengths, the shorter ones ending in NaN


@pytest.mark.parametrize(
    "command, region, track",
    [
        (["line"], lambda image: vs.InclusiveLine(image, (0, 0), (1, 1)), [[1, 2, 3, 18, 3], [3, 4.25, 5, 20, 9.5]]),
        (["path", "--spline"], lambda image: vs.Path(image, [(0, 0), (1, 1)], spline=True),
         [[0, 2.5, 3, 12, 9.5, 20, 4, 26, 18], [4, 6.5, 3.5, 16, 9.5, 24.75, 4, 30, 18]]),
    ],
    ids=["line", "spline"],
)
def test_a_tracked_kymograph_equals_the_command_line_tools(vd, rng, tmp_path, command, region, track):
    tool = find_vyrsample()
    pixels = rng.integers(0, 65535, (6, 30, 40), dtype=np.uint16, endpoint=True)
    path = write_stack(tmp_path / "stack.tif", pixels)
    (tmp_path / "track.csv").write_text("".join(",".join(map(str, row)) + "\n" for row in track))
    out = tmp_path / "kymograph.tif"
    run = subprocess.run(
        [str(tool), command[0], path, *command[1:], "--track", str(tmp_path / "track.csv"), "--all-pages",
         "--kymograph", str(out), "-o", os.devnull],
        stderr=subprocess.PIPE, text=True, timeout=60,
    )
    assert run.returncode == 0, run.stderr
    kymograph = tifffile.imread(out)
    lazy = vd.extract(vd.read_stack(path, pages_per_chunk=4), region(vs.Image(pixels[0])), track=np.array(track))
    assert np.array_equal(lazy.compute(), kymograph, equal_nan=True)


def test_refused_tracks(vd):
    stack = da.zeros((4, 20, 30), dtype=np.uint16, chunks=(2, 20, 30))
    line = vs.InclusiveLine(vs.Image(np.zeros((20, 30), np.uint16)), (1, 1), (9, 9))
    path = vs.Path(vs.Image(np.zeros((20, 30), np.uint16)), [(1, 1), (9, 9)], spline=True)
    cases = [
        (stack, line, {2: [(1, 1), (5, 5)], 1: [(1, 1), (5, 5), (6, 6)]}, ValueError, "one count wanted"),
        (stack, line, [[2, 1, 1, 5, 5], [1, 1, 1, 5, 6]], ValueError, "frame 1 does not follow frame 2"),
        (stack, line, [[0, 1, 1, 5, 5, 6, 6]], ValueError, "6 coordinates a key frame, 4 wanted"),
        (stack, path, [[0, 1, 1]], ValueError, "2 coordinates a key frame"),
        (stack, line, [[0.5, 1, 1, 5, 5]], ValueError, "frame 0.5 is not a frame number"),
        (stack, line, [[0, 1, np.nan, 5, 5]], ValueError, "not a finite number"),
        (stack, line, {}, ValueError, "no key frame"),
        (stack, path, [[0, 1, 1, 5, 5, 9, 9], [2, 1, 1, 1, 1, 9, 9]], ValueError,
         "frame 2: cannot sample this Path: two consecutive points"),
        (stack[None], line, [[0, 1, 1, 5, 5]], ValueError, "one axis of frames"),
        (stack, vs.Circle(vs.Image(np.zeros((20, 30), np.uint16)), (9, 9), (12, 9)), [[0, 1, 1, 5, 5]], TypeError,
         "moves a line or a path, not a Circle"),
    ]
    for data, region, track, error, message in cases:
        with pytest.raises(error, match=message):
            vd.extract(data, region, track=track)


def test_refused_arguments(vd, tmp_path):
    stack = da.zeros((4, 20, 30), dtype=np.uint16, chunks=(2, 20, 30))
    line = vs.Line(blank((20, 30)), (0, 0), (29, 19))
    not_tiff = tmp_path / "not.tif"
    not_tiff.write_bytes(b"not a tiff file at all")
    tiff = write_stack(tmp_path / "stack.tif", np.zeros((3, 20, 30), np.uint16))
    cases = [
        (lambda: vd.extract(stack[0, 0], line), ValueError, "stack has 1 dimensions"),
        (lambda: vd.extract(stack[0], line, channels=True), ValueError, r"\(\.\.\., M, N, C\) with channels=True"),
        (lambda: vd.extract(stack, line, channels="yes"), TypeError, "channels must be True or False"),
        (lambda: vd.extract(stack, "line"), TypeError, "region must be a vyrsampler region"),
        (lambda: vd.extract(stack, vs.Line(blank((20, 30)), (0, 0), (40, 19))), ValueError, "cannot sample"),
        (lambda: vd.extract(stack, line, unknown=1), TypeError, "unknown"),
        (lambda: vd.read_stack(tmp_path / "missing.tif"), FileNotFoundError, "missing.tif"),
        (lambda: vd.read_stack(not_tiff), ValueError, "not.tif is not a TIFF file"),
        (lambda: vd.read_stack(tiff, pages_per_chunk=0), ValueError, "pages_per_chunk must be 1 or more"),
        (lambda: vd.read_stack(tiff, pages_per_chunk=True), TypeError, "pages_per_chunk must be an integer"),
        (lambda: vd.read_stack(tiff, series="0"), TypeError, "series must be an integer, not str"),
        (lambda: vd.read_stack(tiff, series=1), ValueError, "series 1 is not in"),
        (lambda: vd.profile_line(stack[0, 0], (0, 0), (5, 5)), ValueError, "stack has 1 dimensions"),
    ]
    for call, error, message in cases:
        with pytest.raises(error, match=message):
            call()


def replace_file(path, pixels):
    """A new file (a new inode) put in place of path, as tools that save through a temporary do."""
    write_stack(path + ".new", pixels)
    os.replace(path + ".new", path)


def rewrite_file(path, pixels):
    """The same file (the same inode) truncated and written again, with a modification time of its own."""
    stat = os.stat(path)
    write_stack(path, pixels)
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1_000_000))


# How a file changes after read_stack: each is refused when the array is
# computed, whether the computation opens the file afresh or reads through
# handles a computation before it kept.
FILE_CHANGES = {
    "another shape": lambda path: write_stack(path, np.zeros((3, 20, 31), np.uint16)),
    "replaced, same shape": lambda path: replace_file(path, np.ones((3, 20, 30), np.uint16)),
    "rewritten in place, same shape": lambda path: rewrite_file(path, np.ones((3, 20, 30), np.uint16)),
}


@pytest.mark.parametrize("computed_before", [False, True], ids=["fresh", "after a computation"])
@pytest.mark.parametrize("change", list(FILE_CHANGES))
def test_a_file_changed_after_read_stack_is_refused_when_read(vd, tmp_path, change, computed_before):
    path = write_stack(tmp_path / "stack.tif", np.zeros((3, 20, 30), np.uint16))
    lazy = vd.read_stack(path)
    if computed_before:  # the threads keep the file open
        assert not lazy.compute(scheduler="threads", num_workers=2).any()
    FILE_CHANGES[change](path)
    for scheduler in ("sync", "threads"):
        with pytest.raises(ValueError, match="has changed"):
            lazy.compute(scheduler=scheduler, num_workers=2)


def test_stubs_match_the_module(vd):
    import ast
    import inspect

    stub = ast.parse(pathlib.Path(vd.__file__).with_suffix(".pyi").read_text())
    functions = {n.name: n.args for n in stub.body if isinstance(n, ast.FunctionDef)}
    assert set(functions) == set(vd.__all__)
    for name, args in functions.items():
        stubbed = [a.arg for a in args.args + args.kwonlyargs] + ([args.kwarg.arg] if args.kwarg else [])
        assert stubbed == list(inspect.signature(getattr(vd, name)).parameters), name


def test_docstrings_have_every_shared_text_filled_in(vd):
    assert [f.__name__ for f in (vd.profile_line, vd.extract, vd.read_stack) if "%(" in f.__doc__] == []


def test_module_examples_run(vd):
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    output = []
    tests = [t for t in finder.find(vd) if t.examples]
    for test in tests:
        runner.run(test, out=output.append)
    assert tests and runner.failures == 0, "".join(output)
