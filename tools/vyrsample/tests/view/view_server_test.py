"""`vyrsample view`'s server: what it serves, and what it refuses.

One server, started here on the sample image, answers every request; the
last test stops it with Ctrl-C. (The test of a file changed under the viewer
starts its own, on a copy.) Every refusal must be a 4xx with a one-line
reason, and the server must still answer afterwards.
"""
import http.client
import json
import os
import math
import socket
import struct
import urllib.parse

import pytest

from viewserver import IMAGE, ViewServer, run_tool


@pytest.fixture(scope="module")
def server():
    s = ViewServer()
    yield s
    if s.process.poll() is None:
        s.stop()


def request(server, path, method="GET", host=None, body=None, headers=None, token=True):
    """Sends `path` as written (no normalisation), with the token appended
    unless `token` is False; returns (status, headers, body bytes)."""
    if token:
        path += ("&" if "?" in path else "?") + "token=" + server.token
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
    hosts = [server.host] if host is None else ([] if host == "" else host if isinstance(host, list) else [host])
    for h in hosts:
        conn.putheader("Host", h)
    for name, value in (headers or {}).items():
        conn.putheader(name, value)
    if body is not None:
        if "Content-Type" not in (headers or {}):
            conn.putheader("Content-Type", "text/plain")
        conn.putheader("Content-Length", str(len(body)))
    conn.endheaders(body.encode() if isinstance(body, str) else body)
    res = conn.getresponse()
    data = res.read()
    conn.close()
    return res.status, dict(res.getheaders()), data


def assert_refused(status, data, expected):
    assert status == expected, data
    text = data.decode()
    assert text.startswith("vyrsample view: ") and text.endswith("\n") and text.count("\n") == 1, text


# ---- what it serves ----------------------------------------------------

def test_page_assets_and_image(server):
    status, headers, page = request(server, "/")
    assert status == 200 and headers["Content-Type"].startswith("text/html")
    # The page's own assets are addressed with the token.
    assert ("view.js?token=" + server.token).encode() in page
    assert "default-src 'none'" in headers["Content-Security-Policy"]
    status, headers, script = request(server, "/view.js")
    assert status == 200 and headers["Content-Type"].startswith("text/javascript")
    with open(os.path.join(os.path.dirname(__file__), "../../view/page/view.js"), "rb") as f:
        assert script == f.read()
    status, headers, picture = request(server, "/api/picture.png")
    assert status == 200 and picture.startswith(b"\x89PNG")
    status, _, info = request(server, "/api/info")
    assert status == 200 and b'"width": 256' in info


def test_downloads_are_the_command_lines_bytes(server, tmp_path):
    query = "kind=circle&pts=128,128,208,128&width=5&reduce=max"
    cases = [("csv", None), ("json", "--format json"), ("plot.png", "--plot"), ("plot.svg", "--plot"),
             ("overlay.png", "--overlay")]
    for what, option in cases:
        status, headers, data = request(server, "/api/download", method="POST", body=query + "&what=" + what)
        assert status == 200, data
        args = ["circle", IMAGE, "128", "128", "208", "128", "--width", "5", "--reduce", "max"]
        if option in ("--plot", "--overlay"):
            out = str(tmp_path / what)
            args += [option, out, "-o", str(tmp_path / "table.csv")]
        elif option:
            args += option.split()
        done = run_tool(*args)
        assert done.returncode == 0, done.stderr
        expected = done.stdout if option in (None, "--format json") else open(out, "rb").read()
        assert data == expected, what
        # Named from the image and the region.
        suffix = "." + what if what in ("csv", "json") else "-" + what
        assert headers["Content-Disposition"] == 'attachment; filename="sample-circle-128-128-208-128%s"' % suffix


@pytest.mark.parametrize("content_type", ["application/x-www-form-urlencoded",
                                          "application/x-www-form-urlencoded;charset=UTF-8",
                                          "application/x-www-form-urlencoded; charset=utf-8", "text/plain"])
def test_a_form_body_is_read_once(server, content_type):
    status, _, data = request(server, "/api/profile", method="POST", body="kind=line&pts=1,1,9,9",
                              headers={"Content-Type": content_type})
    assert status == 200, data
    assert b'"command": "vyrsample line ' + IMAGE.encode() + b' 1 1 9 9"' in data


def test_profile_gives_the_command_line(server):
    status, _, data = request(server, "/api/profile?kind=path&pts=10.5,20,80,64.25,200,120&order=3&mode=reflect")
    assert status == 200, data
    assert b'"command": "vyrsample path ' + IMAGE.encode() + b' 10.5 20 80 64.25 200 120 --order 3 --mode reflect"' \
        in data


def decode_arrays(data):
    """A /api/profile.bin reply read back into the JSON reply's form: the
    head, then the samples rebuilt from the arrays, non-finite values null."""
    (length,) = struct.unpack_from("<I", data)
    head = json.loads(data[4:4 + length])
    at = 4 + length
    assert at % 8 == 0, at
    n, rows = head.pop("samples"), head.pop("rows")
    channels = len(head["profile"]["channels"])

    def doubles(count):
        nonlocal at
        values = struct.unpack_from("<%dd" % count, data, at)
        at += 8 * count
        return values
    distance, xs, ys, values = doubles(n), doubles(n), doubles(n), doubles(n * rows * channels)
    inside = data[at:]
    assert len(inside) == n * rows and set(inside) <= {0, 1}

    def number(v):
        return v if math.isfinite(v) else None
    samples = []
    for i in range(n):
        cut = [[number(v) for v in values[(i * rows + r) * channels:(i * rows + r + 1) * channels]] for r in range(rows)]
        flags = [inside[i * rows + r] == 1 for r in range(rows)]
        samples.append({"index": i, "distance": distance[i], "x": xs[i], "y": ys[i],
                        "values": cut[0] if rows == 1 else cut, "inside": flags[0] if rows == 1 else flags})
    head["profile"]["samples"] = samples
    return head


@pytest.mark.parametrize("query", [
    "kind=line&pts=1,1,250,250",
    # A band kept whole, three rows of values per sample.
    "kind=line&pts=3,200,240,20&width=3&reduce=none&order=3",
    # Beyond the image: outside flags.
    "kind=path&pts=240,240,262,262,270,250&width=5&cval=7",
    "kind=circle&pts=128,128,208,128&nearest=1",
])
def test_arrays_are_the_json_replys_values(server, query):
    status, headers, data = request(server, "/api/profile.bin", method="POST", body=query,
                                    headers={"Accept-Encoding": "br, gzip"})
    assert status == 200, data
    assert headers["Content-Type"] == "application/octet-stream" and "Content-Encoding" not in headers
    status, _, text = request(server, "/api/profile", method="POST", body=query)
    assert status == 200, text
    assert decode_arrays(data) == json.loads(text)
    assert len(data) < len(text)


def test_arrays_of_a_float_file_in_its_unit(tmp_path):
    # NaN and infinite pixels give NaN and infinite values (null in JSON);
    # the head carries the calibration.
    import numpy as np
    import tifffile

    pixels = np.add.outer(np.arange(40) * 0.5, np.arange(50) * 0.25).astype(np.float32)
    pixels[10:14, :] = np.nan
    pixels[:, 30] = np.inf
    image = str(tmp_path / "float.tif")
    tifffile.imwrite(image, pixels, imagej=True, resolution=(4, 2), metadata={"unit": "um"})
    other = ViewServer(image=image)
    try:
        for query in ("kind=line&pts=2,2,45,30&order=3", "kind=line&pts=2,2,45,30&width=3&reduce=none&pixels=1"):
            status, _, data = request(other, "/api/profile.bin", method="POST", body=query)
            assert status == 200, data
            decoded = decode_arrays(data)
            assert decoded == json.loads(request(other, "/api/profile", method="POST", body=query)[2])
            flat = json.dumps(decoded["profile"]["samples"])
            assert "null" in flat and ("pixels" in query) != ("calibration" in decoded["profile"])
    finally:
        other.stop()


def test_arrays_refuse_as_the_json_reply_does(server):
    status, _, data = request(server, "/api/profile.bin?kind=line&pts=1,1,300,9")
    assert_refused(status, data, 400)
    assert b"outside" in data


def test_replies_are_not_compressed(server):
    # A browser accepts br and gzip; compressing a profile's JSON costs far
    # more than sending it over loopback.
    for path in ("/api/profile?kind=line&pts=1,1,250,250&width=3&reduce=none", "/api/info", "/view.js"):
        status, headers, data = request(server, path, headers={"Accept-Encoding": "br, gzip, deflate"})
        assert status == 200 and "Content-Encoding" not in headers, (path, headers)
        assert int(headers["Content-Length"]) == len(data)


def test_form_bodies_are_read_once(server):
    status, _, data = request(server, "/api/profile", method="POST", body="kind=line&pts=1,1,9,9",
                              headers={"Content-Type": "application/x-www-form-urlencoded;charset=UTF-8"})
    assert status == 200, data


# ---- what it refuses ---------------------------------------------------

@pytest.mark.parametrize("path", ["/", "/view.js", "/api/info", "/api/picture.png", "/api/pixel?x=1&y=1",
                                  "/api/profile?kind=line&pts=1,1,9,9"])
def test_no_token(server, path):
    status, _, data = request(server, path, token=False)
    assert_refused(status, data, 403)


@pytest.mark.parametrize("suffix", ["?token=", "?token=0123456789abcdef0123456789abcdef", "?token=%s&token=0123456789abcdef0123456789abcdef"])
def test_wrong_token(server, suffix):
    status, _, data = request(server, "/api/info" + suffix.replace("%s", server.token), token=False)
    assert_refused(status, data, 403)


@pytest.mark.parametrize("host", [
    "evil.example",                 # a rebinding page's own name
    "evil.example:{port}",
    "127.0.0.1",                    # without the port
    "127.0.0.1:{other}",
    "localhost.evil.example:{port}",
    "[::1]:{port}",
    "",                             # none
    ["127.0.0.1:{port}", "evil.example:{port}"],
])
def test_foreign_host(server, host):
    fill = lambda h: h.format(port=server.port, other=server.port + 1)
    status, _, data = request(server, "/api/info", host=[fill(h) for h in host] if isinstance(host, list) else fill(host))
    assert_refused(status, data, 403)


def test_loopback_names_are_accepted(server):
    for host in (server.host, "localhost:%d" % server.port):
        assert request(server, "/api/info", host=host)[0] == 200


@pytest.mark.parametrize("path", [
    "/../../../../etc/passwd",
    "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
    "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
    "/..%2f..%2f..%2fetc%2fpasswd",
    "/view.js/../../../../CMakeLists.txt",
    "/api/../../README.md",
    "//etc/passwd",
    "/index.html",
    "/view.css%00.html",
    "/" + urllib.parse.quote(os.path.abspath(IMAGE)),
    "/sample.png",
])
def test_paths_outside_the_assets(server, path):
    status, _, data = request(server, path)
    assert 400 <= status < 500, (path, status)
    assert b"root:" not in data and b"PNG" not in data and b"cmake" not in data.lower()


# Profile parameters that must be refused, with a word of the reason.
BAD_PROFILES = [
    ("kind=line&pts=10,10,20,20&width=256", "width"),
    ("kind=line&pts=10,10,20,20&width=0", "width"),
    ("kind=line&pts=10,10,20,20&width=1e3", "width"),
    ("kind=line&pts=10,10,20", "pts"),
    ("kind=line&pts=10,10,20,20.5", "not an integer"),
    ("kind=path&pts=10,10,nan,20", "finite"),
    ("kind=path&pts=10,10,1e308,20", "beyond the image"),
    ("kind=circle&pts=128,128,100000,128", "beyond the image"),
    ("kind=line&pts=10,10,20,20&cval=inf", "cval"),
    ("kind=line&pts=10,10,20,20&nearest=1&order=3", "contradicts"),
    ("kind=line&pts=10,10,20,20&order=2", "order"),
    ("kind=line&pts=10,10,20,20&reduce=../../x", "reduce"),
    ("kind=line&pts=10,10,20,20&bogus=1", "unknown parameter"),
    ("kind=line&kind=circle&pts=10,10,20,20", "more than once"),
    ("kind=polygon&pts=10,10,20,20", "kind"),
    ("kind=circle&pts=10,10,20,20&spacing=inclusive", "spacing"),
    ("kind=line&pts=10,10,300,20", "outside"),            # the region's own rule
    ("kind=arc&pts=10,10,20,20,30,30", "arc"),            # collinear
    ("kind=circle&pts=128,128,500,128&width=255&reduce=none", "band"),
    # A zigzag of 4000 points across the image: too many samples.
    ("kind=path&pts=" + ",".join("0,0" if i % 2 == 0 else "255,255" for i in range(4000)), "longer than"),
    # 4001 points: too many vertices.
    ("kind=path&pts=" + ",".join("%d,%d" % (i % 200, i % 100) for i in range(4001)), "4000"),
]


@pytest.mark.parametrize("query,reason", BAD_PROFILES, ids=[r for _, r in BAD_PROFILES])
def test_bad_profile_parameters(server, query, reason):
    status, _, data = request(server, "/api/profile", method="POST", body=query)
    assert_refused(status, data, 400)
    assert reason in data.decode(), data


@pytest.mark.parametrize("query", ["x=-1&y=0", "x=256&y=0", "x=1", "x=1.5&y=2", "x=1&y=99999999999999999999",
                                   "x=1&x=2&y=2"])
def test_bad_pixel(server, query):
    status, _, data = request(server, "/api/pixel?" + query)
    assert_refused(status, data, 400)


def test_bad_download(server):
    for what in ("../../etc/passwd", "table.exe", ""):
        status, _, data = request(server, "/api/download", method="POST",
                                  body="kind=line&pts=1,1,9,9&what=" + urllib.parse.quote(what))
        assert_refused(status, data, 400)


def test_display_pages_and_kymographs_refused(server):
    # The picture's display, another page, the kymograph before one is made.
    cases = [("/api/picture.png?lo=5", 400, "lo and hi: give both or neither"),
             ("/api/picture.png?lo=9&hi=2", 400, "lo and hi: 9 is not below 2"),
             ("/api/picture.png?lo=1&hi=9&lut=rainbow", 400, "lut: 'rainbow'"),
             ("/api/page?page=1", 400, "page: '1' is not a page from 0 to 0"),
             ("/api/page?page=x", 400, "page: 'x'"),
             ("/api/page", 400, "page: give it once"),
             ("/api/kymograph.tif", 404, "no kymograph yet")]
    for path, code, reason in cases:
        status, _, data = request(server, path)
        assert_refused(status, data, code)
        assert reason in data.decode(), path
    # Limits given change the picture; the page shown is still page 0.
    _, _, default = request(server, "/api/picture.png")
    status, headers, narrow = request(server, "/api/picture.png?lo=100&hi=150&gamma=2")
    assert status == 200 and headers["Content-Type"] == "image/png" and narrow != default
    status, _, data = request(server, "/api/page?page=0")
    assert status == 200 and json.loads(data)["page"] == 0
    hist = json.loads(request(server, "/api/histogram")[2])
    assert len(hist["bins"]) == 256 and sum(hist["bins"]) == 256 * 256
    # An 8-bit image is shown as it is.
    assert hist["shown"] == {"low": 0, "high": 255}


def test_roi_files_through_the_server(server):
    # Saved and opened again; a file that is not one, or beyond the body
    # limit, refused.
    status, headers, data = request(server, "/api/rois/save", method="POST",
                                    body="roi=" + urllib.parse.quote("line|1|1,2,30,40|edge") + "&format=roi")
    assert status == 200 and headers["Content-Disposition"] == 'attachment; filename="edge.roi"', data
    status, _, opened = request(server, "/api/rois/open", method="POST", body=data,
                                headers={"Content-Type": "application/octet-stream"})
    assert status == 200 and json.loads(opened)["regions"] == [
        {"name": "edge", "kind": "line", "pts": "1,2,30,40", "width": 1}]
    status, _, data = request(server, "/api/rois/open", method="POST", body=b"PK\x03\x04 not an archive")
    assert_refused(status, data, 400)
    status, _, data = request(server, "/api/rois/open", method="POST", body=b"x" * (300 * 1024))
    assert status == 413, data
    status, _, data = request(server, "/api/rois/save", method="POST", body="roi=" + urllib.parse.quote("arc|1|1,1,5,5,9,1|bow"))
    assert_refused(status, data, 400)
    assert "an arc has no kind" in data.decode()


def test_oversized_requests(server):
    # A body beyond the limit, and an address beyond the HTTP library's.
    status, _, data = request(server, "/api/profile", method="POST", body="kind=path&pts=" + "1," * 200000 + "1")
    assert status == 413, data
    status, _, data = request(server, "/api/profile?kind=line&pts=" + "1" * 20000)
    assert status == 414, data


@pytest.mark.parametrize("method,path", [("PUT", "/"), ("DELETE", "/api/info"), ("POST", "/api/info"),
                                         ("POST", "/"), ("OPTIONS", "/api/profile")])
def test_other_methods(server, method, path):
    status, _, data = request(server, path, method=method, body="")
    assert_refused(status, data, 405)


def listening_addresses(port):
    """Local addresses that listen on `port`, from /proc/net/tcp and tcp6."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            lines = open(table).read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            local, state = line.split()[1], line.split()[3]
            address, hex_port = local.split(":")
            if int(hex_port, 16) == port and state == "0A":
                found.append(address)
    return found


def test_binds_loopback_only(server):
    # 127.0.0.1 as the kernel writes it (little-endian hex), and nothing else.
    assert listening_addresses(server.port) == ["0100007F"]
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # no packet is sent: it picks the outward address
        outward = probe.getsockname()[0]
    except OSError:
        outward = None
    finally:
        probe.close()
    if outward and not outward.startswith("127."):
        with pytest.raises(OSError):
            socket.create_connection((outward, server.port), timeout=2).close()


@pytest.mark.parametrize("args", [["--bind", "0.0.0.0"], ["--host", "0.0.0.0"], ["--port", "70000"],
                                  ["--port", "-1"], ["--page", "-1"]])
def test_refused_options(args):
    done = run_tool("view", IMAGE, *args)
    assert done.returncode == 2, done.stderr
    assert done.stderr.count(b"\n") == 1


def test_taken_port_and_bad_image(server, tmp_path):
    done = run_tool("view", IMAGE, "--port", str(server.port))
    assert done.returncode == 1 and b"cannot listen on 127.0.0.1:%d" % server.port in done.stderr, done.stderr
    missing = str(tmp_path / "missing.png")
    done = run_tool("view", missing)
    assert done.returncode == 1 and missing.encode() in done.stderr


def test_downloads_read_the_image_the_page_shows(tmp_path):
    # The file changes under a running viewer: the page's profiles and every
    # download still read the image it loaded.
    shown = tmp_path / "shown.png"
    kept = tmp_path / "kept.png"
    for path in (shown, kept):
        path.write_bytes(open(IMAGE, "rb").read())
    line = ["line", "0", "128", "255", "128"]
    other = ViewServer(image=str(shown))
    try:
        changed = str(tmp_path / "changed.png")
        done = run_tool("inject", str(shown), "line", "128", "0", "128", "255", "--value", "7", "-o", changed)
        assert done.returncode == 0, done.stderr
        os.replace(changed, shown)
        before = run_tool(line[0], str(kept), *line[1:])
        after = run_tool(line[0], str(shown), *line[1:])
        assert before.returncode == 0 and after.returncode == 0
        assert before.stdout != after.stdout  # the fixture changes the profile

        query = "kind=line&pts=0,128,255,128"
        status, _, profile = request(other, "/api/profile", method="POST", body=query)
        assert status == 200, profile
        status, _, csv = request(other, "/api/download", method="POST", body=query + "&what=csv")
        assert status == 200, csv
        assert csv == before.stdout
        page_values = [s["values"][0] for s in json.loads(profile)["profile"]["samples"]]
        csv_values = [float(row.split(",")[4]) for row in csv.decode().splitlines()[1:]]
        assert csv_values == page_values
    finally:
        other.stop()

def test_a_calibrated_file_in_its_unit_or_in_pixels(server, tmp_path):
    import numpy as np
    import tifffile

    image = str(tmp_path / "scaled.tif")
    tifffile.imwrite(image, (np.arange(48 * 64, dtype=np.uint16) * 5).reshape(48, 64), photometric="minisblack",
                     imagej=True, resolution=(4, 2), metadata={"unit": "um"})
    # Without a calibration the page offers no toggle.
    assert json.loads(request(server, "/api/info")[2])["calibration"] is None
    other = ViewServer(image=image)
    try:
        info = json.loads(request(other, "/api/info")[2])
        assert info["calibration"] == {"unit": "\u00b5m", "pixel_width": 0.25, "pixel_height": 0.5,
                                       "source": "ImageJ description"}
        line = ["line", image, "3", "4", "60", "30", "--width", "3"]
        for extra, option in (("", []), ("&pixels=1", ["--pixels"])):
            query = "kind=line&pts=3,4,60,30&width=3" + extra
            status, _, reply = request(other, "/api/profile", method="POST", body=query)
            assert status == 200, reply
            reply = json.loads(reply)
            assert reply["command"] == " ".join(["vyrsample", *line, *option])
            done = run_tool(*line, *option, "--format", "json", "--stats")
            assert reply["profile"] == json.loads(done.stdout)
            # The downloads are the command's bytes, the plot's axis in µm or pixels.
            for what, args in (("csv", []), ("plot.svg", ["--plot", str(tmp_path / "p.svg")])):
                status, _, data = request(other, "/api/download", method="POST", body=query + "&what=" + what)
                done = run_tool(*line, *option, *args, "-o", str(tmp_path / "t.csv"))
                assert done.returncode == 0, done.stderr
                assert data == open(tmp_path / ("t.csv" if what == "csv" else "p.svg"), "rb").read(), what
        status, _, data = request(other, "/api/profile?kind=line&pts=3,4,60,30&pixels=yes")
        assert_refused(status, data, 400)
    finally:
        other.stop()


def test_still_serving_then_ctrl_c(server):
    assert request(server, "/api/info")[0] == 200
    code, err = server.stop()
    assert code == 0, err
    assert err.endswith("vyrsample view: stopped\n")

