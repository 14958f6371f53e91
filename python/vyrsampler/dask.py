"""Profiles of image stacks too large for memory, on dask arrays.

A stack is a dask array of shape (..., M, N) or, with ``channels=True``,
(..., M, N, C): any number of leading axes (time, z, position) in front of
2-D frames. The functions here return lazy dask arrays of one profile per
frame, the leading axes kept, and add no scheduler of their own: dask's
threaded scheduler or a dask.distributed cluster runs the frames.

    >>> import numpy as np
    >>> import dask.array as da
    >>> import vyrsampler
    >>> import vyrsampler.dask as vd
    >>> stack = da.from_array(np.arange(4 * 8 * 8, dtype=np.uint16).reshape(4, 8, 8), chunks=(2, 8, 8))
    >>> line = vyrsampler.Line(vyrsampler.Image(np.zeros((8, 8), np.uint16)), (0, 1), (7, 1))
    >>> kymograph = vd.extract(stack, line)        # lazy: nothing read yet
    >>> kymograph.shape, kymograph.dtype
    ((4, 8), dtype('float32'))
    >>> kymograph[2].compute().tolist()
    [136.0, 137.0, 138.0, 139.0, 140.0, 141.0, 142.0, 143.0]

Frames: a 2-D frame is the last two axes; ``channels=True`` makes the last
axis the channels, so the frame is the last three. The keyword decides, never
the shape: scikit-image's ``profile_line`` reads a 3-D array as (M, N, C),
while a 3-D stack is more often (T, M, N), and nothing in the shape tells the
two apart.

Chunks: every task profiles whole frames. Chunks may split the leading axes
in any way; a stack whose frames are split along M, N or C is first
rechunked so that each chunk holds whole frames (its leading chunks kept
when the merged chunks stay within dask's ``array.chunk-size``, else chosen
by dask within it).

What each task carries is small and pickles: the line's end points and
options, or a region's class, logical coordinates and samples, computed
once when the graph is built. The extension releases the GIL for large
extractions (its threshold, in samples), so threads overlap on long
profiles; short ones, and tifffile's reading, hold it, and processes
(dask.distributed) are what makes them scale. Processes need vyrsampler
importable on every worker, and for `read_stack` and `read_zarr` the file or
store at the same path.
"""
import collections
import collections.abc
import copy
import importlib
import itertools
import json
import math
import operator
import os
import pickle
import threading
import weakref

import numpy as np

try:
    import dask
    import dask.array as da
    from dask.base import tokenize
    from dask.highlevelgraph import HighLevelGraph
    from dask.utils import parse_bytes
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError(
        "vyrsampler.dask needs dask (Debian: python3-dask): " + str(error)
    ) from error

from . import Image, InclusiveLine, Line, Path, Region, Sampled
from ._docs import filled

__all__ = ["extract", "profile_line", "read_stack", "read_zarr"]


def _package():
    """The package vyrsampler, looked up when a frame is profiled."""
    return importlib.import_module(__package__ or "vyrsampler")


# --- frames and chunks -------------------------------------------------------


def _as_stack(stack, channels, what):
    """The stack as a dask array and the number of axes of one frame."""
    if not isinstance(channels, (bool, np.bool_)):
        raise TypeError(f"{what}: channels must be True or False, not {type(channels).__name__}")
    if not isinstance(stack, da.Array):
        stack = da.asarray(stack)
    frame_ndim = 3 if channels else 2
    if stack.ndim < frame_ndim:
        form = "(..., M, N, C) with channels=True" if channels else "(..., M, N)"
        raise ValueError(f"{what}: stack has {stack.ndim} dimensions, a stack is {form}")
    for axis in range(stack.ndim - frame_ndim, stack.ndim):
        if math.isnan(stack.shape[axis]):
            raise ValueError(f"{what}: stack has an unknown size along frame axis {axis}")
    return stack, frame_ndim


def _whole_frames(stack, frame_ndim):
    """The stack rechunked, when it must be, so that every chunk holds whole frames."""
    lead = stack.ndim - frame_ndim
    if all(len(c) == 1 for c in stack.chunks[lead:]):
        return stack
    frame_bytes = math.prod(stack.shape[lead:]) * stack.dtype.itemsize
    widest = math.prod(max(c, default=0) for c in stack.chunks[:lead]) * frame_bytes
    limit = parse_bytes(dask.config.get("array.chunk-size"))
    leading = stack.chunks[:lead] if widest <= limit else ("auto",) * lead
    return stack.rechunk(tuple(leading) + (-1,) * frame_ndim)


def _apply_frames(block, per_frame, lead, out_shape, out_dtype):
    """Profiles every frame of one block: (leading..., frame...) -> (leading..., profile...)."""
    out = np.empty(block.shape[:lead] + out_shape, dtype=out_dtype)
    for index in np.ndindex(*block.shape[:lead]):
        try:
            profile = np.asarray(per_frame(block[index]))
            if profile.shape != out_shape or profile.dtype != out_dtype:
                raise ValueError(
                    f"the profile has shape {profile.shape} and dtype {profile.dtype}, that of a frame "
                    f"of zeros had {out_shape} and {out_dtype}: every frame must give the same"
                )
        except Exception as error:
            if hasattr(error, "add_note"):  # Python 3.11
                error.add_note(f"while profiling frame {index} of a chunk of the stack")
            raise
        out[index] = profile
    return out


def _map_frames(stack, frame_ndim, per_frame, name):
    """The lazy stack of per_frame(frame) for every frame of the stack.

    The profile's shape and dtype come from one call on a frame of zeros of
    the stack's frame shape and dtype, so the result's meta is exact before
    anything is read, and bad arguments fail here, not on a worker.
    """
    stack = _whole_frames(stack, frame_ndim)
    lead = stack.ndim - frame_ndim
    probe = per_frame(np.zeros(stack.shape[lead:], dtype=stack.dtype))
    if not isinstance(probe, (np.ndarray, np.generic)):
        raise TypeError(f"{name}: a frame's profile is a {type(probe).__name__}, not one numpy array")
    out_shape, out_dtype = np.shape(probe), probe.dtype
    token = tokenize(stack.name, per_frame, frame_ndim)
    return stack.map_blocks(
        _apply_frames,
        per_frame,
        lead,
        out_shape,
        out_dtype,
        name=f"vyrsampler-{name.replace('_', '-')}-{token}",
        chunks=stack.chunks[:lead] + tuple((n,) for n in out_shape),
        drop_axis=list(range(lead, stack.ndim)),
        new_axis=list(range(lead, lead + len(out_shape))),
        dtype=out_dtype,
        meta=np.empty((0,) * (lead + len(out_shape)), dtype=out_dtype),
    )


# --- profile_line ------------------------------------------------------------


class _LineProfile:
    """vyrsampler.profile_line of one frame, with the arguments of the call."""

    def __init__(self, src, dst, linewidth, order, mode, cval, reduce_func):
        # Copies: the caller may change a list or array after the graph is built.
        self.args = copy.deepcopy((src, dst, linewidth))
        self.kwargs = {"order": order, "mode": mode, "cval": cval, "reduce_func": reduce_func}

    def __call__(self, frame):
        return _package().profile_line(frame, *self.args, **self.kwargs)

    def __dask_tokenize__(self):
        return ("vyrsampler.profile_line", tokenize(self.args), tokenize(self.kwargs))


@filled
def profile_line(stack, src, dst, linewidth=1, order=None, mode="reflect", cval=0.0, *, reduce_func=np.mean,
                 channels=False):
    """The profile of every frame of a stack along one scan line, lazily.

    Equal, frame by frame, to ``vyrsampler.profile_line(frame, src, dst,
    linewidth, order, mode, cval, reduce_func=reduce_func)``: the same (row,
    col) coordinates, defaults, values and dtype.

    Parameters
    ----------
    %(stack)s
    %(line_ends)s
    %(linewidth)s
    %(line_order)s
    %(line_mode)s
    %(line_cval)s
    %(reduce_func)s
    %(channels)s

    Returns
    -------
    dask.array.Array
        Shape (..., ) + the profile's own shape, ``(n,)`` or ``(n, C)`` for a
        reduced profile; its shape, dtype and chunks are known before anything
        is computed (from one profile of a frame of zeros). One chunk per
        chunk of the stack; a stack whose frames are split along M, N or C is
        first rechunked to whole frames.

    Raises
    ------
    ValueError, TypeError
        For a stack of too few dimensions, and whatever
        ``vyrsampler.profile_line`` raises for the arguments (raised here,
        when the graph is built).
    """
    stack, frame_ndim = _as_stack(stack, channels, "profile_line")
    per_frame = _LineProfile(src, dst, linewidth, order, mode, cval, reduce_func)
    return _map_frames(stack, frame_ndim, per_frame, "profile_line")


# --- extract -----------------------------------------------------------------


class _RegionProfile:
    """A region's extraction on one frame, rebuilt there from what defines it.

    A region with logical coordinates (Line, Circle, Arc) is rebuilt from its
    class and coordinates, and its samples, computed once here, are
    installed, as the command line tool hands page 0's samples to the region
    of each page. Another region (a path through points in floats, whose
    samples follow from its points) is rebuilt from its pickled state with
    the frame's image in place of its own.
    """

    def __init__(self, region, options):
        if not isinstance(region, Sampled):
            raise TypeError(f"extract: region must be a vyrsampler region or path, not {type(region).__name__}")
        self.region_type = type(region)
        self.options = dict(options)
        self.coords = self.samples = self.state = None
        if isinstance(region, Region):
            self.coords = region.logical_coords
            samples = np.array(region.samples(), dtype=np.float64)  # ValueError when it cannot be sampled
            samples.flags.writeable = False
            self.samples = samples
        else:  # a Path: (image, points)
            self.state = region.__getstate__()[1:]

    def __call__(self, frame):
        if self.state is None:
            region = self.region_type(Image(frame), self.coords)
            region.set_samples(self.samples)
        else:
            region = self.region_type.__new__(self.region_type)
            region.__setstate__((Image(frame),) + self.state)
        return region.extract(**self.options)

    def __dask_tokenize__(self):
        # RoiCoords and states pickle as their values: points, thickness, label.
        return (self.region_type.__module__, self.region_type.__qualname__, pickle.dumps(self.coords),
                tokenize(self.samples), pickle.dumps(self.state), tokenize(self.options))


def _track_coords(track, frames, points):
    """The track's coordinates on each of `frames` frames, (frames, points, 2)
    float64: key frames as a mapping {frame: points} or a (K, 1 + 2 n) array
    of rows frame, x0, y0, x1, y1, ...; linear between key frames, held
    before the first and after the last. `points` is the count a region
    needs (0: any count of two or more, the same in every key frame)."""
    if isinstance(track, collections.abc.Mapping):
        rows = []
        for frame, coords in track.items():
            flat = np.asarray(coords, dtype=np.float64).reshape(-1)
            rows.append((frame, flat))
        rows.sort(key=lambda row: row[0])
        frames_given = [frame for frame, _ in rows]
        sizes = {flat.size for _, flat in rows}
        if len(sizes) > 1:
            raise ValueError(f"extract: track: key frames of {sorted(sizes)} coordinates, one count wanted")
        coords = np.stack([flat for _, flat in rows]) if rows else np.empty((0, 0))
    else:
        table = np.asarray(track, dtype=np.float64)
        if table.ndim != 2 or table.shape[1] < 1:
            raise ValueError(f"extract: track: an array of shape {table.shape}, (K, 1 + 2 n) wanted "
                             "(rows frame, x0, y0, x1, y1, ...)")
        frames_given = list(table[:, 0])
        coords = table[:, 1:]
    if len(frames_given) == 0:
        raise ValueError("extract: track: no key frame")
    for k, frame in enumerate(frames_given):
        if isinstance(frame, (bool, np.bool_)) or not np.isfinite(frame) or frame != int(frame) or frame < 0:
            raise ValueError(f"extract: track: frame {frame!r} is not a frame number (0, 1, 2, ...)")
        if k > 0 and frame <= frames_given[k - 1]:
            raise ValueError(f"extract: track: frame {int(frame)} does not follow frame {int(frames_given[k - 1])}: "
                             "key frames go in increasing frame order")
    count = coords.shape[1]
    if count % 2 != 0 or count < 4 or (points and count != 2 * points):
        wanted = f"{2 * points}" if points else "an even number of at least 4"
        raise ValueError(f"extract: track: {count} coordinates a key frame, {wanted} wanted (x and y of each point)")
    if not np.all(np.isfinite(coords)):
        raise ValueError("extract: track: a coordinate that is not a finite number")
    keys = [int(frame) for frame in frames_given]
    out = np.empty((frames, count), dtype=np.float64)
    for t in range(frames):
        # As the command line tool's track: a key frame's own coordinates on
        # its frame, before + (after - before) * u between two.
        if t <= keys[0]:
            out[t] = coords[0]
            continue
        if t >= keys[-1]:
            out[t] = coords[-1]
            continue
        k = next(k for k in range(1, len(keys)) if t <= keys[k])
        if t == keys[k]:
            out[t] = coords[k]
        else:
            u = (t - keys[k - 1]) / (keys[k] - keys[k - 1])
            out[t] = coords[k - 1] + (coords[k] - coords[k - 1]) * u
    out = out.reshape(frames, count // 2, 2)
    out.flags.writeable = False
    return out


class _TrackProfile:
    """The region of each frame from a track, on that frame, extracted.

    A line (Line or InclusiveLine) becomes an InclusiveLine through each
    frame's two points; a path a Path through each frame's points with the
    region's own spline and join options (its pickled state with the points
    replaced).
    """

    def __init__(self, region, coords, options):
        if isinstance(region, (Line, InclusiveLine)):
            self.region_type, self.rest = InclusiveLine, ()
        elif isinstance(region, Path):
            self.region_type, self.rest = type(region), tuple(region.__getstate__()[2:])
        else:
            raise TypeError(f"extract: track= moves a line or a path, not a {type(region).__name__}")
        self.coords = coords
        self.options = dict(options)
        self.out_shape = self.out_dtype = None

    def region(self, frame, t):
        region = self.region_type.__new__(self.region_type)
        region.__setstate__((Image(frame), self.coords[t]) + self.rest)
        return region

    def __dask_tokenize__(self):
        return (self.region_type.__qualname__, tokenize(self.coords), pickle.dumps(self.rest),
                tokenize(self.options))


def _apply_track(block, profile, block_info=None):
    """Profiles the frames of one block, each along its own region, the rows
    of shorter regions ending in NaN."""
    start = block_info[0]["array-location"][0][0]
    out = np.full((block.shape[0],) + profile.out_shape, np.nan, dtype=profile.out_dtype)
    for i in range(block.shape[0]):
        values = np.asarray(profile.region(block[i], start + i).extract(**profile.options))
        if values.dtype != profile.out_dtype or values.shape[1:] != profile.out_shape[1:]:
            raise ValueError(f"extract: frame {start + i}: a profile of shape {values.shape} and dtype {values.dtype}, "
                             f"the others {profile.out_shape[1:]} after the samples and {profile.out_dtype}")
        out[i, :values.shape[0]] = values
    return out


def _extract_track(stack, frame_ndim, region, track, options):
    if stack.ndim != frame_ndim + 1:
        raise ValueError(f"extract: track= needs one axis of frames before each frame, the stack has "
                         f"{stack.ndim - frame_ndim}")
    frames = stack.shape[0]
    if math.isnan(frames):
        raise ValueError("extract: track= needs the number of frames of the stack")
    profile = _TrackProfile(region, None, options)
    coords = _track_coords(track, frames, 2 if profile.region_type is InclusiveLine else 0)
    profile.coords = coords
    stack = _whole_frames(stack, frame_ndim)
    zeros = np.zeros(stack.shape[1:], dtype=stack.dtype)
    counts = []
    for t in range(frames):
        try:
            counts.append(len(profile.region(zeros, t).samples()))
        except ValueError as error:
            raise ValueError(f"extract: track: frame {t}: {error}") from error
    probe = np.asarray(profile.region(zeros, 0).extract(**profile.options))
    width = max(counts, default=probe.shape[0])
    profile.out_shape, profile.out_dtype = (width,) + probe.shape[1:], probe.dtype
    if len(set(counts)) > 1 and not np.issubdtype(probe.dtype, np.floating):
        raise ValueError(f"extract: track: the frames' regions have {min(counts)} to {max(counts)} samples, and "
                         f"{probe.dtype} holds no NaN to end the shorter rows")
    token = tokenize(stack.name, profile, frame_ndim)
    return stack.map_blocks(
        _apply_track,
        profile,
        name=f"vyrsampler-extract-track-{token}",
        chunks=stack.chunks[:1] + tuple((n,) for n in profile.out_shape),
        drop_axis=list(range(1, stack.ndim)),
        new_axis=list(range(1, 1 + len(profile.out_shape))),
        dtype=profile.out_dtype,
        meta=np.empty((0,) * (1 + len(profile.out_shape)), dtype=profile.out_dtype),
    )


@filled
def extract(stack, region, *, channels=False, track=None, **options):
    """A region's profile through every frame of a stack, lazily.

    The region is defined once, on an image of its own (any image of the
    frames' size: its pixels are not read). Its samples are computed once,
    here, and installed in a region of the same class and coordinates on each
    frame (a path through float points is rebuilt from its points), which is
    then extracted with ``options``: frame by frame, the result equals
    ``region.extract(**options)`` on that frame. Stacked, the profiles of a
    2-D stack (pages, M, N) are its kymograph: one row per page.

    Parameters
    ----------
    %(stack)s
    region : Sampled: Line, Circle, Arc, Path or InclusiveLine
        Defines the path; a region that cannot be sampled raises ValueError
        here.
    %(channels)s
    track : mapping or array, optional
        Key frames of a region that moves through a stack of one axis of
        frames, (T, M, N) or (T, M, N, C): ``{frame: points}`` (points as
        (x, y) pairs) or a (K, 1 + 2 n) array of rows ``frame, x0, y0, x1,
        y1, ...``, frames whole numbers in increasing order. The points of
        each frame run linearly from one key frame to the next and are held
        before the first and after the last; the region of frame t is made
        through them as the command line tool's ``--track`` makes it: a Line
        or InclusiveLine gives an InclusiveLine (two points), a Path a Path
        of the same spline and join options. The region given only tells the
        kind and options. The result is as wide as the longest frame's
        profile; shorter rows end in NaN.
    **options
        Passed to the region's ``extract`` (``interpolate=``, ``dtype=``, and
        whatever else it takes), which must give one array a frame.

    Returns
    -------
    dask.array.Array
        Shape (..., ) + the region's profile shape, ``(n,)`` or ``(n, C)``;
        dtype as ``Sampled.extract`` gives (float32 by default, float64 for a
        float64 stack), both known before anything is computed.
    """
    stack, frame_ndim = _as_stack(stack, channels, "extract")
    if track is not None:
        return _extract_track(stack, frame_ndim, region, track, options)
    per_frame = _RegionProfile(region, options)
    return _map_frames(stack, frame_ndim, per_frame, "extract")


# --- read_stack --------------------------------------------------------------


def _close_all(handles):
    """Closes what a _TiffPages opened: the zarr store first, then the file."""
    while handles:
        handles.pop().close()


def _identity(stat):
    """What tells one file from another at a path: inode, size, modification time.

    Not the device: a network filesystem's device number is given by each
    client when it mounts it, so the same file has another one on each
    machine of a cluster, while its inode, size and modification time come
    from the server.
    """
    return (stat.st_ino, stat.st_size, stat.st_mtime_ns)


class _ContiguousPages:
    """The pages of an uncompressed series stored one after another, read
    straight into the result with os.preadv (the kernel copies them without
    the GIL) and byte-swapped if the file's byte order is not the machine's.
    Indexed by integers and slices, as dask indexes its chunks."""

    def __init__(self, fd, offset, shape, frame_ndim, file_dtype):
        self.fd, self.offset, self.shape = fd, offset, tuple(shape)
        self.lead = len(self.shape) - frame_ndim
        self.file_dtype = np.dtype(file_dtype)
        if self.file_dtype.isnative:  # '=', not the order spelt out, as tifffile gives it
            self.file_dtype = self.file_dtype.newbyteorder("=")
        self.frame_bytes = self.file_dtype.itemsize * math.prod(self.shape[self.lead :])

    def _read(self, view, position):
        while view.nbytes:
            got = os.preadv(self.fd, [view], position)
            if got <= 0:
                raise ValueError(f"read_stack: the file ended {position} bytes in, inside its pages")
            view, position = view[got:], position + got

    def __getitem__(self, key):
        key = key if isinstance(key, tuple) else (key,)
        simple = all(isinstance(k, slice) or (isinstance(k, (int, np.integer)) and not isinstance(k, bool)) for k in key)
        if not simple or len(key) > len(self.shape):
            raise IndexError(f"read_stack reads its pages by integers and slices, not {key!r}")
        key = key + (slice(None),) * (len(self.shape) - len(key))
        # The frames the leading indices select, in C order.
        ranges = []
        for k, n in zip(key[: self.lead], self.shape):
            if isinstance(k, slice):
                ranges.append(np.arange(*k.indices(n)))
            else:
                i = operator.index(k)
                if not -n <= i < n:
                    raise IndexError(f"index {i} is out of bounds for an axis of size {n}")
                ranges.append(np.array([i % n]))
        frames = self.shape[self.lead :]
        if ranges:
            flat = np.ravel_multi_index(np.meshgrid(*ranges, indexing="ij"), self.shape[: self.lead]).ravel()
        else:
            flat = np.zeros(1, np.intp)
        out = np.empty((flat.size,) + frames, self.file_dtype)
        raw = out.reshape(-1).view(np.uint8).reshape(flat.size, self.frame_bytes)
        # Runs of consecutive frames, one read each.
        cuts = np.flatnonzero(np.diff(flat) != 1) + 1
        for start, end in zip(np.concatenate(([0], cuts)), np.concatenate((cuts, [flat.size]))):
            if end > start:
                self._read(memoryview(raw[start:end]).cast("B"), self.offset + int(flat[start]) * self.frame_bytes)
        if not self.file_dtype.isnative:
            out = out.byteswap().view(self.file_dtype.newbyteorder("="))
        out = out.reshape(tuple(len(r) for r in ranges) + frames)
        return out[tuple(slice(None) if isinstance(k, slice) else 0 for k in key[: self.lead]) + key[self.lead :]]


class _TiffPages:
    """The pages of one TIFF series as an array that dask can slice.

    Only the path, the file's identity and the series' shape and dtype
    pickle: every process opens the file itself, reads it through
    _ContiguousPages or tifffile's zarr store, and closes it when its copy of this object goes. Each thread that
    reads opens the file once for itself: tifffile serialises the reads of
    one open file, and the threads of dask's scheduler would otherwise read
    one at a time. Every task carries the object (a few hundred bytes
    pickled), so that no task depends on another a lost worker may have
    held; a process that unpickles them shares one copy among its tasks
    (see _shared_tiff_pages).

    The file read is the file read_stack measured, or none: the identity
    (inode, size, modification time) of what each thread opens, and
    of what the path names before and after each chunk is read, must be the
    one recorded, or ValueError says that the file has changed. A file
    replaced or rewritten between computations never mixes its frames with
    those of the file it replaced.
    """

    def __init__(self, path, series, shape, dtype, identity):
        self.path, self.series = path, series
        self.shape, self.dtype = tuple(shape), np.dtype(dtype)
        self.identity = tuple(identity)
        self.ndim = len(self.shape)
        self._lock = threading.Lock()
        self._handles = []  # everything opened, by any thread, to close
        self._local = threading.local()
        weakref.finalize(self, _close_all, self._handles)

    def __reduce__(self):
        return _shared_tiff_pages, (self.path, self.series, self.shape, self.dtype.str, self.identity)

    def _changed(self, why):
        return ValueError(f"read_stack: {self.path} has changed since the array was made: {why}; "
                          "call read_stack again to read the file as it is now")

    def _check(self, stat):
        if _identity(stat) != self.identity:
            raise self._changed("another inode, size or modification time")

    def _open(self):
        """The zarr array of the series, opened by this thread."""
        import tifffile
        import zarr

        try:
            file = open(self.path, "rb")
        except FileNotFoundError:
            raise self._changed("it is gone") from None
        try:
            self._check(os.fstat(file.fileno()))
            tif = tifffile.TiffFile(file)  # closes nothing it did not open: the file is closed here
        except BaseException:
            file.close()
            raise
        try:
            series = tif.series[self.series] if self.series < len(tif.series) else None
            if series is None or tuple(series.shape) != self.shape or series.dtype != self.dtype:
                now = "gone" if series is None else f"now {tuple(series.shape)} {series.dtype}"
                raise self._changed(f"series {self.series} is {now}, it was {self.shape} {self.dtype}")
            offset = series.dataoffset  # set where the pages lie uncompressed, one after another
            frame_ndim = min(len(series.keyframe.shape), len(self.shape))
            file_dtype = self.dtype.newbyteorder(tif.byteorder)
            if offset is not None and offset + self.dtype.itemsize * math.prod(self.shape) <= self.identity[2]:
                with self._lock:
                    self._handles += [file, tif]
                return _ContiguousPages(file.fileno(), offset, self.shape, frame_ndim, file_dtype)
            store = series.aszarr(chunkmode=2, maxworkers=1)  # a page per zarr chunk
        except BaseException:
            tif.close()
            file.close()
            raise
        with self._lock:
            self._handles += [file, tif, store]
        return zarr.open(store, mode="r")

    def _stat_path(self):
        try:
            return os.stat(self.path)
        except FileNotFoundError:
            raise self._changed("it is gone") from None

    def __getitem__(self, key):
        # The path still names the file this thread opened (checked when it
        # opened it), before and after the pages are read.
        self._check(self._stat_path())
        pages = getattr(self._local, "pages", None)
        if pages is None:
            pages = self._local.pages = self._open()
        values = pages[key]
        self._check(self._stat_path())
        return values


# The _TiffPages this process unpickled, the most recently used last.
_SHARED_PAGES = collections.OrderedDict()
_SHARED_LOCK = threading.Lock()
_SHARED_MOST = 8


def _shared_tiff_pages(path, series, shape, dtype, identity):
    """The one _TiffPages of this process for a file, as unpickled.

    Each task of a cluster's worker unpickles its own; they share this one,
    which opens the file once for each thread and keeps it open for the next
    task. The files of the last few stacks read stay open, the older ones
    close when their last task lets them go.
    """
    key = (path, series, tuple(shape), np.dtype(dtype).str, tuple(identity))
    with _SHARED_LOCK:
        pages = _SHARED_PAGES.pop(key, None)
        if pages is None:
            pages = _TiffPages(path, series, shape, dtype, identity)
        _SHARED_PAGES[key] = pages
        while len(_SHARED_PAGES) > _SHARED_MOST:
            _SHARED_PAGES.popitem(last=False)
    return pages


def _read_pages(pages, key):
    """The pages of one chunk.

    Not one of dask's own getters, which dask keeps as tasks of their own:
    this one it fuses with what is done to the chunk, one task a chunk.
    """
    return pages[key]


def read_stack(path, *, pages_per_chunk=1, series=0):
    """A TIFF stack as a lazy dask array, read a few pages at a time.

    The array is the series as ``tifffile.imread(path, series=series)`` gives
    it, in shape, dtype and values, with length-1 axes dropped: (pages, M, N)
    for a plain stack, (pages, M, N, C) for interleaved channels, more
    leading axes for a hyperstack. Nothing is read until it is computed: each
    chunk reads its pages (uncompressed pages stored one after another
    straight from the file, without the GIL; others through tifffile's zarr
    store), so a file larger than memory can be profiled.

    Parameters
    ----------
    path : str or os.PathLike
        The file. It is opened here, for its shape, and closed; each process
        that computes chunks opens it again (once for each thread that
        reads), at this path made absolute, and closes it when the graph is
        done with it (a cluster's worker keeps the files of the last eight
        stacks it read open for its next tasks). Every read checks that the path still names the file
        measured here (its inode, size and modification time):
        dask.distributed workers need that very file at the same path (a
        shared filesystem that keeps inodes, not a copy of the file).
    pages_per_chunk : int, keyword only
        Pages (frames) per chunk along the last leading axis; 1 by default.
        The other leading axes have chunks of 1, the frame axes are whole.
    series : int, keyword only
        The series of the file (tifffile's), 0 by default.

    Returns
    -------
    dask.array.Array

    Raises
    ------
    FileNotFoundError
        When there is no file at path.
    ValueError
        For a file that is not a TIFF file, a series that is not in it,
        pages_per_chunk below 1; at compute time, for a file that has changed
        since (replaced, rewritten, touched, gone): nothing of it is read,
        and no result mixes its frames with those of the file it replaced.
    """
    import tifffile

    path = os.path.abspath(os.fspath(path))
    for name, value in (("pages_per_chunk", pages_per_chunk), ("series", series)):
        try:
            if isinstance(value, (bool, np.bool_)):
                raise TypeError
            operator.index(value)
        except TypeError:
            raise TypeError(f"read_stack: {name} must be an integer, not {type(value).__name__}") from None
    pages_per_chunk, series = operator.index(pages_per_chunk), operator.index(series)
    if pages_per_chunk < 1:
        raise ValueError(f"read_stack: pages_per_chunk must be 1 or more, not {pages_per_chunk}")
    file = open(path, "rb")
    try:
        # The identity of the file whose shape is read here: every read later
        # checks that it reads this file.
        identity = _identity(os.fstat(file.fileno()))
        try:
            tif = tifffile.TiffFile(file)
        except tifffile.TiffFileError as error:
            raise ValueError(f"read_stack: {path} is not a TIFF file that can be read: {error}") from error
    except BaseException:
        file.close()
        raise
    with file, tif:
        if not 0 <= series < len(tif.series):
            raise ValueError(f"read_stack: series {series} is not in {path}, which has {len(tif.series)}")
        pages = tif.series[series]
        shape, dtype = tuple(pages.shape), pages.dtype
        frame_ndim = min(len(pages.keyframe.shape), len(shape))
    lead = len(shape) - frame_ndim
    chunks = tuple(
        (pages_per_chunk if axis == lead - 1 else 1) if axis < lead else -1 for axis in range(len(shape))
    )
    name = "vyrsampler-read-stack-" + tokenize(path, series, shape, dtype.str, chunks, identity)
    return da.from_array(
        _TiffPages(path, series, shape, dtype, identity),
        chunks=chunks,
        name=name,
        lock=False,
        asarray=False,
        fancy=False,
        getitem=_read_pages,
        inline_array=True,  # in every task: none depends on a task of another worker
        meta=np.empty((0,) * len(shape), dtype=dtype),
    )


# --- read_zarr ---------------------------------------------------------------

# The identity of a file that is not there; no file has inode 0.
_ABSENT = (0, 0, 0)
_MASK = (1 << 64) - 1


def _store_identity(stat):
    """_identity as three unsigned 64-bit numbers, as a table of a store's chunk files holds them."""
    return tuple(v & _MASK for v in _identity(stat))


def _path_identity(path):
    try:
        return _store_identity(os.stat(path))
    except FileNotFoundError:
        return _ABSENT


class _ZarrBlock:
    """What one task of read_zarr's array reads: a block of whole frames of one Zarr v2 array.

    What pickles is the array's directory, its shape, dtype, chunks and
    chunk key separator, the identity (inode, size, modification time) of
    its .zarray file, and that of each chunk file the block reads, taken by
    read_zarr (a chunk that was never written, read as the fill value, as
    absent). A task needs nothing else, from no other task: a worker that is
    lost loses its own tasks only. Each read opens the array afresh, through
    a store that reads each file once, whole, and checks that the file it
    read is the one recorded: metadata or a chunk rewritten, replaced,
    removed or newly written since raises ValueError, so no result mixes the
    chunks of two versions of the array. No file stays open.
    """

    def __init__(self, folder, shape, dtype, chunks, separator, nested, metadata, identities, origin):
        self.folder = folder
        self.shape, self.dtype, self.chunks = tuple(shape), np.dtype(dtype), tuple(chunks)
        self.separator = separator  # of the chunk keys zarr asks for
        self.nested = bool(nested)  # a chunk's file is in a folder for each axis but the last
        self.metadata = dict(metadata)  # file name -> identity
        self.identities = identities  # uint64, the block's part of the chunk grid + (3,)
        self.origin = tuple(origin)  # the grid index of identities[0, 0, ...]

    def __getstate__(self):
        return {"folder": self.folder, "shape": self.shape, "dtype": self.dtype.str, "chunks": self.chunks,
                "separator": self.separator, "nested": self.nested, "metadata": self.metadata,
                "identities": self.identities, "origin": self.origin}

    def __setstate__(self, state):
        self.__init__(**state)

    def __dask_tokenize__(self):
        return (self.folder, self.shape, self.dtype.str, self.chunks, self.separator, self.nested,
                sorted(self.metadata.items()), tokenize(self.identities), self.origin)

    def changed(self, why):
        return ValueError(f"read_zarr: {self.folder} has changed since the array was made: {why}; "
                          "call read_zarr again to read the store as it is now")

    def expected(self, key):
        """The identity recorded for a key of the store; KeyError for a key that is not the block's."""
        if key in self.metadata:
            return self.metadata[key]
        parts = key.split(self.separator)
        if len(parts) == len(self.shape) and all(p.isdigit() for p in parts):
            index = tuple(int(p) - o for p, o in zip(parts, self.origin))
            if all(0 <= i < n for i, n in zip(index, self.identities.shape)):
                return tuple(int(v) for v in self.identities[index])
        raise KeyError(key)

    def file(self, key):
        """The file of a key of the store."""
        if key in self.metadata or not self.nested:
            return os.path.join(self.folder, *key.split("/"))
        return os.path.join(self.folder, *key.split(self.separator))

    def open(self):
        """The zarr array, read through a _CheckedStore."""
        import zarr

        array = zarr.open_array(store=_checked_store(self), mode="r")
        if (array.shape, array.chunks) != (self.shape, self.chunks) or array.dtype.newbyteorder("=") != self.dtype:
            raise self.changed(f"the array is now {array.shape} {array.dtype} in chunks of {array.chunks}")
        return array


def _read_block(block, key):
    """The values of one block of read_zarr's array, in native byte order."""
    return np.asarray(block.open()[key]).astype(block.dtype, copy=False)


_store_class = None


def _checked_store(frames):
    """A read-only zarr store of a _ZarrBlock's array that reads only the files the block recorded."""
    global _store_class
    if _store_class is None:
        from zarr.storage import BaseStore

        class _CheckedStore(BaseStore):
            _readable, _writeable, _listable, _erasable = True, False, False, False

            def __init__(self, frames):
                self.frames = frames

            def __getitem__(self, key):
                frames = self.frames
                expected = frames.expected(key)
                path = frames.file(key)
                if expected == _ABSENT:
                    if os.path.lexists(path):
                        raise frames.changed(f"{key} has been written")
                    raise KeyError(key)
                try:
                    file = open(path, "rb")
                except FileNotFoundError:
                    raise frames.changed(f"{key} is gone") from None
                with file:
                    # What was read is what was recorded: before and after the read.
                    for when in ("opened", "read"):
                        if when == "read":
                            data = file.read()
                        if _store_identity(os.fstat(file.fileno())) != expected:
                            raise frames.changed(f"{key} is another file or was rewritten")
                return data

            def __contains__(self, key):
                try:
                    return self.frames.expected(key) != _ABSENT
                except KeyError:
                    return False

            def __iter__(self):
                return iter(key for key, identity in self.frames.metadata.items() if identity != _ABSENT)

            def __len__(self):
                return sum(1 for _ in self)

            def __setitem__(self, key, value):
                raise PermissionError(f"read_zarr: {self.frames.folder} is read only")

            __delitem__ = __setitem__

        _store_class = _CheckedStore
    return _store_class(frames)


def _read_json(path, what):
    """The JSON object of a metadata file and the identity of the file it was read from."""
    with open(path, "rb") as file:
        identity = _store_identity(os.fstat(file.fileno()))
        try:
            value = json.loads(file.read())
        except ValueError as error:
            raise ValueError(f"read_zarr: {path} is not JSON: {error}") from None
    if not isinstance(value, dict):
        raise ValueError(f"read_zarr: {path} is not a JSON object of {what}")
    return value, identity


def _ome_axes(attrs, ndim, where):
    """The axes of an OME-Zarr image from its multiscales metadata, checked: names, one per dimension."""
    multiscale = attrs["multiscales"][0]
    axes = multiscale.get("axes")
    if axes is None:  # versions before 0.3: five dimensions, always in this order
        axes = list("tczyx")[-ndim:] if ndim == 5 else None
        if axes is None:
            raise ValueError(f"read_zarr: {where} declares no axes and has {ndim} dimensions, not 5")
    names, kinds = [], []
    for axis in axes:
        name = axis.get("name") if isinstance(axis, dict) else axis
        if not isinstance(name, str):
            raise ValueError(f"read_zarr: {where} has an axis without a name: {axis!r}")
        names.append(name)
        kinds.append(axis.get("type") if isinstance(axis, dict) else None)
    if len(names) != ndim:
        raise ValueError(f"read_zarr: {where} declares {len(names)} axes {tuple(names)} for {ndim} dimensions")
    space = [kind == "space" if kind is not None else name in ("x", "y", "z") for name, kind in zip(names, kinds)]
    if ndim < 2 or not (space[-2] and space[-1]):
        raise ValueError(f"read_zarr: {where} has the axes {tuple(names)}: the frames need two space axes last")
    return tuple(names)


def _find_array(root, component):
    """The directory of the array to read and, for an OME-Zarr image, its axes."""
    parts = [p for p in (component or "").replace(os.sep, "/").split("/") if p]
    if any(p in (".", "..") for p in parts):
        raise ValueError(f"read_zarr: component {component!r} is not a path inside the store")
    if not os.path.isdir(root):
        if not os.path.exists(root):
            raise FileNotFoundError(f"read_zarr: no such store: {root}")
        raise ValueError(f"read_zarr: {root} is not a directory (a Zarr directory store)")
    node = os.path.join(root, *parts)
    if os.path.isfile(os.path.join(node, ".zarray")):
        return node, None, {}
    if os.path.isfile(os.path.join(node, "zarr.json")):
        raise ValueError(f"read_zarr: {node} is a Zarr v3 node; only Zarr v2 is read")
    if not os.path.isfile(os.path.join(node, ".zgroup")):
        raise ValueError(f"read_zarr: {node} is not a Zarr v2 array or group")
    attrs, identity = ({}, _ABSENT)
    if os.path.isfile(os.path.join(node, ".zattrs")):
        attrs, identity = _read_json(os.path.join(node, ".zattrs"), "attributes")
    multiscales = attrs.get("multiscales")
    if not multiscales:
        arrays = sorted(e.name for e in os.scandir(node) if os.path.isfile(os.path.join(e.path, ".zarray")))
        groups = sorted(e.name for e in os.scandir(node) if os.path.isfile(os.path.join(e.path, ".zgroup")))
        raise ValueError(f"read_zarr: {node} is a Zarr group, not an image; pass component= naming one of "
                         f"its arrays {arrays} or groups {groups}")
    try:
        level0 = multiscales[0]["datasets"][0]["path"]
        if not isinstance(level0, str) or any(p in (".", "..") for p in level0.split("/")):
            raise TypeError
    except (KeyError, IndexError, TypeError):
        raise ValueError(f"read_zarr: {node}/.zattrs has multiscales without a first dataset's path "
                         "inside the image") from None
    folder = os.path.join(node, *[p for p in level0.split("/") if p])
    if not os.path.isfile(os.path.join(folder, ".zarray")):
        raise ValueError(f"read_zarr: {node}: the first dataset of its multiscales, {level0!r}, is not an array")
    return folder, attrs, {os.path.join(node, ".zattrs"): identity}


def read_zarr(path, component=None):
    """A Zarr v2 array or OME-Zarr image as a lazy dask array, whole frames a chunk.

    Parameters
    ----------
    path : str or os.PathLike
        A Zarr v2 directory store: an array, a group, or an OME-Zarr image
        (a group whose ``multiscales`` metadata names its levels), made
        absolute. Each process that computes chunks opens it again at that
        path; nothing stays open between reads.
    component : str, optional
        The path of an array or OME-Zarr image inside the store (as
        ``"a/b"``); the store itself by default.

    Returns
    -------
    dask.array.Array
        The array's values, shape and dtype (in native byte order) as zarr
        reads them; of an OME-Zarr image, its first multiscale's first level
        (full resolution), every axis its metadata declares in its order,
        (t, c, z, y, x) or fewer. The frames are the last two axes, whole in
        each chunk; the other axes have the Zarr chunks (merged or split only
        when a chunk of whole frames would exceed dask's
        ``array.chunk-size``). Pass ``channels=True`` to the profiles for an
        array whose last axis holds a pixel's channels.

    Raises
    ------
    FileNotFoundError
        When there is nothing at path.
    ValueError
        For a path or component that is not a Zarr v2 array or image (a
        plain group names its arrays), an OME-Zarr image whose axes are not
        one per dimension with two space axes last, metadata zarr cannot
        read; at compute time, for a store that has changed since: every
        file read (the array's metadata, each chunk) must be the file
        recorded here, by inode, size and modification time, and a chunk
        absent here must still be absent.
    """
    root = os.path.abspath(os.fspath(path))
    if component is not None and not isinstance(component, str):
        raise TypeError(f"read_zarr: component must be a str, not {type(component).__name__}")
    folder, attrs, group_metadata = _find_array(root, component)
    meta, identity = _read_json(os.path.join(folder, ".zarray"), "array metadata")
    try:
        shape, chunks = tuple(meta["shape"]), tuple(meta["chunks"])
        dtype = np.dtype(meta["dtype"]) if isinstance(meta["dtype"], str) else None
        separator = meta.get("dimension_separator") or "."
        if separator not in (".", "/"):
            raise TypeError
        # An older zarr's nested store declares no separator, its chunks in folders.
        nested = separator == "/" or ("dimension_separator" not in meta and len(shape) > 1 and any(
            e.name.isdigit() and e.is_dir() for e in os.scandir(folder)))
        if (dtype is None or dtype.kind not in "biuf" or len(shape) != len(chunks)
                or not all(isinstance(n, int) and n >= 0 for n in shape)
                or not all(isinstance(n, int) and n > 0 for n in chunks)):
            raise TypeError
    except (KeyError, TypeError):
        raise ValueError(f"read_zarr: {folder}/.zarray is not the metadata of a Zarr v2 array of numbers") from None
    if len(shape) < 2:
        raise ValueError(f"read_zarr: {folder} has {len(shape)} dimensions, frames need 2")
    if attrs:  # an OME-Zarr image: its axes are checked, and kept in their order
        _ome_axes(attrs, len(shape), next(iter(group_metadata)))
    metadata = {".zarray": identity, ".zattrs": _path_identity(os.path.join(folder, ".zattrs"))}
    grid = tuple(-(-n // c) for n, c in zip(shape, chunks))
    identities = np.zeros(grid + (3,), dtype=np.uint64)
    dtype = dtype.newbyteorder("=")
    files = _ZarrBlock(folder, shape, dtype, chunks, separator, nested, metadata, identities[:0],
                       (0,) * len(shape))
    for index in itertools.product(*map(range, grid)):
        identities[index] = _path_identity(files.file(separator.join(map(str, index))))
    try:  # what zarr refuses (a codec it lacks, bad metadata) is refused here
        files.open()
    except Exception as error:
        if str(error).startswith("read_zarr:"):
            raise
        raise ValueError(f"read_zarr: zarr cannot read {folder}: {error}") from error
    lead = len(shape) - 2
    dask_chunks = tuple(chunks[:lead]) + (-1, -1)
    frame_bytes = math.prod(shape[lead:]) * dtype.itemsize
    widest = math.prod(min(c, n) for c, n in zip(chunks[:lead], shape)) * frame_bytes
    if widest > parse_bytes(dask.config.get("array.chunk-size")):
        dask_chunks = ("auto",) * lead + (-1, -1)
    dask_chunks = da.core.normalize_chunks(dask_chunks, shape, dtype=dtype, previous_chunks=chunks)
    name = "vyrsampler-read-zarr-" + tokenize(folder, shape, dtype.str, chunks, dask_chunks, metadata,
                                              sorted(group_metadata.items()), identities)
    # One task a block, each carrying what it reads (no task shared by all:
    # a lost worker takes no other worker's input with it).
    starts = [np.cumsum((0,) + c).tolist() for c in dask_chunks]
    graph = {}
    for index in itertools.product(*(range(len(c)) for c in dask_chunks)):
        key = tuple(slice(starts[a][i], starts[a][i + 1]) for a, i in enumerate(index))
        lo = tuple(k.start // c for k, c in zip(key, chunks))
        hi = tuple(-(-k.stop // c) for k, c in zip(key, chunks))
        part = identities[tuple(slice(a, b) for a, b in zip(lo, hi))]
        block = _ZarrBlock(folder, shape, dtype, chunks, separator, nested, metadata, part, lo)
        graph[(name,) + index] = (_read_block, block, key)
    return da.Array(HighLevelGraph.from_collections(name, graph, dependencies=()), name, dask_chunks,
                    meta=np.empty((0,) * len(shape), dtype=dtype))
