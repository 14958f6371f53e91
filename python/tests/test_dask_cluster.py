"""vyrsampler.dask on a cluster of its own processes: a scheduler and two workers started from the command line.

Everything listens on 127.0.0.1 only. Every process started here is killed
when its test ends, passed or failed; the scheduler also stops by itself
when idle, and a worker when it has lost its scheduler.
"""
import json
import os
import pathlib
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import vyrsampler as vs

da = pytest.importorskip("dask.array", reason="vyrsampler.dask needs dask (Debian: python3-dask)")
distributed = pytest.importorskip("distributed", reason="the cluster needs dask.distributed (python3-distributed)")
tifffile = pytest.importorskip("tifffile", reason="read_stack needs tifffile (Debian: python3-tifffile)")
zarr = pytest.importorskip("zarr", reason="read_zarr needs zarr (Debian: python3-zarr)")

pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

STARTUP = 30  # seconds for the scheduler and the workers to come up
TIMEOUT = 30  # seconds for one computation
DELAY = 0.05  # seconds each chunk of the slow stack waits before it is profiled


class Cluster:
    """A scheduler and its workers, each a command line process of its own."""

    def __init__(self, folder):
        self.folder = folder
        package = str(pathlib.Path(vs.__file__).resolve().parents[1])  # the folder that holds vyrsampler/
        paths = [package] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
        self.env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths))
        self.processes = {}  # name -> Popen
        self.client = None

    def start(self, name, *command):
        log = open(self.folder / f"{name}.log", "wb")
        with log:
            self.processes[name] = subprocess.Popen(
                [sys.executable, "-m", *command], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                env=self.env, cwd=self.folder, start_new_session=True,
            )

    def logs(self):
        return "\n".join(f"--- {name}:\n" + (self.folder / f"{name}.log").read_text(errors="replace")[-2000:]
                         for name in self.processes)

    def wait_for_scheduler(self, scheduler_file):
        deadline = time.monotonic() + STARTUP
        while time.monotonic() < deadline:
            if self.processes["scheduler"].poll() is not None:
                break
            try:
                return json.loads(scheduler_file.read_text())["address"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.05)
        raise AssertionError("the scheduler did not start\n" + self.logs())

    def kill(self, name):
        process = self.processes[name]
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)  # the process's own session: it and nothing else
        process.wait(timeout=30)

    def close(self):
        try:
            if self.client is not None:
                self.client.close(timeout=10)
        finally:
            for name in self.processes:
                self.kill(name)


@pytest.fixture
def cluster(tmp_path):
    """A client of a scheduler and two single-threaded workers on 127.0.0.1, started from the command line."""
    cluster = Cluster(tmp_path)
    try:
        scheduler_file = tmp_path / "scheduler.json"
        cluster.start("scheduler", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                      "--no-dashboard", "--dashboard-address", "127.0.0.1:0",  # its HTTP server runs all the same
                      "--scheduler-file", str(scheduler_file), "--idle-timeout", "120")
        address = cluster.wait_for_scheduler(scheduler_file)
        assert address.startswith("tcp://127.0.0.1:")
        for name in ("worker-a", "worker-b"):
            cluster.start(name, "distributed.cli.dask_worker", address, "--nthreads", "1", "--no-nanny",
                          "--no-dashboard", "--dashboard-address", "127.0.0.1:0", "--host", "127.0.0.1",
                          "--name", name, "--death-timeout", "60", "--local-directory", str(tmp_path / name))
        cluster.client = distributed.Client(address, timeout=STARTUP)
        try:
            cluster.client.wait_for_workers(2, timeout=STARTUP)
        except Exception:
            raise AssertionError("the workers did not start\n" + cluster.logs()) from None
        yield cluster
    finally:
        cluster.close()


def frame_loop(pixels, profile):
    return np.stack([np.asarray(profile(frame)) for frame in pixels])


@pytest.fixture
def pixels(rng):
    return rng.integers(0, 65535, (30, 64, 80), dtype=np.uint16, endpoint=True)


def write_zarr(path, pixels, chunks):
    array = zarr.open_array(str(path), mode="w", shape=pixels.shape, chunks=chunks, dtype=pixels.dtype)
    array[...] = pixels
    return path


def test_zarr_and_tiff_stacks_profiled_on_the_cluster_equal_the_frame_loop(vd, cluster, tmp_path, pixels):
    zarr_stack = vd.read_zarr(write_zarr(tmp_path / "stack.zarr", pixels, (2, 32, 40)))
    tifffile.imwrite(tmp_path / "stack.tif", pixels, photometric="minisblack")
    tiff_stack = vd.read_stack(tmp_path / "stack.tif", pages_per_chunk=3)
    region = vs.Circle(vs.Image(np.zeros((64, 80), np.uint16)), (40, 30), (70, 30))
    cases = [
        (lambda stack: vd.extract(stack, region),
         lambda f: vs.Circle(vs.Image(f), (40, 30), (70, 30)).extract()),
        (lambda stack: vd.profile_line(stack, (3, 2), (60, 77), linewidth=3),
         lambda f: vs.profile_line(f, (3, 2), (60, 77), linewidth=3)),
    ]
    for lazy_profile, profile in cases:
        want = frame_loop(pixels, profile)
        for stack in (zarr_stack, tiff_stack):
            got = cluster.client.compute(lazy_profile(stack)).result(timeout=TIMEOUT)
            assert got.dtype == want.dtype and got.shape == want.shape
            assert np.array_equal(got, want)


def read_zarr_stack(vd, path, pixels):
    return vd.read_zarr(write_zarr(path.with_suffix(".zarr"), pixels, (1, 64, 80)))


def read_tiff_stack(vd, path, pixels):
    tifffile.imwrite(path.with_suffix(".tif"), pixels, photometric="minisblack")
    return vd.read_stack(path.with_suffix(".tif"))


@pytest.mark.parametrize("read", [read_zarr_stack, read_tiff_stack], ids=["zarr", "tiff"])
def test_a_worker_killed_mid_computation_leaves_the_result_whole_and_exact(vd, cluster, tmp_path, pixels, read):
    stack = read(vd, tmp_path / "stack", pixels)
    assert stack.numblocks[0] == len(pixels)
    # Each chunk waits before it is profiled, so that the computation is
    # still running when the first results arrive.
    slow = stack.map_blocks(lambda block: (time.sleep(DELAY), block)[1], dtype=stack.dtype, meta=stack._meta)
    line = vs.Line(vs.Image(np.zeros((64, 80), np.uint16)), (2, 60), (77, 3))
    want = frame_loop(pixels, lambda f: vs.Line(vs.Image(f), (2, 60), (77, 3)).extract())
    client = cluster.client
    futures = client.compute(list(vd.extract(slow, line).to_delayed().ravel()))
    assert len(futures) == len(pixels)
    names = {address: info["name"] for address, info in client.scheduler_info()["workers"].items()}
    pids = {names[address]: pid for address, pid in client.run(os.getpid).items()}
    assert pids == {name: cluster.processes[name].pid for name in ("worker-a", "worker-b")}  # killing one kills it

    first = next(iter(distributed.wait(futures, timeout=TIMEOUT, return_when="FIRST_COMPLETED").done))
    assert first.status == "finished"
    (holders,) = client.who_has([first]).values()
    victim = holders[0]  # a worker that holds a result and has more to do
    victim_name = names[victim]
    cluster.kill(victim_name)
    assert sum(f.done() for f in futures) < len(futures)  # killed mid-computation

    distributed.wait(futures, timeout=TIMEOUT)
    got = np.concatenate(client.gather(futures), axis=0)
    assert got.dtype == want.dtype and got.shape == want.shape
    assert np.array_equal(got, want)
    survivor = [address for address in names if address != victim]
    assert list(client.scheduler_info()["workers"]) == survivor
    assert list(client.who_has([first]).values()) == [tuple(survivor)]  # the lost result was computed again
