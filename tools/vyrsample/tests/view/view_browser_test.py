"""`vyrsample view` in a real browser: headless Chromium, driven through
Selenium, draws regions on the page with the mouse and the keyboard, and the
profiles the page plots must be those of `vyrsample line|circle ... --format
json --stats` for the same points, value for value. The page reads its
profiles as arrays (/api/profile.bin); vyrView.shownAsJson() gives the one it
plots back as the JSON reply lists it, and window.vyrPlotLabels the tick
labels it draws. A screenshot goes into VYR_ARTIFACTS.
"""
import json
import os

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from viewserver import ARTIFACTS, IMAGE, ViewServer, run_tool


def open_page(image):
    """A browser on `vyrsample view IMAGE`; yields the driver, then stops both."""
    server = ViewServer(image=image)
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1400,860", "--force-device-scale-factor=1"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(server.url)
        WebDriverWait(driver, 15).until(lambda d: d.execute_script("return document.body.dataset.ready === '1'"))
        yield driver
    finally:
        driver.quit()
        code, err = server.stop()
        assert code == 0, err


@pytest.fixture(scope="module")
def page():
    yield from open_page(IMAGE)


# A stack calibrated as ImageJ writes it: pixels 0.25 µm wide, 0.5 µm high.
CALIBRATED_SIZE = (0.25, 0.5)


@pytest.fixture(scope="module")
def calibrated(tmp_path_factory):
    import numpy as np
    import tifffile

    path = tmp_path_factory.mktemp("calibrated") / "scaled.tif"
    pixels = (np.add.outer(np.arange(48) * 40, np.arange(64) * 3) % 4096).astype(np.uint16)
    tifffile.imwrite(path, pixels, photometric="minisblack", imagej=True,
                     resolution=tuple(1 / s for s in CALIBRATED_SIZE), metadata={"unit": "um"})
    driver = next(gen := open_page(str(path)))
    yield driver, str(path)
    next(gen, None)


def client(driver, x, y):
    pos = driver.execute_script("return vyrView.imageToClient(arguments[0], arguments[1])", x, y)
    return int(round(pos["x"])), int(round(pos["y"]))


def click_at(driver, x, y):
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(*client(driver, x, y)).click()
    actions.perform()


def drag(driver, start, end):
    actions = ActionBuilder(driver)
    pointer = actions.pointer_action
    pointer.move_to_location(*client(driver, *start)).pointer_down()
    for k in range(1, 5):
        at = [round(start[i] + (end[i] - start[i]) * k / 4) for i in range(2)]
        pointer.move_to_location(*client(driver, *at))
    pointer.pointer_up()
    actions.perform()


def shown_profile(driver, kind, points, **params):
    """Waits until the page plots the profile of `kind` through `points`
    with `params`; returns what it plots."""
    pts = ",".join(str(v) for p in points for v in p)

    def ready(d):
        shown = d.execute_script("return vyrView.shownAsJson()")
        if shown and shown["params"]["kind"] == kind and shown["params"]["pts"] == pts and all(
                shown["params"].get(k) == v for k, v in params.items()):
            return shown
        return None
    try:
        return WebDriverWait(driver, 10).until(ready)
    except Exception:
        raise AssertionError("no profile of %s %s %s; last %s" % (kind, pts, params, driver.execute_script("return [window.vyrLastProfile && window.vyrLastProfile.params, window.vyrLastError]")))


def command_json(kind, points, *options, image=IMAGE):
    coords = [str(v) for p in points for v in p]
    done = run_tool(kind, image, *coords, "--format", "json", "--stats", *options)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def test_line_drawn_moved_and_nudged(page):
    click_at(page, 30, 40)
    click_at(page, 200, 180)
    shown = shown_profile(page, "line", [(30, 40), (200, 180)])
    assert shown["profile"] == command_json("line", [(30, 40), (200, 180)])
    assert shown["command"] == "vyrsample line %s 30 40 200 180" % IMAGE
    assert page.find_element(By.ID, "command").get_attribute("value") == shown["command"]
    before = shown["profile"]["samples"]

    # The last point placed is selected: the keyboard moves it a pixel a key.
    ActionChains(page).send_keys(Keys.ARROW_RIGHT, Keys.ARROW_UP, Keys.ARROW_UP).perform()
    shown = shown_profile(page, "line", [(30, 40), (201, 178)])
    assert shown["profile"] == command_json("line", [(30, 40), (201, 178)])
    assert [s["values"] for s in shown["profile"]["samples"]] != [s["values"] for s in before]

    # A point dragged by the mouse.
    drag(page, (30, 40), (60, 52))
    shown = shown_profile(page, "line", [(60, 52), (201, 178)])
    assert shown["profile"] == command_json("line", [(60, 52), (201, 178)])

    # The value under the cursor, in the image's units.
    ActionBuilder_ = ActionBuilder(page)
    ActionBuilder_.pointer_action.move_to_location(*client(page, 5, 5))
    ActionBuilder_.perform()
    WebDriverWait(page, 5).until(lambda d: d.find_element(By.ID, "cursor").text.startswith("x 5, y 5: 43"))


def test_circle_with_a_band(page):
    page.find_element(By.CSS_SELECTOR, "input[name=tool][value=circle]").click()
    click_at(page, 128, 128)
    click_at(page, 208, 128)
    shown = shown_profile(page, "circle", [(128, 128), (208, 128)])
    assert shown["profile"] == command_json("circle", [(128, 128), (208, 128)])

    width = page.find_element(By.ID, "width")
    width.clear()
    width.send_keys("5")
    Select(page.find_element(By.ID, "reduce")).select_by_value("max")
    Select(page.find_element(By.ID, "order")).select_by_value("cubic")
    shown = shown_profile(page, "circle", [(128, 128), (208, 128)], width="5", reduce="max", order="3")
    options = ["--order", "3", "--width", "5", "--reduce", "max"]
    assert shown["profile"] == command_json("circle", [(128, 128), (208, 128)], *options)
    assert shown["command"] == "vyrsample circle %s 128 128 208 128 %s" % (IMAGE, " ".join(options))
    # The plot's ticks: values 12 to 247.2 over 501.7 pixels give steps of
    # 50, the value axis moved out to 0 and 250 as the PNG and SVG plots draw
    # it (a rule of the page's own, padding the values by 5 %, began at 50).
    labels = page.execute_script("return window.vyrPlotLabels")
    assert labels == {"distance": [str(50 * i) for i in range(11)], "value": [str(50 * i) for i in range(6)]}
    page.save_screenshot(os.path.join(ARTIFACTS, "viewer-test.png"))


def test_path_as_a_spline(page):
    page.find_element(By.CSS_SELECTOR, "input[name=tool][value=path]").click()
    points = [(30, 40), (120, 90), (200, 60)]
    for point in points:
        click_at(page, *point)
    shown_profile(page, "path", points)
    page.find_element(By.ID, "spline").click()
    shown = shown_profile(page, "path", points, spline="1")
    # The band's options stay from the test before; the command names them all.
    command = shown["command"].split()
    assert command[:9] == ["vyrsample", "path", IMAGE, "30", "40", "120", "90", "200", "60"]
    assert command[9] == "--spline"
    assert shown["profile"] == command_json("path", points, *command[9:])
    # The round join is a polyline's: off while the spline is on.
    assert not page.find_element(By.ID, "roundJoin").is_enabled()


def test_refusal_is_shown_not_plotted(page):
    # A line end moved beyond the image: the tool's reason in the status line.
    page.find_element(By.CSS_SELECTOR, "input[name=tool][value=line]").click()
    click_at(page, 100, 100)
    click_at(page, 100, 5)
    shown_profile(page, "line", [(100, 100), (100, 5)])
    ActionChains(page).key_down(Keys.SHIFT).send_keys(Keys.ARROW_UP).key_up(Keys.SHIFT).perform()
    WebDriverWait(page, 10).until(lambda d: d.execute_script(
        "return window.vyrLastError && window.vyrLastError.params.pts === '100,100,100,-5'"))
    status = page.find_element(By.ID, "status")
    assert "outside" in status.text and "error" in status.get_attribute("class")


def short(v):
    """A number as the page shows it: six significant digits, the fewest that
    read back (as JavaScript's String(Number(v.toPrecision(6))) gives them)."""
    text = repr(float("%.6g" % v))
    return text[:-2] if text.endswith(".0") else text


def test_calibrated_distances_and_the_toggle_to_pixels(calibrated):
    page, image = calibrated
    assert page.find_element(By.ID, "pixelsToggle").is_displayed()
    click_at(page, 4, 6)
    click_at(page, 60, 40)
    shown = shown_profile(page, "line", [(4, 6), (60, 40)])
    # The tool's profile and statistics, in µm: the file's calibration is the
    # default, so the command needs no option for it.
    expected = command_json("line", [(4, 6), (60, 40)], image=image)
    assert expected["calibration"]["unit"] == "\u00b5m"
    assert shown["profile"] == expected
    assert shown["command"] == "vyrsample line %s 4 6 60 40" % image
    assert page.execute_script("return window.vyrPlotAxisLabel") == "distance along the line (\u00b5m)"
    stats = expected["stats"]
    text = page.find_element(By.ID, "stats").text
    assert text.splitlines() == [
        "length %s \u00b5m" % short(stats["length"]),
        "mean %s  sd %s  min %s  max %s at %s \u00b5m" % tuple(
            short(stats[k][0]) for k in ("mean", "sd", "min", "max", "max_at")),
    ]
    # The cursor's position in µm beside the pixel's.
    actions = ActionBuilder(page)
    actions.pointer_action.move_to_location(*client(page, 8, 5))
    actions.perform()
    WebDriverWait(page, 5).until(lambda d: d.find_element(By.ID, "cursor").text.startswith(
        "x 8, y 5 (2, 2.5 \u00b5m): 224"))
    page.save_screenshot(os.path.join(ARTIFACTS, "viewer-calibrated.png"))

    # Back to pixels: the profile, its statistics and command those of --pixels.
    page.find_element(By.ID, "pixels").click()
    shown = shown_profile(page, "line", [(4, 6), (60, 40)], pixels="1")
    pixels = command_json("line", [(4, 6), (60, 40)], "--pixels", image=image)
    assert "calibration" not in pixels
    assert shown["profile"] == pixels
    assert shown["command"] == "vyrsample line %s 4 6 60 40 --pixels" % image
    assert page.execute_script("return window.vyrPlotAxisLabel") == "distance along the line (pixels)"
    assert page.find_element(By.ID, "stats").text.splitlines()[0] == "length %s pixels" % short(pixels["stats"]["length"])
    actions = ActionBuilder(page)
    actions.pointer_action.move_to_location(*client(page, 9, 5))
    actions.perform()
    WebDriverWait(page, 5).until(lambda d: d.find_element(By.ID, "cursor").text.startswith("x 9, y 5: 227"))


def test_an_uncalibrated_file_has_no_toggle(page):
    assert not page.find_element(By.ID, "pixelsToggle").is_displayed()
