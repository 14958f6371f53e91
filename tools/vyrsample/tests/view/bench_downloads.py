"""The longest downloads `vyrsample view` allows, timed: run on demand.

    /usr/bin/python3 tools/vyrsample/tests/view/bench_downloads.py [build/release/tools/vyrsample/vyrsample]

On an 8192 x 8192 16-bit image it writes into a temporary folder, prints the
server's resident memory at rest and with its cubic coefficients, then for
each kind of download of a path of just under 2^18 samples (read alone, then
as a band of 16 kept whole read linearly and cubically: 2^22 points) its
seconds, its bytes, the peak it adds above the memory before it (the peak is
reset through /proc/PID/clear_refs before each) and the resident memory
after it.
"""
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "../../../.."))
os.environ.setdefault("VYRSAMPLE", sys.argv[1] if len(sys.argv) > 1 else
                      os.path.join(ROOT, "build/release/tools/vyrsample/vyrsample"))
os.environ.setdefault("VYR_SAMPLE_IMAGE", os.path.join(ROOT, "examples/sample.png"))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
import tifffile  # noqa: E402

from view_memory_test import SIDE, longest_path, post  # noqa: E402
from viewserver import ViewServer  # noqa: E402


def memory_mb(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            fields[name] = value
    return int(fields["VmHWM"].split()[0]) / 1024, int(fields["VmRSS"].split()[0]) / 1024


def reset_peak(pid):
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")


def main():
    with tempfile.TemporaryDirectory() as folder:
        image = os.path.join(folder, "large.tif")
        ramp = np.arange(SIDE, dtype=np.uint32) * 4
        noise = np.random.default_rng(7).integers(0, 2000, (SIDE, SIDE), dtype=np.uint32)
        tifffile.imwrite(image, (ramp[None, :] + ramp[:, None] + noise).astype(np.uint16))
        server = ViewServer(image=image)
        pid = server.process.pid
        try:
            print("at rest: %.0f MB resident" % memory_mb(pid)[1])
            status, _ = post(server, "/api/profile.bin", "kind=line&pts=0,0,99,99&order=3")
            assert status == 200
            print("with the cubic coefficients: %.0f MB resident" % memory_mb(pid)[1])
            longest = longest_path()
            print("%-44s %8s %12s %10s %10s" % ("download", "seconds", "bytes", "+peak MB", "after MB"))
            for band in ["", "&width=16&reduce=none", "&width=16&reduce=none&order=3"]:
                for what in ["csv", "json", "plot.png", "plot.svg", "overlay.png"]:
                    before = memory_mb(pid)[1]
                    reset_peak(pid)
                    start = time.monotonic()
                    status, data = post(server, "/api/download", longest + band + "&what=" + what, timeout=300)
                    took = time.monotonic() - start
                    assert status == 200, data[:200]
                    peak, after = memory_mb(pid)
                    print("%-44s %8.2f %12d %10.0f %10.0f" % (what + band, took, len(data), peak - before, after))
        finally:
            server.stop()


if __name__ == "__main__":
    main()
