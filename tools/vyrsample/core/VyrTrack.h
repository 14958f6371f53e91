// VyrTrack.h: CVyrTrack, a region that moves through a stack: key frames of
// its coordinates, read from a CSV file, and the coordinates on any page.
//
//   CVyrTrack track = VyrReadTrack("drift.csv", 4);   // x y of two points
//   std::vector<double> coords = track.At(7);         // x0 y0 x1 y1 on page 7
//
// The file has one key frame a line, "page,x0,y0,x1,y1,..." (a header line
// starting with "page" may come first; blank lines are skipped), the pages
// whole numbers in increasing order, every line with the same number of
// coordinates, all of them finite. Between two key frames each coordinate
// runs linearly with the page; before the first key frame and after the last
// it is held.
//
// A ROI file (.roi, or a ROI set .zip) serves as key frames too
// (VyrReadRoiTrack): each region's points on the page of its position.
#pragma once

#include <vyr/VyrStackAxes.h>

#include <string>
#include <vector>

class CVyrTrack {
public:
  struct SKeyFrame {
    int page;
    std::vector<double> coords;
  };

  explicit CVyrTrack(std::vector<SKeyFrame> keys) : m_Keys(std::move(keys)) {}

  /// The coordinates on `page`: a key frame's own on its page, exactly.
  std::vector<double> At(int page) const;
  const std::vector<SKeyFrame>& GetKeys() const noexcept { return m_Keys; }
  /// How many numbers each key frame holds (x and y of each point).
  std::size_t GetCoordCount() const noexcept { return m_Keys.front().coords.size(); }

private:
  std::vector<SKeyFrame> m_Keys;
};

/// Reads the track file at `path`. `coords` is the number of coordinates a
/// line must hold (0: any even number of at least 4, the same on every
/// line). Throws CVyrToolError, one line naming the file and the line, for a
/// file that cannot be read, holds no key frame, a page that is not a whole
/// number from 0 or not above the one before, a count of coordinates other
/// than the first line's (or `coords`), or a coordinate that is not a finite
/// number.
CVyrTrack VyrReadTrack(const std::string& path, std::size_t coords = 0);

/// True when `path` names a ROI file (.roi or .zip) rather than a CSV track.
bool VyrIsRoiTrack(const std::string& path);

/// Reads the ImageJ .roi file or ROI set at `path` as key frames: each
/// region's points (x0 y0 x1 y1 ...) where its position places it, the key
/// frames in order. On an image with hyperstack `axes`, a region with a
/// frame is a key frame of that frame (from 1), and every page of a frame,
/// whatever its channel and slice, gets the frame's region (interpolated
/// between key frames by frame): the track returned has a key frame a page.
/// Otherwise the stack position (from 1) less one is the page, or for a
/// region of a time series without axes (a frame, no channel or slice
/// beyond the first) its frame less one. `line` asks for lines (the line
/// command), else segmented or freehand lines. Throws CVyrToolError, one
/// line naming the file and the region, for a file that cannot be read, a
/// region refused by the reader, no region, a region of another kind than
/// the first or than the command takes, a vertex count other than the first
/// region's, a region without a position (or a frame beyond `axes`),
/// regions placed some by frame and some by stack position, and two
/// regions on one page or frame.
CVyrTrack VyrReadRoiTrack(const std::string& path, bool line, const SVyrStackAxes& axes);
