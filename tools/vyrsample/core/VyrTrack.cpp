/*
 * Builds a moving region from key frames in CSV text or ROI files, and works out its coordinates
 * on any page. Both readers check their input and throw CVyrToolError at the first fault, so the
 * CVyrTrack they return holds at least one key frame, pages in strictly increasing order and one
 * coordinate count throughout; At() relies on all three without testing them. CSV lines must
 * arrive in page order, while ROI regions are sorted here. Regions placed by hyperstack frame
 * first form a track keyed by frame, which is then spread over the pages.
 */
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

// Returns at least one field, even for an empty line, so callers may read fields[0]. Empty fields
// are kept: "1, 2,,3" gives "1", "2", "" and "3", and a trailing comma adds an empty last field.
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
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters would turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20) {
      c = '?';
    }
  }
  return "'" + shown + (text.size() > 24 ? "...'" : "'");
}

} // namespace

// Needs a non-empty key list in increasing page order; pages outside it get the nearest end's
// coordinates.
std::vector<double> CVyrTrack::At(int page) const {
  if (page <= m_Keys.front().page) {
    return m_Keys.front().coords;
  }
  for (std::size_t k = 1; k < m_Keys.size(); ++k) {
    const SKeyFrame& before = m_Keys[k - 1];
    const SKeyFrame& after = m_Keys[k];
    // Returned as stored, so that a key frame's page has no rounding from the interpolation.
    if (page == after.page) {
      return after.coords;
    }
    if (page < after.page) {
      // With x = 10 on page 2 and x = 20 on page 6, page 3 has t = 1/4 and x = 12.5. The divisor
      // cannot be zero because the pages strictly increase.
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
    // Blank lines and the header count too, so the number in a message is the line's place in the
    // file.
    ++number;
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) {
      throw CVyrToolError(where + "longer than " + std::to_string(kMaxLine) + " bytes");
    }
    // The file is opened in binary mode, so the '\r' of a CRLF line end is still there and would
    // otherwise stick to the last coordinate.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    const std::vector<std::string> fields = SplitFields(line);
    // Only the file's very first line can be a header; a later line starting with "page" fails the
    // page number check below.
    if (keys.empty() && number == 1 && fields[0].rfind("page", 0) == 0) {
      continue; // the header
    }
    CVyrTrack::SKeyFrame key{0, {}};
    if (!VyrIntegerProblem(fields[0], &key.page).empty() || key.page < 0) {
      throw CVyrToolError(where + "page " + Shown(fields[0]) + " is not a page number (0, 1, 2, ...)");
    }
    // Equal pages are refused as well: two key frames on one page would make At() divide by zero.
    if (!keys.empty() && key.page <= keys.back().page) {
      throw CVyrToolError(where + "page " + std::to_string(key.page) + " does not follow page " +
                          std::to_string(keys.back().page) + ": key frames go in increasing page order");
    }
    const std::size_t count = fields.size() - 1;
    // The caller's count binds the first key frame, and that frame binds the rest. With `coords`
    // 0, a first line of 6 coordinates is accepted and every later one must have 6.
    const std::size_t wanted = keys.empty() ? coords : keys.front().coords.size();
    if (wanted != 0 && count != wanted) {
      throw CVyrToolError(where + std::to_string(count) + " coordinates after the page, " + std::to_string(wanted) +
                          " wanted (page,x0,y0,x1,y1,...)");
    }
    // Catches what a `coords` of 0 lets through on the first line, such as 3 coordinates, which
    // leave a point without its y.
    if (count < 4 || count % 2 != 0) {
      throw CVyrToolError(where + std::to_string(count) +
                          " coordinates after the page: x and y of two or more points wanted (page,x0,y0,x1,y1,...)");
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      double value = 0.0;
      // Fields 1, 2, 3, 4 are named x0, y0, x1, y1, as in the header.
      const std::string name = (i % 2 == 1 ? "x" : "y") + std::to_string((i - 1) / 2);
      // An infinity or NaN in one key frame would spread through the interpolation to the pages
      // around it.
      if (!VyrParseNumber(fields[i], &value) || !std::isfinite(value)) {
        throw CVyrToolError(where + name + ": " + Shown(fields[i]) + " is not a finite number");
      }
      key.coords.push_back(value);
    }
    keys.push_back(std::move(key));
  }
  // getline stops the same way at the end of the file and on a read error. Testing this first
  // keeps a failed read from passing for a short track or an empty one.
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

// Where a region's key frame lies: a page, or with `frame` a hyperstack
// frame; false with `*why` set when it has none.
bool RoiKey(const SVyrRoi& roi, const SVyrStackAxes& axes, int* key, bool* frame, std::string* why) {
  const SVyrRoiPosition& at = roi.position;
  // Positions count from 1 and a value of 0 or less is taken as unset. With axes the frame goes
  // before the stack position, so the region can serve every channel and slice of its frame.
  if (axes.HasAxes() && at.frame > 0) {
    if (at.frame > axes.frames) {
      *why = "frame " + std::to_string(at.frame) + " of its position is beyond the " + std::to_string(axes.frames) +
             " frame" + (axes.frames == 1 ? "" : "s") + " of the image's axes";
      return false;
    }
    *key = at.frame - 1;
    *frame = true;
    return true;
  }
  *frame = false;
  if (at.stack > 0) {
    *key = at.stack - 1;
    return true;
  }
  // Reached with a frame only when the image has no axes. Frame 5 is then page 4, but with channel
  // 2 the page would depend on an unknown channel count, so that is refused.
  if (at.frame > 0 && at.channel <= 1 && at.slice <= 1) {
    *key = at.frame - 1; // a time series: a page a frame
    return true;
  }
  *why = at.channel > 0 || at.slice > 0 || at.frame > 0
             ? "has a hyperstack position without a frame, or the image declares no axes to place it"
             : "has no position in the stack: a key frame needs one";
  return false;
}

} // namespace

CVyrTrack VyrReadRoiTrack(const std::string& path, bool line, const SVyrStackAxes& axes) {
  CVyrRoiFile file;
  SVyrRoiSet set;
  if (!file.Read(path, &set)) {
    throw CVyrToolError(file.GetError());
  }
  // One refused region fails the whole track: left out, its page would silently get coordinates
  // interpolated from its neighbours.
  if (!set.refused.empty()) {
    throw CVyrToolError(set.refused.front().message);
  }
  if (set.rois.empty()) {
    throw CVyrToolError(path + ": no region to take key frames from");
  }
  std::vector<CVyrTrack::SKeyFrame> keys;
  const SVyrRoi& first = set.rois.front();
  const auto named = [&](std::size_t r) {
    const SVyrRoi& roi = set.rois[r];
    return roi.name.empty() ? "region " + std::to_string(r + 1) : "'" + roi.name + "'";
  };
  bool frames = false;
  for (std::size_t r = 0; r < set.rois.size(); ++r) {
    const SVyrRoi& roi = set.rois[r];
    const std::string where = path + ": " + named(r) + " ";
    const bool pathKind = roi.kind == VYR_ROI_POLYLINE || roi.kind == VYR_ROI_FREELINE;
    if (line ? roi.kind != VYR_ROI_LINE : !pathKind) {
      throw CVyrToolError(
          where + "is a " + VyrRoiKindName(roi.kind) + ": the " +
          (line ? "line command's key frames are lines" : "path command's key frames are segmented or freehand lines"));
    }
    // A path command takes segmented and freehand lines, but not both in one track.
    if (roi.kind != first.kind) {
      throw CVyrToolError(where + "is a " + VyrRoiKindName(roi.kind) + ", the first region a " +
                          VyrRoiKindName(first.kind) + ": key frames of one kind wanted");
    }
    // At() pairs the coordinates of neighbouring key frames by index, so the counts must agree.
    if (roi.points.size() != first.points.size()) {
      throw CVyrToolError(where + "has " + std::to_string(roi.points.size()) + " vertices, the first region " +
                          std::to_string(first.points.size()) + ": key frames of one vertex count wanted");
    }
    CVyrTrack::SKeyFrame key{0, {}};
    bool frame = false;
    std::string why;
    if (!RoiKey(roi, axes, &key.page, &frame, &why)) {
      throw CVyrToolError(where + why);
    }
    // `frames` holds the previous region's way of placing and means nothing before the second one.
    // Mixed keys would be sorted together although 2 is a frame in one and a page in the other.
    if (r > 0 && frame != frames) {
      throw CVyrToolError(where + "is placed by its " + (frame ? "frame" : "stack position") +
                          ", the first region by its " + (frames ? "frame" : "stack position") +
                          ": key frames placed one way wanted");
    }
    frames = frame;
    for (const SVyrRoiPoint& p : roi.points) {
      key.coords.push_back(p.x);
      key.coords.push_back(p.y);
    }
    keys.push_back(std::move(key));
  }
  // Indices are sorted rather than the key frames, because keys[i] belongs to set.rois[i] and
  // named() needs that index for the message below.
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a].page < keys[b].page; });
  std::vector<CVyrTrack::SKeyFrame> sorted;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // After sorting, regions on one page are neighbours, so comparing with the last one kept finds
    // every duplicate and leaves the pages strictly increasing.
    if (k > 0 && keys[order[k]].page == sorted.back().page) {
      throw CVyrToolError(path + ": " + named(order[k]) + " lies on " + (frames ? "frame " : "page ") +
                          std::to_string(sorted.back().page) + " as " + named(order[k - 1]) +
                          " does: one key frame a " + (frames ? "frame" : "page"));
    }
    sorted.push_back(keys[order[k]]);
  }
  if (!frames) {
    return CVyrTrack(std::move(sorted));
  }
  // Key frames by frame: every page of a frame (each channel and slice)
  // gets that frame's region, as a key frame of its own.
  const CVyrTrack byFrame(std::move(sorted));
  std::vector<CVyrTrack::SKeyFrame> pages;
  const long long planes = axes.GetPlaneCount();
  const int stride = axes.StrideOf('T');
  for (long long p = 0; p < planes; ++p) {
    // `stride` is how many pages lie between one frame and the next of the same channel and slice.
    // With a stride of 6 and 4 frames, page 13 is in frame 13 / 6 = 2; the remainder wraps the
    // count when another axis varies more slowly than time.
    const int t = static_cast<int>((p / stride) % axes.frames);
    // At() interpolates by frame here, so frames between two key frames are filled in and all
    // pages of a frame get equal coordinates.
    pages.push_back({static_cast<int>(p), byFrame.At(t)});
  }
  return CVyrTrack(std::move(pages));
}
