"""`vyrsample view` in a real browser: headless Chromium, driven through
Selenium, draws regions on the page with the mouse and the keyboard, and the
profiles the page plots must be those of `vyrsample line|circle ... --format
json` for the same points, value for value. The page keeps the profile it
plots in window.vyrLastProfile and the tick labels it draws in
window.vyrPlotLabels. A screenshot goes into VYR_ARTIFACTS.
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


@pytest.fixture(scope="module")
def page():
    server = ViewServer()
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
        shown = d.execute_script("return window.vyrLastProfile || null")
        if shown and shown["params"]["kind"] == kind and shown["params"]["pts"] == pts and all(
                shown["params"].get(k) == v for k, v in params.items()):
            return shown
        return None
    try:
        return WebDriverWait(driver, 10).until(ready)
    except Exception:
        raise AssertionError("no profile of %s %s %s; last %s" % (kind, pts, params, driver.execute_script("return [window.vyrLastProfile && window.vyrLastProfile.params, window.vyrLastError]")))


def command_json(kind, points, *options):
    coords = [str(v) for p in points for v in p]
    done = run_tool(kind, IMAGE, *coords, "--format", "json", *options)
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
