"""Starts and stops `vyrsample view` for the viewer's tests.

The tests take the tool, the image and the folder for their artifacts from
the environment that CTest gives them: VYRSAMPLE, VYR_SAMPLE_IMAGE and
VYR_ARTIFACTS.
"""
import os
import re
import signal
import subprocess
import threading

VYRSAMPLE = os.environ["VYRSAMPLE"]
IMAGE = os.environ["VYR_SAMPLE_IMAGE"]
ARTIFACTS = os.environ.get("VYR_ARTIFACTS", ".")


class ViewServer:
    """`vyrsample view IMAGE ARGS...`, with the address it printed."""

    def __init__(self, *args, image=IMAGE):
        self.process = subprocess.Popen(
            [VYRSAMPLE, "view", image, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = []
        # The address is the first line; a server that fails ends instead.
        reader = threading.Thread(target=lambda: line.append(self.process.stdout.readline()))
        reader.start()
        reader.join(20)
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})\n", line[0] if line else "")
        if match is None:
            self.process.kill()
            raise RuntimeError("vyrsample view printed no address: %r %r" % (line, self.process.stderr.read()))
        self.url = match.group(0).strip()
        self.port = int(match.group(1))
        self.token = match.group(2)
        self.host = "127.0.0.1:%d" % self.port

    def stop(self):
        """Ctrl-C; returns the exit code and standard error."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            _, err = self.process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
            return None, err
        return self.process.returncode, err


def run_tool(*args):
    """Runs vyrsample; returns the completed process (bytes)."""
    return subprocess.run([VYRSAMPLE, *args], capture_output=True, timeout=60)
