"""vyrsampler.imagej: ROI files read and written, and plot_profile against
ImageJ 1.53t's own profiles of the regions of the tool's fixture
(tools/vyrsample/tests/fixtures/imagej/: the macro, the image, the ROI set
and what ImageJ printed)."""
import pathlib

import numpy as np
import pytest

import vyrsampler as vs

imagej = pytest.importorskip("vyrsampler.imagej")
if not hasattr(vs._vyrsampler, "_read_rois"):
    pytest.skip("built without the ROI library", allow_module_level=True)
tifffile = pytest.importorskip("tifffile")

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tools/vyrsample/tests/fixtures/imagej"
ROI_FIXTURES = ROOT / "roi/tests/fixtures/imagej"


def reference():
    records = {}
    for line in (FIXTURES / "profiles.txt").read_text().splitlines():
        kind, name, data = line.split("|")
        if kind == "profile":
            records.setdefault(name, {})["values"] = [float(v) for v in data.split(";")]
        elif kind == "plot":
            records.setdefault(name, {})["x"] = [float(v.split()[0]) for v in data.split(";")]
    return records


# The bound per region: ImageJ prints 9 decimals; wide profiles differ in
# the last float bits (the image's range is about 370).
BOUNDS = {"line-int": 1e-8, "line-sub": 1e-8, "line-w5": 1e-4, "line-w4": 1e-4, "poly-int": 1e-8,
          "poly-sub": 1e-8, "poly-w5": 1e-4, "rect": 1e-8, "edge-out": 1e-8, "edge-bottom": 1e-8,
          "edge-w3": 1e-4}


def test_plot_profile_equals_imagejs():
    image = tifffile.imread(FIXTURES / "profiles.tif")
    calibration = vs.read_calibration(str(FIXTURES / "profiles.tif"))
    rois = imagej.read_rois(FIXTURES / "profiles.zip")
    expected = reference()
    assert sorted(r.name for r in rois) == sorted(BOUNDS)
    for roi in rois:
        x, values = imagej.plot_profile(image, roi, calibration)
        ref = expected[roi.name]
        assert len(values) == len(ref["values"]), roi.name
        np.testing.assert_allclose(values, ref["values"], rtol=0, atol=BOUNDS[roi.name], err_msg=roi.name)
        assert list(x) == ref["x"], roi.name


def test_read_write_round_trip_and_refusals(tmp_path):
    with pytest.warns(UserWarning) as caught:
        rois = imagej.read_rois(ROI_FIXTURES / "RoiSet.zip")
    messages = " ".join(str(w.message) for w in caught)
    for refused in ("polygon", "points", "angle", "ellipse", "composite"):
        assert refused in messages
    kinds = {r.name: r for r in rois}
    assert kinds["line-sub-w5"].kind == "line"
    assert kinds["line-sub-w5"].points == [(10.25, 20.5), (110.75, 70.125)]
    assert kinds["line-sub-w5"].stroke_width == 5
    assert kinds["line-w2.5-pos3"].position == (3, 0, 0, 0)
    assert kinds["circle"].circle() == (54.5, 64.5, 15.0)
    imagej.write_rois(tmp_path / "set.zip", rois)
    assert imagej.read_rois(tmp_path / "set.zip") == rois
    # GeoJSON keeps names and coordinates of lines and segmented lines.
    lines = [r for r in rois if r.kind in ("line", "segmented line")]
    imagej.write_rois(tmp_path / "lines.geojson", lines)
    again = imagej.read_rois(tmp_path / "lines.geojson")
    assert [(r.name, r.kind, r.points) for r in again] == [(r.name, r.kind, r.points) for r in lines]
    imagej.write_rois(tmp_path / "one.roi", rois[:1])
    assert imagej.read_rois(tmp_path / "one.roi") == rois[:1]
    with pytest.raises(ValueError, match="one.roi"):
        imagej.write_rois(tmp_path / "one.roi", rois[:2])
    with pytest.raises(ValueError):
        imagej.read_rois(tmp_path / "missing.zip")


def test_rois_become_paths():
    image = vs.Image(np.zeros((200, 300)))
    rois = {r.name: r for r in imagej.read_rois(FIXTURES / "profiles.zip")}
    line = rois["line-sub"].to_path(image)
    assert isinstance(line, vs.InclusiveLine)
    assert (line.start, line.end) == ((5.5, 7.25), (50.75, 30.5))
    path = rois["poly-sub"].to_path(image)
    assert path.points.tolist() == [[5.5, 6.5], [20.25, 30.125], [35.75, 10.0], [58.0, 40.5]]
    with pytest.raises(ValueError, match="rect"):
        rois["rect"].to_path(image)
    with pytest.raises(ValueError, match="oval"):
        imagej.plot_profile(image.array, imagej.Roi("o", "oval", [(0, 0), (4, 4)]))
