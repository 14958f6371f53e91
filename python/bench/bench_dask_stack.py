"""A line profiled through a TIFF stack of 1 GiB, on 1, 2 and 4 workers.

    PYTHONPATH=<build>/python /usr/bin/python3 python/bench/bench_dask_stack.py [--quick]

Writes a stack of 2,000 pages of 512 x 512 uint16 page by page into a
temporary folder (--dir), never holding it in memory, then profiles every
page along one diagonal line with vyrsampler.dask.extract and a Line (and
with profile_line, when the package has it), 32 pages a chunk
(--pages-per-chunk), read two ways:

- read_stack: through tifffile's zarr store, as vyrsampler.dask reads a file;
- memmap: the same pages mapped (tifffile.memmap), no copy: what the
  profiling itself costs once the reading is out of the way.

Each configuration runs in a fresh process: dask's threaded scheduler with
1, 2 and 4 threads, and a dask.distributed LocalCluster of 1, 2 and 4 worker
processes of one thread. The file is read once before the runs, so every
run reads it from the page cache.

First one page read by read_stack's reader against tifffile's
page.asarray() (every page once, interleaved rounds, the ratio printed).
A first row of the table times a plain loop over tifffile's pages (page.asarray(), then
the same profile; no dask), and every run's "vs loop" is its wall time over
that loop's.

Printed per run: the wall time of the computation, the fastest of three
(a cluster's start and a first computation of a few chunks, for the
workers' imports and opening the file, excluded; the start shown apart),
frames per second, the speed-up over one worker of the same kind; the
peak of the process tree's anonymous resident memory (sampled every 20 ms
from /proc: the run's process, the cluster's nannies and workers; mapped
file pages are page cache, not counted) and the largest single process's
peak resident memory (getrusage: mapped file pages included). Each run
checks three frames of the last result against the region extracted from the
pages read with tifffile, and the first computation's before timing.
Only ratios within one run mean anything.
"""
import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

FRAME = 512
PAGES_PER_CHUNK = 32
REPEAT = 3  # computations per run; the fastest counts
START, END = (5, 10), (506, 500)  # (x, y) for the Line; profile_line takes (row, col)


def write_stack(path, frames, size):
    """A seeded stack of frames x size x size uint16, written a page at a time."""
    import tifffile

    def pages():
        rng = np.random.default_rng(2000)
        for _ in range(frames):
            yield rng.integers(0, 65535, (size, size), dtype=np.uint16, endpoint=True)

    tifffile.imwrite(path, pages(), shape=(frames, size, size), dtype=np.uint16, photometric="minisblack")


def warm(path):
    """Reads the file once, into the page cache."""
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


class Mapped:
    """The pages of a contiguous TIFF, mapped in each process that reads them (pickles as its path)."""

    def __init__(self, path):
        import tifffile

        self.path = path
        self._pages = tifffile.memmap(path, mode="r")
        self.shape, self.dtype, self.ndim = self._pages.shape, self._pages.dtype, self._pages.ndim

    def __getstate__(self):
        return self.path

    def __setstate__(self, path):
        self.__init__(path)

    def __getitem__(self, key):
        return self._pages[key]


def open_stack(source, path, pages_per_chunk):
    import dask.array as da

    import vyrsampler.dask as vd

    if source == "read_stack":
        return vd.read_stack(path, pages_per_chunk=pages_per_chunk)
    pages = Mapped(path)
    return da.from_array(pages, chunks=(pages_per_chunk,) + pages.shape[1:], name="mapped-" + path,
                         asarray=False, lock=False, meta=np.empty((0, 0, 0), pages.dtype))


def workloads(vd, vs, stack, size):
    line = vs.Line(vs.Image(np.zeros((size, size), np.uint16)), START, END)
    out = {"extract(Line)": (vd.extract(stack, line), lambda f: vs.Line(vs.Image(f), START, END).extract())}
    if hasattr(vs, "profile_line"):
        src, dst = START[::-1], END[::-1]
        out["profile_line"] = (
            vd.profile_line(stack, src, dst),
            lambda f: vs.profile_line(f, src, dst),
        )
    return out


def run_one(source, mode, workers, path, size, pages_per_chunk):
    """One configuration, in this process: prints a JSON line of figures."""
    import logging

    import tifffile

    import vyrsampler as vs
    import vyrsampler.dask as vd

    figures = {"startup": 0.0, "walls": {}}
    if source == "loop":
        # No dask: tifffile's pages one after another, each profiled.
        stack = open_stack("memmap", path, pages_per_chunk)
        with tifffile.TiffFile(path) as tif:
            for name, (_, reference) in workloads(vd, vs, stack, size).items():
                walls = []
                for _ in range(REPEAT):
                    t0 = time.perf_counter()
                    result = np.stack([reference(page.asarray()) for page in tif.pages])
                    walls.append(time.perf_counter() - t0)
                figures["walls"][name] = min(walls)
                assert np.array_equal(result[0], reference(tifffile.imread(path, key=0))), name
        figures["self_kib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        figures["children_kib"] = 0
        print(json.dumps(figures))
        return
    stack = open_stack(source, path, pages_per_chunk)
    client = cluster = None
    if mode == "processes":
        from distributed import Client, LocalCluster

        t0 = time.perf_counter()
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
        figures["startup"] = time.perf_counter() - t0
    try:
        def compute(lazy):
            if client is None:
                return lazy.compute(scheduler="threads", num_workers=workers)
            return client.compute(lazy).result()

        def forget():
            # The same keys again would find the results still held: wait
            # until the scheduler has let them go.
            deadline = time.monotonic() + 30
            while cluster is not None and cluster.scheduler.tasks and time.monotonic() < deadline:
                time.sleep(0.01)

        def check(name, result, reference, frames):
            for k in frames:
                assert np.array_equal(result[k], reference(tifffile.imread(path, key=k))), (name, k)

        for name, (lazy, reference) in workloads(vd, vs, stack, size).items():
            first = compute(lazy[: pages_per_chunk * workers])  # imports and first opens, untimed
            check(name, first, reference, (0, len(first) - 1))
            forget()
            walls = []
            for _ in range(REPEAT):
                t0 = time.perf_counter()
                result = compute(lazy)
                walls.append(time.perf_counter() - t0)
                forget()
            figures["walls"][name] = min(walls)
            check(name, result, reference, (0, len(result) // 2, len(result) - 1))
            del result
    finally:
        if client is not None:
            client.close()
            cluster.close()
    figures["self_kib"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    figures["children_kib"] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(json.dumps(figures))


def tree_rss_kib(root):
    """The anonymous resident memory of root and all its descendants, from /proc."""
    parents, rss = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/status") as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        rss[int(entry)] = int(line.split()[1])
        except (OSError, ValueError, IndexError):
            pass
    tree, frontier = {root}, [root]
    while frontier:
        pid = frontier.pop()
        children = [p for p, parent in parents.items() if parent == pid and p not in tree]
        tree.update(children)
        frontier += children
    return sum(rss.get(p, 0) for p in tree)


def measure(source, mode, workers, path, size, pages_per_chunk):
    """Runs one configuration in a child process, sampling its tree's memory."""
    child = subprocess.Popen(
        [sys.executable, __file__, "--run", source, mode, str(workers), path, "--size", str(size),
         "--pages-per-chunk", str(pages_per_chunk)],
        stdout=subprocess.PIPE,
        text=True,
    )
    peak = [0]
    done = threading.Event()

    def sample():
        while not done.wait(0.02):
            if os.path.isdir("/proc"):
                peak[0] = max(peak[0], tree_rss_kib(child.pid))

    sampler = threading.Thread(target=sample)
    sampler.start()
    out, _ = child.communicate()
    done.set()
    sampler.join()
    if child.returncode != 0:
        raise SystemExit(f"{source}, {mode} x {workers} failed with exit code {child.returncode}")
    figures = json.loads(out.strip().splitlines()[-1])
    figures["tree_kib"] = peak[0]
    return figures


def page_times(path, frames):
    """One page read by read_stack's reader against tifffile's page.asarray(), in interleaved rounds."""
    import tifffile

    import vyrsampler.dask as vd

    with tifffile.TiffFile(path) as tif:
        series = tif.series[0]
        pages = vd._TiffPages(path, 0, series.shape, series.dtype, vd._identity(os.stat(path)))
        ours = theirs = float("inf")
        for _ in range(5):
            t0 = time.perf_counter()
            for k in range(frames):
                pages[k : k + 1]
            ours = min(ours, (time.perf_counter() - t0) / frames)
            t0 = time.perf_counter()
            for k in range(frames):
                tif.pages[k].asarray()
            theirs = min(theirs, (time.perf_counter() - t0) / frames)
        assert np.array_equal(pages[frames - 1 : frames][0], tif.pages[frames - 1].asarray())
    print(f"one page: read_stack's reader {ours * 1e3:.3f} ms, page.asarray() {theirs * 1e3:.3f} ms, "
          f"ratio {ours / theirs:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="200 frames, for a smoke run")
    parser.add_argument("--frames", type=int, default=2000)
    parser.add_argument("--size", type=int, default=FRAME, help=argparse.SUPPRESS)
    parser.add_argument("--dir", help="where to write the stack (default: a temporary folder)")
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4])
    parser.add_argument("--pages-per-chunk", type=int, default=PAGES_PER_CHUNK)
    parser.add_argument("--schedulers", nargs="+", default=["threads", "processes"], choices=["threads", "processes"])
    parser.add_argument("--run", nargs=4, metavar=("SOURCE", "MODE", "WORKERS", "PATH"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.run:
        run_one(args.run[0], args.run[1], int(args.run[2]), args.run[3], args.size, args.pages_per_chunk)
        return
    frames = 200 if args.quick else args.frames
    folder = tempfile.mkdtemp(prefix="vyr-dask-bench-", dir=args.dir)
    try:
        path = os.path.join(folder, "stack.tif")
        t0 = time.perf_counter()
        write_stack(path, frames, args.size)
        written = time.perf_counter() - t0
        warm(path)
        size_mib = os.path.getsize(path) / 2**20
        print(f"{os.cpu_count()} cores; stack {frames} x {args.size} x {args.size} uint16, {size_mib:.0f} MiB "
              f"(written in {written:.1f} s), {args.pages_per_chunk} pages a chunk, read from the page cache")
        page_times(path, frames)
        print(f"{'source':<10} {'workload':<13} {'scheduler':<9} {'workers':>7} {'wall s':>6} {'frames/s':>8} "
              f"{'speed-up':>8} {'vs loop':>7} {'tree anon MiB':>13} {'max RSS MiB':>11} {'start s':>7}")
        # "vs loop": the wall time against a plain loop over tifffile's
        # pages (page.asarray(), then the same profile), no dask: at or
        # below 1.0 read_stack reads a page as fast as tifffile does.
        runs = [("loop", "none", 1)] + [
            (source, mode, workers)
            for source in ("read_stack", "memmap")
            for mode in args.schedulers
            for workers in args.workers
        ]
        base, loop = {}, {}
        for source, mode, workers in runs:
            figures = measure(source, mode, workers, path, args.size, args.pages_per_chunk)
            largest = max(figures["self_kib"], figures["children_kib"]) / 1024
            for name, wall in figures["walls"].items():
                loop.setdefault(name, wall)
                base.setdefault((source, mode, name), wall)
                print(
                    f"{source:<10} {name:<13} {mode:<9} {workers:>7} {wall:>6.2f} {frames / wall:>8.0f} "
                    f"{base[source, mode, name] / wall:>8.2f} {wall / loop[name]:>7.2f} "
                    f"{figures['tree_kib'] / 1024:>13.0f} {largest:>11.0f} {figures['startup']:>7.2f}",
                    flush=True,
                )
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
