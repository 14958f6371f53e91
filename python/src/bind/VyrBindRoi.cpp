// The private core of vyrsampler.imagej (vyrsampler/imagej.py): ROI files
// read and written through vyrroi, regions as plain tuples
// (name, kind, points, stroke_width, (stack, channel, slice, frame),
// sub_pixel, spline_fit).
#include "VyrBind.h"

#include <vyr/VyrRoiFile.h>

#include <string>
#include <vector>

namespace {

// FromTuple looks names up in this list alone, so a kind missing here is refused for writing even
// though VyrRoiKindName has a name for it.
const EVyrRoiKind kWritable[] = {VYR_ROI_LINE, VYR_ROI_POLYLINE, VYR_ROI_FREELINE, VYR_ROI_OVAL, VYR_ROI_RECTANGLE};

// The order of the seven items is a contract with FromTuple, which reads them back by index. A
// change to one must be made in both.
py::tuple ToTuple(const SVyrRoi& roi) {
  py::list points;
  for (const SVyrRoiPoint& p : roi.points) {
    points.append(py::make_tuple(p.x, p.y));
  }
  const SVyrRoiPosition& at = roi.position;
  return py::make_tuple(roi.name, VyrRoiKindName(roi.kind), points, roi.strokeWidth,
                        py::make_tuple(at.stack, at.channel, at.slice, at.frame), roi.subPixel, roi.splineFit);
}

// Turns one Python tuple into a region, checking the lengths of the tuple, of each point and of
// the position before they are indexed. It does not check that the number of points suits the
// kind.
SVyrRoi FromTuple(const py::handle& item) {
  const auto t = py::cast<py::tuple>(item);
  if (t.size() != 7) {
    throw py::value_error("a region is (name, kind, points, stroke_width, position, sub_pixel, spline_fit)");
  }
  SVyrRoi roi;
  roi.name = py::cast<std::string>(t[0]);
  const auto kind = py::cast<std::string>(t[1]);
  bool known = false;
  for (const EVyrRoiKind k : kWritable) {
    // Compares text, not pointers, as kind is a std::string. The match is exact, so case and
    // spaces count.
    if (kind == VyrRoiKindName(k)) {
      roi.kind = k;
      known = true;
    }
  }
  if (!known) {
    throw py::value_error("'" + kind + "' is not a kind of region that can be written");
  }
  for (const py::handle p : py::cast<py::list>(t[2])) {
    const auto xy = py::cast<py::tuple>(p);
    if (xy.size() != 2) {
      throw py::value_error("a point is (x, y)");
    }
    roi.points.push_back({py::cast<double>(xy[0]), py::cast<double>(xy[1])});
  }
  roi.strokeWidth = py::cast<double>(t[3]);
  const auto at = py::cast<py::tuple>(t[4]);
  if (at.size() != 4) {
    throw py::value_error("a position is (stack, channel, slice, frame)");
  }
  // Follows the field order of SVyrRoiPosition, the same order ToTuple writes: (0, 2, 5, 1) is
  // channel 2, slice 5, frame 1 with no plain stack position.
  roi.position = {py::cast<int>(at[0]), py::cast<int>(at[1]), py::cast<int>(at[2]), py::cast<int>(at[3])};
  roi.subPixel = py::cast<bool>(t[5]);
  roi.splineFit = py::cast<bool>(t[6]);
  return roi;
}

void BindRoi(py::module_& m) {
  m.def(
      "_read_rois",
      [](const std::string& path) {
        CVyrRoiFile file;
        SVyrRoiSet set;
        bool read = false;
        {
          // Reading touches C++ objects only, so other Python threads may run. The lists and the
          // exception below need the GIL, hence the block ends first.
          py::gil_scoped_release release;
          read = file.Read(path, &set);
        }
        // Failure has two levels. An unreadable file raises, while a refused region only adds its
        // message to the second list and the regions that were read are still returned.
        if (!read) {
          throw py::value_error(file.GetError());
        }
        py::list rois, refused;
        for (const SVyrRoi& roi : set.rois) {
          rois.append(ToTuple(roi));
        }
        for (const SVyrRoiRefusal& r : set.refused) {
          refused.append(r.message);
        }
        return py::make_tuple(rois, refused);
      },
      py::arg("path"), "The regions of a ROI file as tuples, and the one-line refusals; ValueError when unreadable.");
  m.def(
      "_write_rois",
      [](const std::string& path, const py::list& items) {
        // Every item is converted before Write is called, so a malformed tuple raises while the
        // file is still untouched. The conversion also needs the GIL, which the write then gives
        // up.
        std::vector<SVyrRoi> rois;
        for (const py::handle item : items) {
          rois.push_back(FromTuple(item));
        }
        CVyrRoiFile file;
        bool written = false;
        {
          py::gil_scoped_release release;
          // The result is kept and turned into an exception after the block, because raising needs
          // the GIL; file lives outside the block so that its error text is still there.
          written = file.Write(path, rois);
        }
        if (!written) {
          throw py::value_error(file.GetError());
        }
      },
      py::arg("path"), py::arg("rois"), "Writes region tuples to a ROI file; ValueError when it cannot.");
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankFunctions, "imagej_rois", BindRoi);

} // namespace
