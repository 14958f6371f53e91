// Helpers of the ROI tests: the records ImageJ prints for its regions (the
// fixture macros' output), what the reader should make of each, and small
// archive and byte helpers.
#pragma once

#include <vyr/VyrRoi.h>
#include <vyr/VyrRoiSet.h>

#include <cstdint>
#include <string>
#include <vector>

/// The folder of the committed fixtures.
std::string VyrRoiFixture(const std::string& name);

/// One line a fixture macro prints:
///   label|selectionType|name|width|channel,slice,frame|x y;x y;...|x,y,w,h
struct SVyrImageJRecord {
  std::string label;
  int type = -1; ///< ImageJ's selectionType()
  std::string name;
  double width = 0.0;
  int channel = 0, slice = 0, frame = 0;
  std::vector<SVyrRoiPoint> coordinates; ///< getSelectionCoordinates
  double bounds[4] = {0, 0, 0, 0};       ///< Roi.getFloatBounds
};

/// The records of a macro's output, one per line that has seven fields;
/// coordinates multiplied by `scale` in the text are divided by it.
std::vector<SVyrImageJRecord> VyrParseImageJRecords(const std::string& text, double scale = 1.0);

/// True when the record is one of make-rois.ijm's regions of a kind this
/// library reads (a straight, segmented or freehand line, a round oval or an
/// upright rectangle with square corners); ImageJ's type alone does not tell
/// a text or a rounded rectangle from a rectangle.
bool VyrIsReadable(const SVyrImageJRecord& record);

/// The region the reader should give for a readable record: ImageJ's kind,
/// coordinates (a box's corners from its bounds), width and position. The
/// name is the record's; subPixel and splineFit are left false.
SVyrRoi VyrExpectedRoi(const SVyrImageJRecord& record);

/// `points` with every coordinate rounded to a float, as a .roi file holds it.
std::vector<SVyrRoiPoint> VyrAsFloats(const std::vector<SVyrRoiPoint>& points);

/// A region's printable form for failure messages.
std::string VyrDescribe(const SVyrRoi& roi);

/// A zip archive in memory of (name, bytes) entries, deflated.
std::vector<std::uint8_t> VyrMakeZip(const std::vector<std::pair<std::string, std::string>>& entries);

/// Compares kind, name, width, position and points exactly, ignoring the
/// flags (ImageJ does not print them).
void VyrExpectSameRegion(const SVyrRoi& expected, const SVyrRoi& actual, const std::string& label);
