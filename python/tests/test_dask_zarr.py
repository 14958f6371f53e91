"""vyrsampler.dask.read_zarr: Zarr v2 arrays and OME-Zarr images, read lazily and checked."""
import json
import os
import pickle

import numpy as np
import pytest

import vyrsampler as vs

da = pytest.importorskip("dask.array", reason="vyrsampler.dask needs dask (Debian: python3-dask)")
zarr = pytest.importorskip("zarr", reason="read_zarr needs zarr (Debian: python3-zarr)")
numcodecs = pytest.importorskip("numcodecs", reason="zarr needs numcodecs (Debian: python3-numcodecs)")


def write_array(path, pixels, chunks, **options):
    array = zarr.open_array(str(path), mode="w", shape=pixels.shape, chunks=chunks, dtype=pixels.dtype, **options)
    array[...] = pixels
    return array


def write_ome(path, pixels, axes, version="0.4", chunks=None):
    """An OME-Zarr image: level 0 the pixels, level 1 every other pixel of the frames."""
    group = zarr.open_group(str(path), mode="w")
    levels = [pixels, pixels[..., ::2, ::2]]
    for level, values in enumerate(levels):
        group.create_dataset(str(level), data=values, chunks=chunks or values.shape)
    multiscale = {"version": version, "datasets": [{"path": str(level)} for level in range(len(levels))]}
    if axes is not None:
        multiscale["axes"] = axes
    group.attrs["multiscales"] = [multiscale]
    return path


def axes04(names):
    kinds = {"t": "time", "c": "channel", "z": "space", "y": "space", "x": "space"}
    return [{"name": n, "type": kinds[n]} for n in names]


def pixels_of(rng, shape, dtype=np.uint16):
    return rng.integers(0, 65535, shape, endpoint=True).astype(dtype)


# A store written here, the component read, the values read_zarr must give
# and the chunks it makes: zarr's leading chunks, whole frames.
def plain_split_frames(tmp, rng):
    pixels = pixels_of(rng, (7, 40, 50), ">u2")  # big-endian: read as native uint16
    write_array(tmp / "a.zarr", pixels, (3, 16, 16), compressor=numcodecs.Zlib(level=1))
    return "a.zarr", None, pixels.astype(np.uint16), ((3, 3, 1), (40,), (50,))


def nested_fortran_partly_written(tmp, rng):
    pixels = pixels_of(rng, (2, 5, 30, 20), np.float32)
    array = zarr.open_array(str(tmp / "n.zarr"), mode="w", shape=pixels.shape, chunks=(1, 2, 30, 20),
                            dtype=np.float32, order="F", dimension_separator="/", fill_value=-3.5)
    array[:, :2] = pixels[:, :2]  # the other chunks are never written: the fill value
    expected = np.full(pixels.shape, -3.5, np.float32)
    expected[:, :2] = pixels[:, :2]
    return "n.zarr", None, expected, ((1, 1), (2, 2, 1), (30,), (20,))


def nested_without_a_declared_separator(tmp, rng):
    """As an older zarr's nested store wrote it: chunks in folders, no dimension_separator in .zarray."""
    pixels = pixels_of(rng, (3, 10, 12))
    write_array(tmp / "old.zarr", pixels, (1, 5, 12), dimension_separator="/")
    meta = json.loads((tmp / "old.zarr" / ".zarray").read_text())
    del meta["dimension_separator"]
    (tmp / "old.zarr" / ".zarray").write_text(json.dumps(meta))
    return "old.zarr", None, pixels, ((1, 1, 1), (10,), (12,))


def array_in_a_group(tmp, rng):
    pixels = pixels_of(rng, (4, 12, 9), np.uint8)
    group = zarr.open_group(str(tmp / "g.zarr"), mode="w")
    group.create_group("sub").create_dataset("frames", data=pixels, chunks=(2, 12, 9))
    group.create_dataset("other", data=np.zeros((3, 3)))
    return "g.zarr", "sub/frames", pixels, ((2, 2), (12,), (9,))


def ome_tczyx(tmp, rng):
    pixels = pixels_of(rng, (2, 3, 4, 24, 20))
    write_ome(tmp / "o.zarr", pixels, axes04("tczyx"), chunks=(1, 1, 2, 12, 10))
    return "o.zarr", None, pixels, ((1, 1), (1, 1, 1), (2, 2), (24,), (20,))


def ome_in_a_plate_v03(tmp, rng):
    pixels = pixels_of(rng, (3, 2, 16, 16))
    zarr.open_group(str(tmp / "p.zarr"), mode="w").create_group("A/1")
    write_ome(tmp / "p.zarr" / "A" / "1", pixels, list("czyx"), version="0.3")
    return "p.zarr", "A/1", pixels, ((3,), (2,), (16,), (16,))


def ome_v01_implicit_axes(tmp, rng):
    pixels = pixels_of(rng, (1, 2, 3, 10, 12))
    write_ome(tmp / "v.zarr", pixels, None, version="0.1")
    return "v.zarr", None, pixels, ((1,), (2,), (3,), (10,), (12,))


STORES = [plain_split_frames, nested_fortran_partly_written, nested_without_a_declared_separator, array_in_a_group,
          ome_tczyx, ome_in_a_plate_v03, ome_v01_implicit_axes]


@pytest.mark.parametrize("store", STORES, ids=[s.__name__ for s in STORES])
def test_read_zarr_gives_the_arrays_values_in_whole_frame_chunks(vd, rng, tmp_path, store):
    name, component, expected, chunks = store(tmp_path, rng)
    lazy = vd.read_zarr(tmp_path / name, component)
    assert (lazy.shape, lazy.dtype, lazy.chunks) == (expected.shape, expected.dtype, chunks)
    # As a process of a cluster gets it: the store's path and what was recorded, pickled.
    copy = pickle.loads(pickle.dumps(lazy))
    for got in (lazy.compute(scheduler="threads", num_workers=2), copy.compute(scheduler="sync")):
        assert got.dtype == expected.dtype and np.array_equal(got, expected)


def test_profiles_of_a_zarr_stack_equal_the_frame_loop(vd, rng, tmp_path):
    pixels = pixels_of(rng, (2, 5, 48, 40))
    write_ome(tmp_path / "o.zarr", pixels, axes04("tzyx"), chunks=(1, 2, 16, 40))
    stack = vd.read_zarr(tmp_path / "o.zarr")
    line = vs.Line(vs.Image(np.zeros((48, 40), np.uint16)), (0, 3), (39, 44))
    lazy = vd.extract(stack, line)
    want = np.stack([vs.Line(vs.Image(f), (0, 3), (39, 44)).extract() for f in pixels.reshape(10, 48, 40)])
    assert lazy.shape == (2, 5, want.shape[1])
    assert np.array_equal(lazy.compute(scheduler="threads", num_workers=2), want.reshape(lazy.shape))
    band = vd.profile_line(stack, (2, 1), (45, 37), linewidth=3)
    want = np.stack([vs.profile_line(f, (2, 1), (45, 37), linewidth=3) for f in pixels.reshape(10, 48, 40)])
    assert np.array_equal(band.compute(scheduler="sync"), want.reshape(band.shape))


def test_chunks_of_frames_beyond_the_chunk_size_are_split(vd, rng, tmp_path):
    import dask

    pixels = pixels_of(rng, (8, 32, 32))  # zarr chunks of 8 frames: 16 KiB
    write_array(tmp_path / "a.zarr", pixels, (8, 32, 32))
    with dask.config.set({"array.chunk-size": "4KiB"}):
        lazy = vd.read_zarr(tmp_path / "a.zarr")
    assert lazy.chunks == ((2, 2, 2, 2), (32,), (32,))
    assert np.array_equal(lazy.compute(scheduler="threads"), pixels)


def rewrite_in_place(path):
    """The same file (inode) written again with the same bytes and a later modification time."""
    data = path.read_bytes()
    stat = os.stat(path)
    path.write_bytes(data)
    os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1_000_000))


# How a store changes after read_zarr, each refused when the array is computed.
STORE_CHANGES = {
    "a chunk written again by zarr": lambda z, p: z.__setitem__((0, 0, 0), 1),
    "a chunk rewritten in place, same bytes": lambda z, p: rewrite_in_place(p / "1.0.0"),
    "a chunk removed": lambda z, p: os.remove(p / "1.0.0"),
    "a chunk written where there was none": lambda z, p: z.__setitem__((5, 0, 0), 1),
    "the array resized": lambda z, p: z.resize(8, 20, 30),
}


@pytest.mark.parametrize("computed_before", [False, True], ids=["fresh", "after a computation"])
@pytest.mark.parametrize("change", list(STORE_CHANGES))
def test_a_store_changed_after_read_zarr_is_refused_when_read(vd, tmp_path, change, computed_before):
    path = tmp_path / "a.zarr"
    array = zarr.open_array(str(path), mode="w", shape=(6, 20, 30), chunks=(2, 20, 30), dtype=np.uint16)
    array[:4] = 7  # chunk 2.0.0 is never written
    lazy = vd.read_zarr(path)
    copy = pickle.loads(pickle.dumps(lazy))
    if computed_before:
        assert lazy.sum().compute(scheduler="threads") == 7 * 4 * 20 * 30
    STORE_CHANGES[change](array, path)
    for arr in (lazy, copy):
        with pytest.raises(ValueError, match="has changed since the array was made"):
            arr.compute(scheduler="sync")


def test_refused_stores(vd, tmp_path):
    def json_file(path, value):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps(value))

    (tmp_path / "file.zarr").write_bytes(b"not a directory")
    (tmp_path / "empty.zarr").mkdir()
    json_file(tmp_path / "v3.zarr" / "zarr.json", {"zarr_format": 3, "node_type": "array"})
    group = zarr.open_group(str(tmp_path / "g.zarr"), mode="w")
    group.create_dataset("a", data=np.zeros((2, 3)))
    group.create_group("b")
    write_array(tmp_path / "line.zarr", np.zeros(5, np.uint8), (5,))
    write_array(tmp_path / "codec.zarr", np.zeros((4, 4), np.uint8), (4, 4))
    meta = json.loads((tmp_path / "codec.zarr" / ".zarray").read_text())
    json_file(tmp_path / "codec.zarr" / ".zarray", {**meta, "compressor": {"id": "no-such-codec"}})
    json_file(tmp_path / "text.zarr" / ".zarray", {**meta, "dtype": "<U4"})
    json_file(tmp_path / "separator.zarr" / ".zarray", {**meta, "dimension_separator": "./"})
    pixels = np.zeros((2, 3, 8, 8), np.uint8)
    write_ome(tmp_path / "short.zarr", pixels, axes04("zyx"))
    write_ome(tmp_path / "last.zarr", pixels, [{"name": "y", "type": "space"}, {"name": "x", "type": "space"},
                                               {"name": "c", "type": "channel"}, {"name": "z", "type": "space"}])
    write_ome(tmp_path / "old.zarr", pixels, None, version="0.2")
    outside = zarr.open_group(str(tmp_path / "outside.zarr"), mode="w")
    outside.attrs["multiscales"] = [{"version": "0.4", "axes": axes04("yx"), "datasets": [{"path": "../line.zarr"}]}]
    cases = [
        ((tmp_path / "missing.zarr",), FileNotFoundError, "no such store: .*missing.zarr"),
        ((tmp_path / "file.zarr",), ValueError, "file.zarr is not a directory"),
        ((tmp_path / "empty.zarr",), ValueError, "empty.zarr is not a Zarr v2 array or group"),
        ((tmp_path / "v3.zarr",), ValueError, "Zarr v3 node; only Zarr v2"),
        ((tmp_path / "g.zarr",), ValueError, r"a Zarr group, not an image; .* arrays \['a'\] or groups \['b'\]"),
        ((tmp_path / "g.zarr", "b"), ValueError, "a Zarr group, not an image"),
        ((tmp_path / "g.zarr", "../g.zarr"), ValueError, "not a path inside the store"),
        ((tmp_path / "g.zarr", 0), TypeError, "component must be a str, not int"),
        ((tmp_path / "line.zarr",), ValueError, "has 1 dimensions, frames need 2"),
        ((tmp_path / "codec.zarr",), ValueError, "zarr cannot read .*codec.zarr"),
        ((tmp_path / "text.zarr",), ValueError, "not the metadata of a Zarr v2 array of numbers"),
        ((tmp_path / "separator.zarr",), ValueError, "not the metadata of a Zarr v2 array of numbers"),
        ((tmp_path / "short.zarr",), ValueError, r"declares 3 axes \('z', 'y', 'x'\) for 4 dimensions"),
        ((tmp_path / "last.zarr",), ValueError, "the frames need two space axes last"),
        ((tmp_path / "old.zarr",), ValueError, "declares no axes and has 4 dimensions, not 5"),
        ((tmp_path / "outside.zarr",), ValueError, "without a first dataset's path inside the image"),
    ]
    for args, error, message in cases:
        with pytest.raises(error, match=message):
            vd.read_zarr(*args)
