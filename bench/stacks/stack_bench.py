#!/usr/bin/python3
"""Stacks larger than memory, through vyrsample: peak memory and time.

Run on demand, not in CI (it writes about 5.5 GB and takes a few minutes):

    /usr/bin/python3 bench/stacks/stack_bench.py [--tool build/release/tools/vyrsample/vyrsample]
        [--dir build/stack-bench] [--pages 9000] [--keep]

1. A BigTIFF of 9,000 pages of 512 x 512 uint16 (4.4 GiB), written with
   tifffile page by page: the kymograph along row 256 (--nearest, every page)
   with 1 and 4 workers, peak RSS and wall time from /usr/bin/time -v; the two
   kymographs are byte-identical and a few of their rows equal the frames'
   own pixels (numpy); a range (--pages 100:9000:7) is checked the same way.
2. A classic TIFF of 2,000 such pages: `line --page 0` (one page profiled),
   its time and peak RSS, beside tifffile reading page 0 alone.
The files are deleted afterwards unless --keep; the free space is checked
before anything is written.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

import numpy as np
import tifffile

SIZE = 512


def page(p):
    """Page p: a ramp along x shifted by the page number, exact in uint16."""
    x = np.arange(SIZE, dtype=np.uint32)
    y = np.arange(SIZE, dtype=np.uint32)[:, None]
    return ((x * 3 + y * 5 + p * 11) % 65521).astype(np.uint16)


def write_stack(path, pages, bigtiff):
    with tifffile.TiffWriter(path, bigtiff=bigtiff) as tif:
        for p in range(pages):
            tif.write(page(p), photometric="minisblack", contiguous=True)


def timed(args):
    """Wall seconds and peak RSS (MB) of one run, from /usr/bin/time -v."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-v", *map(str, args)], capture_output=True, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(map(str, args))}\n{done.stderr}")
    rss_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
    return wall, rss_kb / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", default="build/release/tools/vyrsample/vyrsample")
    parser.add_argument("--dir", default="build/stack-bench")
    parser.add_argument("--pages", type=int, default=9000)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    folder = pathlib.Path(args.dir)
    folder.mkdir(parents=True, exist_ok=True)
    need = (args.pages + 2000) * SIZE * SIZE * 2 * 1.1
    free = shutil.disk_usage(folder).free
    if free < need:
        sys.exit(f"{folder}: {free / 1e9:.1f} GB free, {need / 1e9:.1f} GB needed")
    big = folder / "big.tif"
    mid = folder / "mid.tif"
    try:
        start = time.perf_counter()
        write_stack(big, args.pages, True)
        print(f"wrote {big}: {big.stat().st_size / 2**30:.2f} GiB in {time.perf_counter() - start:.0f} s")
        kymographs = {}
        for workers in (1, 4):
            out = folder / f"k{workers}.tif"
            wall, rss = timed([args.tool, "line", big, 0, 256, SIZE - 1, 256, "--nearest", "--all-pages",
                               "--kymograph", out, "--workers", workers, "-o", "/dev/null"])
            kymographs[workers] = out
            print(f"kymograph of {args.pages} pages, --workers {workers}: {wall:.1f} s, peak RSS {rss:.0f} MB")
        assert kymographs[1].read_bytes() == kymographs[4].read_bytes(), "workers change the kymograph"
        k = tifffile.imread(kymographs[1])
        assert k.shape == (args.pages, SIZE) and k.dtype == np.float32, (k.shape, k.dtype)
        for p in (0, 1, args.pages // 2, args.pages - 1):
            assert np.array_equal(k[p], page(p)[256].astype(np.float32)), f"row {p}"
        ranged = folder / "range.tif"
        wall, rss = timed([args.tool, "line", big, 0, 256, SIZE - 1, 256, "--nearest", "--pages",
                           f"100:{args.pages}:7", "--kymograph", ranged, "--workers", 4, "-o", "/dev/null"])
        r = tifffile.imread(ranged)
        rows = list(range(100, args.pages, 7))
        assert r.shape == (len(rows), SIZE), r.shape
        for i in (0, len(rows) // 3, len(rows) - 1):
            assert np.array_equal(r[i], page(rows[i])[256].astype(np.float32)), f"range row {i}"
        print(f"--pages 100:{args.pages}:7 ({len(rows)} rows), --workers 4: {wall:.1f} s, peak RSS {rss:.0f} MB")
        print("kymograph values equal the frames' pixels (numpy) at the rows checked")
        big.unlink()

        write_stack(mid, 2000, False)
        best = min(timed([args.tool, "line", mid, 0, 256, SIZE - 1, 256, "--page", 0, "-o", "/dev/null"])
                   for _ in range(3))
        print(f"line --page 0 of 2,000 pages: {best[0]:.3f} s, peak RSS {best[1]:.0f} MB (best of 3)")
        start = time.perf_counter()
        with tifffile.TiffFile(mid) as tif:
            first = tif.pages[0].asarray()
        print(f"tifffile, page 0 alone: {time.perf_counter() - start:.3f} s ({first.shape})")
    finally:
        if not args.keep:
            for path in (big, mid, *folder.glob("*.tif")):
                if path.exists():
                    path.unlink()


if __name__ == "__main__":
    main()
