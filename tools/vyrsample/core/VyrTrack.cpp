#include "VyrTrack.h"

#include "VyrArgumentChecks.h"
#include "VyrToolError.h"

#include <vyr/VyrRoiFile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t first = field.find_first_not_of(" \t");
    const std::size_t last = field.find_last_not_of(" \t");
    fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

// A field as the message shows it: cut short, control characters as '?'.
std::string Shown(const std::string& text) {
  std::string shown = text.substr(0, 24);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = '?';
    }
  }
  return "'" + shown + (text.size() > 24 ? "...'" : "'");
}

} // namespace

std::vector<double> CVyrTrack::At(int page) const {
  if (page <= m_Keys.front().page) {
    return m_Keys.front().coords;
  }
  for (std::size_t k = 1; k < m_Keys.size(); ++k) {
    const SKeyFrame& before = m_Keys[k - 1];
    const SKeyFrame& after = m_Keys[k];
    if (page == after.page) {
      return after.coords;
    }
    if (page < after.page) {
      const double t = static_cast<double>(page - before.page) / static_cast<double>(after.page - before.page);
      std::vector<double> coords(before.coords.size());
      for (std::size_t i = 0; i < coords.size(); ++i) {
        coords[i] = before.coords[i] + (after.coords[i] - before.coords[i]) * t;
      }
      return coords;
    }
  }
  return m_Keys.back().coords;
}

CVyrTrack VyrReadTrack(const std::string& path, std::size_t coords) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CVyrToolError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  std::vector<CVyrTrack::SKeyFrame> keys;
  std::string line;
  std::size_t number = 0;
  constexpr std::size_t kMaxLine = 1 << 16;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) {
      throw CVyrToolError(where + "longer than " + std::to_string(kMaxLine) + " bytes");
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    const std::vector<std::string> fields = SplitFields(line);
    if (keys.empty() && number == 1 && fields[0].rfind("page", 0) == 0) {
      continue; // the header
    }
    CVyrTrack::SKeyFrame key{0, {}};
    if (!VyrIntegerProblem(fields[0], &key.page).empty() || key.page < 0) {
      throw CVyrToolError(where + "page " + Shown(fields[0]) + " is not a page number (0, 1, 2, ...)");
    }
    if (!keys.empty() && key.page <= keys.back().page) {
      throw CVyrToolError(where + "page " + std::to_string(key.page) + " does not follow page " +
                          std::to_string(keys.back().page) + ": key frames go in increasing page order");
    }
    const std::size_t count = fields.size() - 1;
    const std::size_t wanted = keys.empty() ? coords : keys.front().coords.size();
    if (wanted != 0 && count != wanted) {
      throw CVyrToolError(where + std::to_string(count) + " coordinates after the page, " + std::to_string(wanted) +
                          " wanted (page,x0,y0,x1,y1,...)");
    }
    if (count < 4 || count % 2 != 0) {
      throw CVyrToolError(where + std::to_string(count) +
                          " coordinates after the page: x and y of two or more points wanted (page,x0,y0,x1,y1,...)");
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      double value = 0.0;
      const std::string name = (i % 2 == 1 ? "x" : "y") + std::to_string((i - 1) / 2);
      if (!VyrParseNumber(fields[i], &value) || !std::isfinite(value)) {
        throw CVyrToolError(where + name + ": " + Shown(fields[i]) + " is not a finite number");
      }
      key.coords.push_back(value);
    }
    keys.push_back(std::move(key));
  }
  if (in.bad()) {
    throw CVyrToolError(path + ": cannot read");
  }
  if (keys.empty()) {
    throw CVyrToolError(path + ": no key frame (lines of page,x0,y0,x1,y1,...)");
  }
  return CVyrTrack(std::move(keys));
}

bool VyrIsRoiTrack(const std::string& path) {
  const EVyrRoiFormat format = CVyrRoiFile::FormatFromName(path);
  return format == VYR_ROI_FORMAT_ROI || format == VYR_ROI_FORMAT_ZIP;
}

namespace {

// The page of `roi`'s position, or -1 with `*why` set.
int RoiPage(const SVyrRoi& roi, const SVyrStackAxes& axes, std::string* why) {
  const SVyrRoiPosition& at = roi.position;
  if (at.stack > 0) {
    return at.stack - 1;
  }
  if (at.channel <= 0 && at.slice <= 0 && at.frame <= 0) {
    *why = "has no position in the stack: a key frame needs one";
    return -1;
  }
  if (!axes.HasAxes()) {
    if (at.channel > 1 || at.slice > 1 || at.frame <= 0) {
      *why = "has a channel or slice, but the image declares no hyperstack axes to place it";
      return -1;
    }
    return at.frame - 1;
  }
  const int values[] = {at.channel, at.slice, at.frame};
  const char axisOf[] = {'C', 'Z', 'T'};
  const char* names[] = {"channel", "slice", "frame"};
  int plane[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    const int size = axes.GetSize(axisOf[i]);
    if (values[i] > size) {
      *why = std::string(names[i]) + " " + std::to_string(values[i]) + " of its position is beyond the " +
             std::to_string(size) + " of the image's axes";
      return -1;
    }
    plane[i] = std::max(values[i], 1) - 1;
  }
  return axes.PageOf(plane[0], plane[1], plane[2]);
}

} // namespace

CVyrTrack VyrReadRoiTrack(const std::string& path, bool line, const SVyrStackAxes& axes) {
  CVyrRoiFile file;
  SVyrRoiSet set;
  if (!file.Read(path, &set)) {
    throw CVyrToolError(file.GetError());
  }
  if (!set.refused.empty()) {
    throw CVyrToolError(set.refused.front().message);
  }
  if (set.rois.empty()) {
    throw CVyrToolError(path + ": no region to take key frames from");
  }
  std::vector<CVyrTrack::SKeyFrame> keys;
  const SVyrRoi& first = set.rois.front();
  const auto named = [&](const SVyrRoi& roi, std::size_t r) {
    return path + ": " + (roi.name.empty() ? "region " + std::to_string(r + 1) : "'" + roi.name + "'") + " ";
  };
  for (std::size_t r = 0; r < set.rois.size(); ++r) {
    const SVyrRoi& roi = set.rois[r];
    const bool path_kind = roi.kind == VYR_ROI_POLYLINE || roi.kind == VYR_ROI_FREELINE;
    if (line ? roi.kind != VYR_ROI_LINE : !path_kind) {
      throw CVyrToolError(
          named(roi, r) + "is a " + VyrRoiKindName(roi.kind) + ": the " +
          (line ? "line command's key frames are lines" : "path command's key frames are segmented or freehand lines"));
    }
    if (roi.kind != first.kind) {
      throw CVyrToolError(named(roi, r) + "is a " + VyrRoiKindName(roi.kind) + ", the first region a " +
                          VyrRoiKindName(first.kind) + ": key frames of one kind wanted");
    }
    if (roi.points.size() != first.points.size()) {
      throw CVyrToolError(named(roi, r) + "has " + std::to_string(roi.points.size()) + " vertices, the first region " +
                          std::to_string(first.points.size()) + ": key frames of one vertex count wanted");
    }
    std::string why;
    const int page = RoiPage(roi, axes, &why);
    if (page < 0) {
      throw CVyrToolError(named(roi, r) + why);
    }
    CVyrTrack::SKeyFrame key{page, {}};
    for (const SVyrRoiPoint& p : roi.points) {
      key.coords.push_back(p.x);
      key.coords.push_back(p.y);
    }
    keys.push_back(std::move(key));
  }
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a].page < keys[b].page; });
  std::vector<CVyrTrack::SKeyFrame> sorted;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && keys[order[k]].page == sorted.back().page) {
      throw CVyrToolError(named(set.rois[order[k]], order[k]) + "lies on page " + std::to_string(sorted.back().page) +
                          " as " + named(set.rois[order[k - 1]], order[k - 1]).substr(path.size() + 2) +
                          "does: one key frame a page");
    }
    sorted.push_back(keys[order[k]]);
  }
  return CVyrTrack(std::move(sorted));
}
