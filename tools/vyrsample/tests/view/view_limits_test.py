"""`vyrsample view` against other local processes: slow, idle and oversized
connections must neither hold up the user's requests nor make the server
buffer what it will refuse.

Each test starts its own server (its memory figures are then its own), opens
a bounded number of sockets on 127.0.0.1, and closes them all; every wait is
bounded.
"""
import http.client
import resource
import socket
import threading
import time
import zlib

import pytest

from viewserver import ViewServer

MiB = 1024 * 1024
# What the server may grow by while it refuses a flood: its own buffers are
# tens of KiB a connection, the floods below are 64 MiB and more.
GROWTH_BOUND_KB = 24 * 1024


@pytest.fixture
def server():
    s = ViewServer()
    yield s
    code, err = s.stop()
    assert code == 0, err  # and Ctrl-C still stops it cleanly


def memory_kb(server):
    """(VmHWM, VmRSS) of the server, in kB."""
    fields = {}
    with open("/proc/%d/status" % server.process.pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            fields[name] = value
    return int(fields["VmHWM"].split()[0]), int(fields["VmRSS"].split()[0])


def timed_info(server, timeout=1.0):
    """GET /api/info with the token; returns (status, seconds)."""
    start = time.monotonic()
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout)
    try:
        conn.request("GET", "/api/info?token=" + server.token, headers={"Host": server.host})
        res = conn.getresponse()
        res.read()
        return res.status, time.monotonic() - start
    finally:
        conn.close()


def status_of(sock, timeout=3.0):
    """The status of the reply on `sock`, or None when it closed without one."""
    sock.settimeout(timeout)
    data = b""
    try:
        while b"\r\n" not in data:
            piece = sock.recv(4096)
            if not piece:
                break
            data += piece
    except OSError:
        pass
    parts = data.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and data.startswith(b"HTTP/1.") else None


def flood(server, head, pieces, seconds=20):
    """Sends `head`, then the byte strings of the iterator `pieces` until the
    server stops reading (or `seconds` pass); returns the reply's status."""
    sock = socket.create_connection(("127.0.0.1", server.port), timeout=5)
    try:
        deadline = time.monotonic() + seconds
        try:
            sock.sendall(head)
            for piece in pieces:
                if time.monotonic() > deadline:
                    break
                sock.sendall(piece)
        except OSError:
            pass  # refused and closed: the rest is not read
        return status_of(sock)
    finally:
        sock.close()


def repeated(piece, total):
    for _ in range(total // len(piece)):
        yield piece


def chunked(piece, total):
    for _ in range(total // len(piece)):
        yield b"%x\r\n%s\r\n" % (len(piece), piece)
    yield b"0\r\n\r\n"


def gzip_of_zeros(total):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    block = bytes(MiB)
    return b"".join([packer.compress(block) for _ in range(total // MiB)] + [packer.flush()])


def raise_file_limit(needed):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < needed:
        if hard != resource.RLIM_INFINITY and hard < needed:
            pytest.skip("needs %d open files" % needed)
        resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))


# ---- the user's slot ---------------------------------------------------

def test_slow_connections_do_not_hold_up_the_user(server):
    # 50 connections that each send a byte of a request head about every
    # second, as a slow attacker does to keep a server's threads busy.
    socks = [socket.create_connection(("127.0.0.1", server.port), timeout=5) for _ in range(50)]
    stop = threading.Event()

    def trickle():
        while not stop.is_set():
            for s in socks:
                try:
                    s.send(b"X")
                except OSError:
                    pass
            stop.wait(0.9)

    for s in socks:
        s.sendall(b"GET /api/info HTTP/1.1\r\nHost: " + server.host.encode() + b"\r\nX-Slow: ")
    trickler = threading.Thread(target=trickle)
    trickler.start()
    try:
        time.sleep(2.5)
        status, seconds = timed_info(server)
        assert status == 200 and seconds < 1.0, seconds
    finally:
        stop.set()
        trickler.join()
        for s in socks:
            s.close()


@pytest.mark.parametrize("count", [700, 1200])  # below and beyond the server's connection limit
def test_idle_connections_do_not_hold_up_the_user(server, count):
    raise_file_limit(count + 256)
    socks = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", server.port))
            socks.append(s)
        time.sleep(0.5)
        status, seconds = timed_info(server)
        assert status == 200 and seconds < 1.0, seconds
    finally:
        for s in socks:
            s.close()


def test_a_request_that_never_ends_is_closed(server):
    # A byte of header every half second: each read is quick, but the
    # request as a whole has a deadline.
    sock = socket.create_connection(("127.0.0.1", server.port), timeout=5)
    try:
        sock.sendall(b"GET /api/info HTTP/1.1\r\nHost: " + server.host.encode() + b"\r\nX-Slow: ")
        start = time.monotonic()
        closed = False
        while not closed and time.monotonic() - start < 20:
            try:
                sock.send(b"X")
                sock.settimeout(0.5)
                closed = sock.recv(4096) == b""
            except socket.timeout:
                pass
            except OSError:
                closed = True
        assert closed and time.monotonic() - start < 15
    finally:
        sock.close()


# ---- floods refused before they are buffered ----------------------------

FLOODS = [
    # name, head, what follows, the statuses that refuse it
    ("request line", lambda t: b"GET /api/info?token=" + t + b"&x=",
     lambda: repeated(b"a" * MiB, 64 * MiB), {414, None}),
    ("headers", lambda t: b"GET /api/info?token=" + t + b" HTTP/1.1\r\nHost: h\r\n",
     lambda: repeated((b"X-Filler: " + b"a" * 1012 + b"\r\n") * 1024, 64 * MiB), {431, None}),
    ("chunked body", lambda t: b"POST /api/profile?token=" + t + b" HTTP/1.1\r\nHost: {host}\r\n"
     b"Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n",
     lambda: chunked(b"1," * (32 * 1024), 96 * MiB), {413, None}),
    ("gzip body", lambda t: b"POST /api/profile?token=" + t + b" HTTP/1.1\r\nHost: {host}\r\n"
     b"Content-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: {length}\r\n\r\n",
     lambda: iter([GZIP_BOMB]), {413, 415}),
]
GZIP_BOMB = gzip_of_zeros(128 * MiB)  # about 130 KB, below the body limit


@pytest.mark.parametrize("name,head,rest,refusals", FLOODS, ids=[f[0] for f in FLOODS])
def test_floods_are_refused_unbuffered(server, name, head, rest, refusals):
    hwm, rss = memory_kb(server)
    first = head(server.token.encode()).replace(b"{host}", server.host.encode())
    first = first.replace(b"{length}", str(len(GZIP_BOMB)).encode())
    status = flood(server, first, rest())
    assert status in refusals, status
    after_hwm, after_rss = memory_kb(server)
    assert after_hwm - hwm < GROWTH_BOUND_KB, (after_hwm, hwm)
    assert after_rss - rss < GROWTH_BOUND_KB, (after_rss, rss)
    assert timed_info(server, timeout=5)[0] == 200


def test_bodies_within_the_limit_are_read(server):
    # A chunked body below the limit is a body like any other.
    sock = socket.create_connection(("127.0.0.1", server.port), timeout=5)
    try:
        sock.sendall(b"POST /api/profile?token=" + server.token.encode() + b" HTTP/1.1\r\nHost: " +
                     server.host.encode() + b"\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" +
                     b"7\r\nkind=li\r\ne\r\nne&pts=1,1,9,9\r\n0\r\n\r\n")
        assert status_of(sock) == 200
    finally:
        sock.close()
