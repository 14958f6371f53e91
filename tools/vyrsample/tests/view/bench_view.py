"""How fast `vyrsample view` answers, in headless Chromium: run on demand.

    /usr/bin/python3 tools/vyrsample/tests/view/bench_view.py [build/release/tools/vyrsample/vyrsample]

Prints, on images it writes into a temporary folder (noise over a ramp, as
pages of cells or speckle compress):
- start: seconds from launching `vyrsample view` to the address printed on an
  8192 x 8192 16-bit image, beside the seconds a profile command takes to
  read the same page (the decoding both do);
- page: seconds from opening the address to the picture drawn, 4096 x 4096;
- request: milliseconds from the page's request for a horizontal line of
  3,900 samples on a 4096 x 4096 8-bit image to its plot drawn (median and
  worst of 20), and the bytes of the reply the page reads and of the JSON
  reply;
- drag: a line end dragged across that image by mouse events, one move an
  animation frame for 4 s: the frames drawn per second, and the profiles
  plotted per second (the page asks for the next profile as soon as the
  last one is in).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "../../../.."))
os.environ.setdefault("VYRSAMPLE", sys.argv[1] if len(sys.argv) > 1 else
                      os.path.join(ROOT, "build/release/tools/vyrsample/vyrsample"))
os.environ.setdefault("VYR_SAMPLE_IMAGE", os.path.join(ROOT, "examples/sample.png"))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
import tifffile  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

from viewserver import VYRSAMPLE, ViewServer  # noqa: E402

# Moves the mouse over the canvas as a user would: mousedown on a point's
# handle, mousemove on the window, mouseup. Points are image pixels.
MOUSE = """
const canvas = document.getElementById('image');
window.vyrBenchMouse = (type, x, y, target) => {
  const at = vyrView.imageToClient(x, y);
  (target || window).dispatchEvent(new MouseEvent(type, {
    clientX: at.x, clientY: at.y, button: 0, buttons: type === 'mouseup' ? 0 : 1, bubbles: true,
  }));
};
window.vyrBenchClick = (x, y) => {
  vyrBenchMouse('mousedown', x, y, canvas);
  vyrBenchMouse('mouseup', x, y, canvas);
};
"""

# Resolves with the milliseconds from the start of the script to the moment
# the page shows a profile newer than the one it showed before: its plot is
# drawn by then (the image's frame follows at the next animation frame).
TIMED = """
const done = arguments[arguments.length - 1];
const before = Number(document.body.dataset.profileSeq || 0);
const t0 = performance.now();
const observer = new MutationObserver(() => {
  if (Number(document.body.dataset.profileSeq || 0) > before) {
    observer.disconnect();
    done(performance.now() - t0);
  }
});
observer.observe(document.body, {attributes: true, attributeFilter: ['data-profile-seq']});
%s
"""

DRAG = """
const done = arguments[arguments.length - 1];
const [x0, x1, y, seconds] = [arguments[0], arguments[1], arguments[2], arguments[3]];
vyrBenchMouse('mousedown', x1, y, document.getElementById('image'));
const seq0 = Number(document.body.dataset.profileSeq || 0);
const t0 = performance.now();
let frames = 0;
const frame = (now) => {
  frames += 1;
  const t = (now - t0) / 1000;
  // Back and forth between x0 and x1, a full sweep a second.
  const phase = (t % 2) < 1 ? t % 1 : 1 - (t % 1);
  vyrBenchMouse('mousemove', Math.round(x1 - (x1 - x0) * phase), y);
  if (t < seconds) {
    requestAnimationFrame(frame);
  } else {
    vyrBenchMouse('mouseup', x1, y);
    const profiles = Number(document.body.dataset.profileSeq || 0) - seq0;
    done({frames: frames / t, profiles: profiles / t});
  }
};
requestAnimationFrame(frame);
"""


def start_figures(folder):
    image = os.path.join(folder, "start16.tif")
    rng = np.random.default_rng(3)
    y, x = np.mgrid[0:8192, 0:8192]
    tifffile.imwrite(image, ((x * 7 + y * 3) % 4000 + rng.integers(0, 500, (8192, 8192))).astype(np.uint16))
    starts = []
    for _ in range(3):
        t = time.perf_counter()
        server = ViewServer(image=image)
        starts.append(time.perf_counter() - t)
        server.stop()
    t = time.perf_counter()
    subprocess.run([VYRSAMPLE, "line", image, "0", "0", "9", "9"], check=True, capture_output=True)
    decode = time.perf_counter() - t
    print("start, 8192 x 8192 16-bit: address after %.2f s (best of 3; reading the page: %.2f s)"
          % (min(starts), decode))


def browser_figures(folder):
    image = os.path.join(folder, "view8.tif")
    rng = np.random.default_rng(4)
    y, x = np.mgrid[0:4096, 0:4096]
    tifffile.imwrite(image, (((x // 3 + y // 5) % 256) ^ rng.integers(0, 32, (4096, 4096))).astype(np.uint8))
    server = ViewServer(image=image)
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1400,860", "--force-device-scale-factor=1"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(60)
    try:
        t = time.perf_counter()
        driver.get(server.url)
        WebDriverWait(driver, 60, poll_frequency=0.01).until(
            lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
        print("page, 4096 x 4096 8-bit: shown %.2f s after it was opened (the picture fetched and decoded)"
              % (time.perf_counter() - t))
        driver.execute_script(MOUSE)
        # The line's ends land on the pixels under the mouse, a few pixels
        # from those asked for at this zoom.
        driver.execute_async_script(TIMED % "vyrBenchClick(98, 2000); vyrBenchClick(3998, 2000);")
        samples = driver.execute_script("const p = window.vyrLastProfile; "
                                        "return p.columns ? p.columns.n : p.profile.samples.length")
        times = []
        for k in range(20):
            # The far end nudged a pixel each time: a new line, a new reply.
            key = "ArrowLeft" if k % 2 else "ArrowRight"
            times.append(driver.execute_async_script(TIMED % (
                "document.dispatchEvent(new KeyboardEvent('keydown', {key: '%s', bubbles: true}));" % key)))
        print("request, 4096 x 4096 8-bit, a line of %d samples: %.1f ms median, %.1f ms worst (of 20)"
              % (samples, statistics.median(times), max(times)))
        end = driver.execute_script("return vyrView.points()[1]")
        body = ("kind=line&pts=98,2000,%d,%d" % tuple(end)).encode()
        sizes = []
        for path in ("/api/profile.bin", "/api/profile"):
            req = urllib.request.Request("http://%s%s?token=%s" % (server.host, path, server.token), data=body,
                                         headers={"Content-Type": "text/plain"})
            with urllib.request.urlopen(req, timeout=30) as res:
                sizes.append(len(res.read()))
        print("  replies: %d bytes as arrays, %d as JSON" % tuple(sizes))
        drag = driver.execute_async_script(DRAG, 1000, end[0], end[1], 4)
        print("drag, 4096 x 4096 8-bit: %.1f frames/s drawn, %.1f profiles/s plotted" % (drag["frames"],
                                                                                         drag["profiles"]))
    finally:
        driver.quit()
        server.stop()


def main():
    with tempfile.TemporaryDirectory() as folder:
        start_figures(folder)
        browser_figures(folder)


if __name__ == "__main__":
    main()
