// VyrRoiFile.h: CVyrRoiFile, regions of interest in and out of files:
// ImageJ's .roi files, ImageJ's ROI sets (a zip archive of .roi files, as
// its ROI Manager saves them) and GeoJSON (RFC 7946, as QuPath exports
// annotations).
//
// Reading tells the formats apart by their first bytes ("Iout", "PK", or
// JSON text), not by the file name. What is read:
//   - .roi: straight lines (integer and sub-pixel, arrows included),
//     segmented lines (spline-fitted ones flagged), freehand lines, round
//     ovals and upright rectangles, with the stroke width, the name and the
//     stack or hyperstack position. Every other kind (polygon, point, angle,
//     composite, ellipse, an oval that is not round, text, ...) is refused
//     by name.
//   - a ROI set: every entry whose name ends in .roi, in the archive's
//     order; a region without a name of its own takes the entry's name
//     without ".roi".
//   - GeoJSON: a FeatureCollection, a Feature, an array of Features or a bare
//     geometry. A LineString becomes a line (two positions) or a segmented
//     line, each part of a MultiLineString one region, a Polygon's exterior
//     ring a closed segmented line (its holes are left out). The name is
//     properties.name, else the feature's id. Other geometries are refused
//     by name.
// A refused region, or an entry that is not a valid .roi file, is listed in
// SVyrRoiSet::refused and the others are still read. The whole file is
// refused (false) when it cannot be read, is of no known format, is a
// corrupt archive or JSON text, or declares more than SVyrRoiLimits allow;
// an archive entry is inflated into a buffer of its declared size, and one
// that inflates to more is refused as corrupt.
//
// Writing picks the format from the extension (case-insensitive):
//   - .roi: exactly one region;
//   - .zip: a ROI set of any number, entries named after the regions
//     ("<name>.roi", "-2", "-3", ... added to repeated names);
//   - .geojson, .json: a FeatureCollection of annotations: lines, segmented
//     and freehand lines as LineStrings (a closed one, of four vertices or
//     more, as a Polygon), ovals as a Polygon of 72 vertices round the box's
//     ellipse, rectangles as a Polygon; only the name is kept beside the
//     coordinates.
// Lines, segmented and freehand lines, ovals and rectangles can be written;
// ImageJ opens a written region at the same float coordinates, with the same
// stroke width, name and position. Coordinates are stored as 32-bit floats
// in .roi files (a double that is not a float is rounded), and their whole
// parts must fit ImageJ's 16-bit bounds (-32768 to 32767). The file appears
// whole or not at all.
//
//   CVyrRoiFile file;
//   SVyrRoiSet set;
//   if (!file.Read("RoiSet.zip", &set)) { report(file.GetError()); }
//   file.Write("copy.geojson", set.rois);
//
// Every failure gives a one-line GetError() that starts with the file name.
#pragma once

#include <vyr/VyrRoi.h>
#include <vyr/VyrRoiLimits.h>
#include <vyr/VyrRoiSet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum EVyrRoiFormat : int {
  VYR_ROI_FORMAT_NONE = 0,
  VYR_ROI_FORMAT_ROI,     ///< one ImageJ .roi file
  VYR_ROI_FORMAT_ZIP,     ///< an ImageJ ROI set
  VYR_ROI_FORMAT_GEOJSON, ///< GeoJSON
};

class CVyrRoiFile {
public:
  /// Default limits, no error, no format.
  CVyrRoiFile() noexcept;

  void SetLimits(const SVyrRoiLimits& limits) noexcept { m_Limits = limits; }
  const SVyrRoiLimits& GetLimits() const noexcept { return m_Limits; }

  /// Reads the file at `path` into `*set` (replacing its content). False,
  /// with `*set` untouched, as described above.
  bool Read(const std::string& path, SVyrRoiSet* set);
  /// Reads `size` bytes at `data` as Read reads a file; `name` stands for the
  /// file in messages.
  bool ReadMemory(const void* data, std::size_t size, const std::string& name, SVyrRoiSet* set);

  /// Writes `rois` to `path` in the format of its extension. False, with
  /// nothing written, when the extension is unknown, a .roi file is given
  /// other than one region, a region cannot be written (a refused kind, too
  /// few points, a coordinate or width that is not finite or out of range),
  /// or the file cannot be written.
  bool Write(const std::string& path, const std::vector<SVyrRoi>& rois);
  /// Encodes `rois` in `format` into `*bytes` (replacing its content), as
  /// Write would write them; `name` stands for the file in messages.
  bool WriteMemory(EVyrRoiFormat format, const std::vector<SVyrRoi>& rois, const std::string& name,
                   std::vector<std::uint8_t>* bytes);

  /// The format of the last file read or written; VYR_ROI_FORMAT_NONE after
  /// a failure.
  EVyrRoiFormat GetFormat() const noexcept { return m_eFormat; }
  /// The reason of the last failure, starting with the file name.
  const std::string& GetError() const noexcept { return m_Error; }

  /// The format a file name's extension stands for (.roi, .zip, .geojson,
  /// .json); VYR_ROI_FORMAT_NONE for any other.
  static EVyrRoiFormat FormatFromName(const std::string& path);

private:
  bool Fail(const std::string& reason);

  SVyrRoiLimits m_Limits;
  EVyrRoiFormat m_eFormat;
  std::string m_Error;
};
