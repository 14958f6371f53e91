"""`vyrsample view` in headless Chromium (as view_browser_test.py drives it):
the picture's brightness and contrast, and the pages of a stack. Screenshots
go into VYR_ARTIFACTS.
"""
import base64
import os

import numpy as np
import pytest
import tifffile
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

from view_browser_test import click_at, client, command_json, open_page, shown_profile
from viewserver import ARTIFACTS, IMAGE, run_tool

# The mean gray of the picture the page draws, read back from a canvas.
MEAN_GRAY = """
const picture = vyrView.picture();
const canvas = document.createElement('canvas');
canvas.width = picture.naturalWidth;
canvas.height = picture.naturalHeight;
const ctx = canvas.getContext('2d');
ctx.drawImage(picture, 0, 0);
const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
let sum = 0;
for (let i = 0; i < data.length; i += 4) sum += data[i + 1];
return sum / (data.length / 4);
"""


def picture_after(driver, change):
    """Runs `change`, then waits for the picture it asks for."""
    before = int(driver.execute_script("return document.body.dataset.pictureSeq || '0'"))
    change()
    WebDriverWait(driver, 10).until(
        lambda d: int(d.execute_script("return document.body.dataset.pictureSeq || '0'")) > before)
    return driver.execute_script(MEAN_GRAY)


@pytest.fixture(scope="module")
def hot(tmp_path_factory):
    # A 16-bit ramp of 0 to 4095 with one pixel at 65535.
    path = tmp_path_factory.mktemp("hot") / "hot.tif"
    pixels = np.arange(64 * 64, dtype=np.uint16).reshape(64, 64)
    pixels[40, 40] = 65535
    tifffile.imwrite(path, pixels, photometric="minisblack")
    gen = open_page(str(path))
    driver = next(gen)
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.body.dataset.contrastReady === '1'"))
    yield driver
    next(gen, None)


def test_a_hot_pixel_does_not_darken_the_picture(hot):
    assert 64 <= hot.execute_script(MEAN_GRAY) <= 192
    # The fields show the automatic stretch; the full range is nearly black.
    lo = hot.find_element(By.ID, "lo").get_attribute("value")
    hi = hot.find_element(By.ID, "hi").get_attribute("value")
    assert (float(lo), float(hi)) == (7.0, 4089.0)
    assert picture_after(hot, lambda: hot.find_element(By.ID, "full").click()) < 16
    assert hot.find_element(By.ID, "hi").get_attribute("value") == "65535"
    assert 64 <= picture_after(hot, lambda: hot.find_element(By.ID, "auto").click()) <= 192

    # Limits typed, then the upper one dragged on the histogram: a narrower
    # window is brighter.
    def typed():
        field = hot.find_element(By.ID, "hi")
        field.clear()
        field.send_keys("30000\n")
    typed_gray = picture_after(hot, typed)
    assert typed_gray < 24
    histogram = hot.find_element(By.ID, "histogram")
    width = histogram.size["width"]

    def dragged():
        ActionChains(hot).move_to_element_with_offset(histogram, int(width * (30000 / 65535 - 0.5)), 0) \
            .click_and_hold().move_by_offset(-int(width * 0.3), 0).release().perform()
    assert picture_after(hot, dragged) > typed_gray
    assert float(hot.find_element(By.ID, "hi").get_attribute("value")) < 30000

    # Gamma, log and a lookup table: display only, the profile unchanged.
    click_at(hot, 2, 10)
    click_at(hot, 60, 10)
    shown = shown_profile(hot, "line", [(2, 10), (60, 10)])
    linear = picture_after(hot, lambda: hot.find_element(By.ID, "auto").click())
    assert picture_after(hot, lambda: hot.find_element(By.ID, "log").click()) > linear
    Select(hot.find_element(By.ID, "lut")).select_by_value("inverted")
    WebDriverWait(hot, 10).until(lambda d: d.execute_script(MEAN_GRAY) != linear)
    assert hot.execute_script("return window.vyrLastProfile.seq") == shown["seq"]
    hot.save_screenshot(os.path.join(ARTIFACTS, "viewer-contrast.png"))


@pytest.fixture(scope="module")
def stack(tmp_path_factory):
    # Three pages: page k holds (x + y) * (k + 1).
    path = tmp_path_factory.mktemp("stack") / "stack.tif"
    ramp = np.add.outer(np.arange(48), np.arange(64)).astype(np.uint16)
    tifffile.imwrite(path, np.stack([ramp * (k + 1) for k in range(3)]), photometric="minisblack")
    gen = open_page(str(path))
    yield next(gen), str(path)
    next(gen, None)


def test_pages_of_a_stack(stack):
    driver, image = stack
    assert driver.find_element(By.ID, "stack").is_displayed()
    assert driver.find_element(By.ID, "pageLabel").text == "1 / 3"
    click_at(driver, 4, 4)
    click_at(driver, 40, 30)
    points = [(4, 4), (40, 30)]
    seen = [shown_profile(driver, "line", points)]
    assert seen[0]["profile"] == command_json("line", points, image=image)
    # The keys step to the next page and back; the slider jumps.
    for key, page in ((".", 1), (".", 2), (",", 1)):
        before = driver.execute_script("return window.vyrLastProfile.seq")
        driver.find_element(By.ID, "image").send_keys(key)
        WebDriverWait(driver, 10).until(lambda d: d.execute_script(
            "return document.body.dataset.pageReady") == str(page) and d.execute_script(
            "return window.vyrLastProfile.seq") > before)
        shown = driver.execute_script("return window.vyrLastProfile")
        assert shown["profile"] == command_json("line", points, "--page", str(page), image=image)
        assert shown["command"].endswith("--page %d" % page)
        assert driver.find_element(By.ID, "pageLabel").text == "%d / 3" % (page + 1)
        seen.append(shown)
    values = [[s["values"] for s in shown["profile"]["samples"]] for shown in seen]
    assert values[0] != values[1] != values[2] and values[1] == values[3]

    # The kymograph of the line over the three pages: shown, and its TIFF the
    # command line's.
    driver.find_element(By.ID, "kymograph").click()
    samples = len(seen[0]["profile"]["samples"])
    WebDriverWait(driver, 10).until(lambda d: d.execute_script(
        "return document.body.dataset.kymograph") == "%dx3" % samples)
    tiff = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(vyrView.url('/api/kymograph.tif')).then(async (res) => {
          const bytes = new Uint8Array(await res.arrayBuffer());
          let text = '';
          for (const b of bytes) text += String.fromCharCode(b);
          done([res.headers.get('Content-Disposition'), btoa(text)]);
        });""")
    assert tiff[0] == 'attachment; filename="stack-line-4-4-40-30-kymograph.tif"'
    out = os.path.join(os.path.dirname(image), "kymo.tif")
    done = run_tool("line", image, "4", "4", "40", "30", "--all-pages", "--kymograph", out, "-o", os.devnull)
    assert done.returncode == 0, done.stderr
    assert base64.b64decode(tiff[1]) == open(out, "rb").read()
    driver.save_screenshot(os.path.join(ARTIFACTS, "viewer-stack.png"))


def test_a_hyperstack_by_slice_and_frame(tmp_path):
    # 2 frames x 3 slices as ImageJ writes them: page = z + 3 t.
    path = tmp_path / "hyper.tif"
    ramp = np.add.outer(np.arange(32), np.arange(40)).astype(np.uint16)
    tifffile.imwrite(path, np.stack([np.stack([ramp * (1 + z + 3 * t) for z in range(3)]) for t in range(2)]),
                     imagej=True, metadata={"axes": "TZYX"})
    gen = open_page(str(path))
    driver = next(gen)
    try:
        WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.body.dataset.axes") == "CZT")
        assert not driver.find_element(By.ID, "channel").is_displayed()
        click_at(driver, 2, 2)
        click_at(driver, 30, 20)
        shown_profile(driver, "line", [(2, 2), (30, 20)])
        for name, value, page in (("slice", "3", 2), ("frame", "2", 5), ("slice", "1", 3)):
            field = driver.find_element(By.ID, name)
            field.clear()
            field.send_keys(value + "\n")
            WebDriverWait(driver, 10).until(lambda d: d.execute_script(
                "return window.vyrLastProfile.command").endswith("--page %d" % page))
            shown = driver.execute_script("return window.vyrLastProfile")
            assert shown["profile"] == command_json("line", [(2, 2), (30, 20)], "--page", str(page), image=str(path))
        assert driver.find_element(By.ID, "pageLabel").text == "4 / 6"
    finally:
        next(gen, None)


@pytest.fixture(scope="module")
def sample():
    gen = open_page(IMAGE)
    yield next(gen)
    next(gen, None)


def canvas_size(driver, id_):
    return driver.execute_script(
        "const c = document.getElementById(arguments[0]); return [c.width, c.height]", id_)


def test_the_plot_follows_the_window_and_an_error_replaces_it(sample):
    click_at(sample, 20, 30)
    click_at(sample, 200, 30)
    shown_profile(sample, "line", [(20, 30), (200, 30)])
    # The hover readout: distance in pixels and the value with six digits at most.
    ActionChains(sample).move_to_element(sample.find_element(By.ID, "plot")).perform()
    hover = sample.find_element(By.ID, "hover").text
    assert " pixels  (" in hover and "[" not in hover, hover

    plot, image = canvas_size(sample, "plot"), canvas_size(sample, "image")
    sample.set_window_size(1100, 760)
    WebDriverWait(sample, 5).until(lambda d: canvas_size(d, "plot") != plot)
    assert canvas_size(sample, "plot")[0] < plot[0] and canvas_size(sample, "image") != image
    # The image refits: the zoom readout is the new scale's.
    ActionBuilder_ = ActionBuilder(sample)
    ActionBuilder_.pointer_action.move_to_location(*client(sample, 5, 5))
    ActionBuilder_.perform()
    WebDriverWait(sample, 5).until(lambda d: "zoom" in d.find_element(By.ID, "cursor").text)
    sample.find_element(By.ID, "image").send_keys("f")
    zoom = "zoom %d%%" % round(sample.execute_script("return vyrView.scale()") * 100)
    WebDriverWait(sample, 5).until(lambda d: d.find_element(By.ID, "cursor").text.endswith(zoom))
    sample.save_screenshot(os.path.join(ARTIFACTS, "viewer-resized.png"))

    # An end outside the image: the reason replaces the plot and the command.
    sample.find_element(By.ID, "image").send_keys(Keys.SHIFT + Keys.ARROW_UP * 4)
    WebDriverWait(sample, 10).until(lambda d: d.execute_script(
        "return window.vyrLastError && window.vyrLastError.params.pts === '20,30,200,-10'"))
    assert sample.find_element(By.ID, "command").get_attribute("value") == ""
    assert sample.find_element(By.ID, "stats").text.strip() == ""
    sample.find_element(By.ID, "image").send_keys(Keys.SHIFT + Keys.ARROW_DOWN * 4)
    # A profile after the error (the one before had the same points).
    WebDriverWait(sample, 10).until(lambda d: int(d.execute_script("return document.body.dataset.profileSeq")) > int(
        d.execute_script("return document.body.dataset.errorSeq")))
    shown = shown_profile(sample, "line", [(20, 30), (200, 30)])
    assert sample.find_element(By.ID, "command").get_attribute("value") == shown["command"]
    # "copy command" names the image by its absolute path; "copy table" copies
    # the command line's CSV.
    sample.find_element(By.ID, "copy").click()
    WebDriverWait(sample, 5).until(lambda d: d.execute_script("return window.vyrCopied") is not None)
    assert sample.execute_script("return window.vyrCopied") == shown["command"].replace(
        " " + IMAGE + " ", " " + os.path.abspath(IMAGE) + " ")
    sample.find_element(By.ID, "copyTable").click()
    WebDriverWait(sample, 5).until(lambda d: d.execute_script("return window.vyrCopied").startswith("index,"))
    table = run_tool("line", IMAGE, "20", "30", "200", "30")
    assert sample.execute_script("return window.vyrCopied") == table.stdout.decode()
    sample.set_window_size(1400, 860)


@pytest.fixture(scope="module")
def regions_page():
    gen = open_page(IMAGE)
    yield next(gen)
    next(gen, None)


def listed(driver):
    return driver.execute_script("return vyrRegions.list()")


def test_regions_listed_saved_and_opened_again(regions_page, tmp_path):
    page = regions_page
    # One page: no page slider, no kymograph.
    assert not page.find_element(By.ID, "stack").is_displayed()
    assert not page.find_element(By.ID, "kymograph").is_displayed()
    click_at(page, 10, 20)
    click_at(page, 200, 40)
    shown_profile(page, "line", [(10, 20), (200, 40)])
    page.find_element(By.ID, "keepRegion").click()
    # Renamed, then moved by typed coordinates: the entry follows.
    name = page.find_element(By.ID, "regionName")
    name.clear()
    name.send_keys("ridge\n")
    typed = page.find_element(By.ID, "typedPoints")
    typed.clear()
    typed.send_keys("10,20,200,41\n")
    line = shown_profile(page, "line", [(10, 20), (200, 41)])
    page.find_element(By.ID, "newRegion").click()
    page.find_element(By.CSS_SELECTOR, "input[name=tool][value=circle]").click()
    click_at(page, 128, 128)
    click_at(page, 168, 128)
    circle = shown_profile(page, "circle", [(128, 128), (168, 128)])
    page.find_element(By.ID, "keepRegion").click()
    entries = listed(page)
    assert [(e["name"], e["kind"], e["points"]) for e in entries] == [
        ("ridge", "line", [[10, 20], [200, 41]]), ("circle 2", "circle", [[128, 128], [168, 128]])]
    assert entries[0]["stats"]["mean"] == line["profile"]["stats"]["mean"]
    rows = page.find_elements(By.CSS_SELECTOR, "#regionList tbody tr")
    assert rows[1].text.split()[:2] == ["circle", "2"]
    # The other region's curve on the plot.
    page.find_element(By.ID, "overlayRegions").click()
    WebDriverWait(page, 10).until(lambda d: d.execute_script("return document.body.dataset.overlaid") == "1")
    page.save_screenshot(os.path.join(ARTIFACTS, "viewer-regions.png"))

    # Saved as a ROI set, the list cleared, the file opened again: the same
    # two regions and profiles.
    saved = page.execute_async_script("""
        const done = arguments[arguments.length - 1];
        vyrRegions.saveBytes('zip').then(async ({ name, blob }) => {
          const bytes = new Uint8Array(await blob.arrayBuffer());
          let text = '';
          for (const b of bytes) text += String.fromCharCode(b);
          done([name, btoa(text)]);
        }, (err) => done(['error', String(err)]));""")
    assert saved[0] == "sample-rois.zip", saved
    path = tmp_path / saved[0]
    path.write_bytes(base64.b64decode(saved[1]))
    page.execute_script("vyrRegions.clear()")
    assert listed(page) == []
    page.find_element(By.ID, "openRois").send_keys(str(path))
    WebDriverWait(page, 10).until(lambda d: len(listed(d)) == 2)
    assert [(e["name"], e["kind"], e["points"]) for e in listed(page)] == [
        ("ridge", "line", [[10, 20], [200, 41]]), ("circle 2", "circle", [[128, 128], [168, 128]])]
    for index, kind, points, expected in ((0, "line", [(10, 20), (200, 41)], line),
                                          (1, "circle", [(128, 128), (168, 128)], circle)):
        page.execute_script("vyrRegions.select(arguments[0])", index)
        assert shown_profile(page, kind, points)["profile"] == expected["profile"]
    # A file of no known format is refused with its reason.
    bad = tmp_path / "bad.roi"
    bad.write_bytes(b"not a region")
    page.find_element(By.ID, "openRois").send_keys(str(bad))
    WebDriverWait(page, 10).until(lambda d: "error" in d.find_element(By.ID, "status").get_attribute("class"))
    assert len(listed(page)) == 2


def test_freehand_line_thinned_to_a_path(regions_page):
    page = regions_page
    page.find_element(By.ID, "newRegion").click()
    page.find_element(By.ID, "freehand").click()
    actions = ActionBuilder(page)
    pointer = actions.pointer_action
    pointer.move_to_location(*client(page, 20, 200)).pointer_down()
    # Along a straight line, then straight down: thinned to three points.
    for x in range(30, 130, 10):
        pointer.move_to_location(*client(page, x, 200))
    for y in range(210, 260, 10):
        pointer.move_to_location(*client(page, 120, y))
    pointer.pointer_up()
    actions.perform()
    shown = shown_profile(page, "path", [(20, 200), (120, 200), (120, 250)])
    assert shown["profile"] == command_json("path", [(20, 200), (120, 200), (120, 250)])
    page.find_element(By.ID, "freehand").click()
