"""`vyrsample view` on an 8192 x 8192 16-bit image under long use: its peak
memory over a scripted session, and a small download answered while the
longest ones the viewer allows are being made.

Each test starts its own server (its memory figures are then its own). The
peak is read after every request, so that a build that keeps what it should
drop fails at the first request beyond the bound rather than filling the
machine. Every wait is bounded.
"""
import http.client
import json
import threading
import time

import pytest

from viewserver import ViewServer

SIDE = 8192
# The page (128 MiB), one set of cubic coefficients (512 MiB) and what the
# requests and downloads below hold meanwhile; a second coefficient set
# (a set kept per fill value) goes beyond it.
PEAK_BOUND_KB = 1024 * 1024


@pytest.fixture(scope="module")
def image(tmp_path_factory):
    import numpy as np
    import tifffile

    # A ramp with noise: every cubic fill value changes the coefficients.
    path = str(tmp_path_factory.mktemp("large") / "large.tif")
    ramp = np.arange(SIDE, dtype=np.uint32) * 4
    noise = np.random.default_rng(7).integers(0, 2000, (SIDE, SIDE), dtype=np.uint32)
    tifffile.imwrite(path, (ramp[None, :] + ramp[:, None] + noise).astype(np.uint16))
    return path


@pytest.fixture
def server(image):
    s = ViewServer(image=image)
    yield s
    code, err = s.stop()
    assert code == 0, err


def peak_kb(server):
    with open("/proc/%d/status" % server.process.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")



def post(server, path, body, timeout=30):
    """POSTs `body` with the token; returns (status, reply bytes)."""
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout)
    try:
        conn.request("POST", path + "?token=" + server.token, body=body,
                     headers={"Host": server.host, "Content-Type": "text/plain"})
        res = conn.getresponse()
        return res.status, res.read()
    finally:
        conn.close()


def session():
    """200 requests as a user makes them: fill values typed a keystroke at a
    time (each prefix a request, read cubically or linearly), border modes,
    widths and reductions changed, and downloads of every kind between."""
    line = "kind=line&pts=100,200,8000,7900"
    path = "kind=path&pts=50,50,4000,300,8100,4000,300,8100"
    requests = []
    # Cubic: every prefix of every value is a new set of coefficients.
    for typed in ["12.5", "300", "0.25", "4095", "-7", "6e4", "1000.5", "42"]:
        for end in range(1, len(typed) + 1):
            requests.append(("/api/profile.bin", line + "&order=3&mode=constant&cval=" + typed[:end]))
    for typed in ["65535", "0.125", "-300"]:
        for end in range(1, len(typed) + 1):
            requests.append(("/api/profile.bin", path + "&order=1&mode=constant&cval=" + typed[:end]))
    modes = ["reflect", "nearest", "mirror", "wrap", "constant"]
    for i, (width, reduce) in enumerate([(1, "mean"), (16, "none"), (5, "max"), (255, "min"), (3, "none"),
                                         (40, "median"), (9, "sum"), (64, "mean")]):
        for order in (1, 3):
            query = line if i % 2 else path
            requests.append(("/api/profile.bin", "%s&order=%d&mode=%s&width=%d&reduce=%s"
                             % (query, order, modes[i % len(modes)], width, reduce)))
            requests.append(("/api/profile", "%s&order=%d&width=%d&reduce=%s" % (query, order, width, reduce)))
    whats = ["csv", "json", "plot.png", "plot.svg", "csv", "json", "plot.png", "plot.svg", "overlay.png"]
    for i, what in enumerate(whats):
        width = 16 if i % 2 else 1
        requests.append(("/api/download", "%s&order=3&width=%d&reduce=none&what=%s" % (path, width, what)))
    # The rest: a line end nudged, as a drag sends it.
    x = 8000
    while len(requests) < 199:
        x -= 13
        requests.append(("/api/profile.bin", "kind=line&pts=100,200,%d,7900&order=3" % x))
    requests.append(("/api/download", line + "&what=overlay.png"))
    return requests


def test_peak_memory_of_a_long_session(server):
    requests = session()
    assert len(requests) == 200
    for path, body in requests:
        status, data = post(server, path, body)
        # A prefix such as "-" is refused, as the page shows; nothing else is.
        assert status == 200 or (status == 400 and b"cval" in data), (path, body, data)
        # Checked as it goes: a build that keeps a set per fill value fails
        # at its second set.
        assert peak_kb(server) < PEAK_BOUND_KB, (path, body)


def longest_path():
    """A path of just under 2^18 samples, to and fro across the image."""
    points, y, left = [], 0, (1 << 18) - 1024
    while left > 0:
        run = min(SIDE - 1, left)
        x0, x1 = (0, run) if y % 2 == 0 else (SIDE - 1, SIDE - 1 - run)
        points += [x0, y, x1, y]
        left -= run + 1
        y += 1
    return "kind=path&pts=" + ",".join(map(str, points))


def test_a_small_download_passes_the_longest(server):
    # The coefficients first: the page would have asked for them already.
    assert post(server, "/api/profile.bin", "kind=line&pts=0,0,99,99&order=3")[0] == 200
    longest = longest_path()
    overlay = longest + "&what=overlay.png"
    # 2^22 points, every row kept, read cubically: 91 MB of CSV.
    table = longest + "&order=3&width=16&reduce=none&what=csv"
    # Asked for in this order: the overlay is made (seconds on this page),
    # the table waits for it, and two more would take the workers that the
    # page's requests need.
    large = [overlay, table, overlay, overlay]
    replies = [None] * len(large)

    def fetch(i):
        replies[i] = post(server, "/api/download", large[i], timeout=60)

    threads = [threading.Thread(target=fetch, args=(i,)) for i in range(len(large))]
    for t in threads:
        t.start()
        time.sleep(0.05)
    time.sleep(0.2)
    start = time.monotonic()
    status, data = post(server, "/api/download", "kind=line&pts=10,10,19,10&what=csv", timeout=10)
    took = time.monotonic() - start
    assert status == 200, data
    assert len(data.decode().splitlines()) == 11  # a header and 10 samples
    assert took < 1.0, "a 10-sample CSV waited %.2f s behind long downloads" % took
    assert threads[0].is_alive()  # it did pass the overlay
    for t in threads:
        t.join(60)
    assert [r[0] for r in replies] == [200, 200, 429, 429], [r[1][:200] for r in replies]
    assert replies[0][1].startswith(b"\x89PNG") and len(replies[1][1]) > 64 << 20
    assert replies[2][1] == b"vyrsample view: another large download is being made: ask again once it is saved\n"


def test_the_longest_profile_the_page_reads(server):
    # The page reads its profiles as arrays; the longest path it allows must
    # be served as the JSON reply is, not refused for memory it never uses.
    longest = longest_path()
    status, data = post(server, "/api/profile", longest)
    assert status == 200, data[:200]
    samples = len(json.loads(data)["profile"]["samples"])
    status, data = post(server, "/api/profile.bin", longest)
    assert status == 200, data[:200]
    head = int.from_bytes(data[:4], "little")
    assert b'"samples": %d, "rows": 1}' % samples in data[4:4 + head]
    # The distances, x, y and one value a sample, then a byte a sample.
    assert len(data) == 4 + head + 8 * 4 * samples + samples
