// VyrRoiCodec.h: the formats behind CVyrRoiFile, each as bytes in memory:
// one ImageJ .roi file, a ROI set archive and GeoJSON text.
#pragma once

#include <vyr/VyrRoi.h>
#include <vyr/VyrRoiLimits.h>
#include <vyr/VyrRoiSet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyr_roi {

/// What one .roi file gave.
struct SDecoded {
  enum EStatus { READ, REFUSED, MALFORMED } status = MALFORMED;
  SVyrRoi roi;     ///< the region (READ); its name and kind as far as known otherwise
  std::string why; ///< the reason, without the file name (REFUSED, MALFORMED)
};

/// Decodes one .roi file.
SDecoded DecodeImageJRoi(const std::uint8_t* data, std::size_t size);
/// Encodes `roi` as a .roi file into `*out`; false with `*why` when it cannot.
bool EncodeImageJRoi(const SVyrRoi& roi, std::vector<std::uint8_t>* out, std::string* why);

/// Reads a ROI set archive into `*set`; false with `*why` for the whole file.
bool ReadRoiZip(const std::uint8_t* data, std::size_t size, const std::string& name, const SVyrRoiLimits& limits,
                SVyrRoiSet* set, std::string* why);
/// Writes `rois` as a ROI set archive into `*out`.
bool WriteRoiZip(const std::vector<SVyrRoi>& rois, std::vector<std::uint8_t>* out, std::string* why);

/// Reads GeoJSON text into `*set`; false with `*why` for the whole file.
bool ReadGeoJson(const std::uint8_t* data, std::size_t size, const std::string& name, const SVyrRoiLimits& limits,
                 SVyrRoiSet* set, std::string* why);
/// Writes `rois` as a GeoJSON FeatureCollection into `*out`.
bool WriteGeoJson(const std::vector<SVyrRoi>& rois, std::vector<std::uint8_t>* out, std::string* why);

/// `text` with its control characters written as \xHH, to keep a message on one line.
std::string Printable(const std::string& text);
/// The refusal line of a region: "<file>: ROI '<name>': <why>" (or "ROI <index + 1>"
/// when it has no name).
std::string RefusalMessage(const std::string& file, std::size_t index, const std::string& roiName,
                           const std::string& why);
/// Checks what every written region needs: a writable kind, its count of
/// points, finite coordinates and a finite, non-negative width.
bool CheckWritable(const SVyrRoi& roi, std::string* why);

} // namespace vyr_roi
