/*
 * Moves sets of regions between files or memory and the three codecs. Reading picks the codec from
 * the leading bytes, while writing picks it from the file extension. The path versions wrap the
 * memory versions: a read loads the whole file within the limits and then decodes it, and a write
 * encodes everything before it opens the output. Results are built in locals and handed over on
 * success, so a failed read leaves the caller's set as it was. The last format and error text are
 * kept in the object, and each failure resets the format.
 */
#include <vyr/VyrRoiFile.h>

#include <vyr/VyrOutputFile.h>

#include "VyrRoiCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vyr_roi {

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    // The unsigned cast keeps UTF-8 bytes above 0x7f out of the escape branch, where a signed char
    // would be negative and so below 0x20. A newline becomes the four characters \x0a.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string RefusalMessage(const std::string& file, std::size_t index, const std::string& roiName,
                           const std::string& why) {
  // The index counts from 0 but the message from 1, so index 0 without a name reads "ROI 1".
  const std::string who = roiName.empty() ? "ROI " + std::to_string(index + 1) : "ROI '" + Printable(roiName) + "'";
  return file + ": " + who + ": " + why;
}

} // namespace vyr_roi

namespace {

/// The formats: how each is recognised by name, read and written.
struct SFormat {
  EVyrRoiFormat format;
  const char* extensions[2];
};
constexpr SFormat kFormats[] = {
    {VYR_ROI_FORMAT_ROI, {".roi", nullptr}},
    {VYR_ROI_FORMAT_ZIP, {".zip", nullptr}},
    {VYR_ROI_FORMAT_GEOJSON, {".geojson", ".json"}},
};

EVyrRoiFormat SignatureFormat(const std::uint8_t* data, std::size_t size) {
  if (size >= 4 && std::memcmp(data, "Iout", 4) == 0) {
    return VYR_ROI_FORMAT_ROI;
  }
  // PK 3 4 starts a zip with entries; PK 5 6 is the end record that an archive without entries
  // begins with.
  if (size >= 4 && data[0] == 'P' && data[1] == 'K' &&
      ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6))) {
    return VYR_ROI_FORMAT_ZIP;
  }
  std::size_t i = 0;
  if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) {
    i = 3; // a UTF-8 byte order mark
  }
  while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) {
    ++i;
  }
  // Only the first character after the white space is looked at; whether the text is valid JSON is
  // left to ReadGeoJson.
  if (i < size && (data[i] == '{' || data[i] == '[')) {
    return VYR_ROI_FORMAT_GEOJSON;
  }
  return VYR_ROI_FORMAT_NONE;
}

} // namespace

CVyrRoiFile::CVyrRoiFile() noexcept : m_eFormat(VYR_ROI_FORMAT_NONE) {}

// Returns false so that callers can record the reason and leave in one statement.
bool CVyrRoiFile::Fail(const std::string& reason) {
  m_eFormat = VYR_ROI_FORMAT_NONE;
  m_Error = reason;
  return false;
}

EVyrRoiFormat CVyrRoiFile::FormatFromName(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken.
  // Cutting the folders off keeps a dot in a folder name out of the match.
  std::string lower = path.substr(path.find_last_of('/') + 1);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const SFormat& f : kFormats) {
    for (const char* ext : f.extensions) {
      const std::size_t n = ext == nullptr ? 0 : std::strlen(ext);
      // The name must be longer than the extension: "a.zip" matches, a file called just ".zip"
      // does not.
      if (n != 0 && lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0) {
        return f.format;
      }
    }
  }
  return VYR_ROI_FORMAT_NONE;
}

bool CVyrRoiFile::Read(const std::string& path, SVyrRoiSet* set) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Fail(path + ": " + std::strerror(errno));
  }
  // Directories, pipes and devices are turned away before fopen, since their st_size does not tell
  // how much to read.
  if (!S_ISREG(info.st_mode)) {
    return Fail(path + ": not a regular file");
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(info.st_size) > m_Limits.maxFileBytes) {
    return Fail(path + ": " + std::to_string(info.st_size) + " bytes, more than the limit of " +
                std::to_string(m_Limits.maxFileBytes));
  }
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    return Fail(path + ": " + std::strerror(errno));
  }
  // One byte more than the limit shows a file that grew since stat.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
  // The error flag has to be read before fclose, after which the stream is gone.
  const bool error = std::ferror(stream) != 0;
  std::fclose(stream);
  if (error) {
    return Fail(path + ": read error");
  }
  if (got > m_Limits.maxFileBytes) {
    return Fail(path + ": more than the limit of " + std::to_string(m_Limits.maxFileBytes) + " bytes");
  }
  return ReadMemory(bytes.data(), got, path, set);
}

bool CVyrRoiFile::ReadMemory(const void* data, std::size_t size, const std::string& name, SVyrRoiSet* set) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size == 0) {
    return Fail(name + ": empty file");
  }
  if (size > m_Limits.maxFileBytes) {
    return Fail(name + ": " + std::to_string(size) + " bytes, more than the limit of " +
                std::to_string(m_Limits.maxFileBytes));
  }
  // The name plays no part here, so a GeoJSON text called "a.zip" is still read as GeoJSON.
  const EVyrRoiFormat format = SignatureFormat(bytes, size);
  SVyrRoiSet out;
  std::string why;
  switch (format) {
  case VYR_ROI_FORMAT_ROI: {
    vyr_roi::SDecoded decoded = vyr_roi::DecodeImageJRoi(bytes, size);
    if (decoded.status == vyr_roi::SDecoded::MALFORMED) {
      return Fail(name + ": " + decoded.why);
    }
    // A refused region is still a successful read: the caller gets true, no regions and one entry
    // in refused. Only malformed data fails the call.
    if (decoded.status == vyr_roi::SDecoded::REFUSED) {
      SVyrRoiRefusal refusal;
      refusal.name = decoded.roi.name;
      refusal.kind = decoded.roi.kind;
      refusal.message = vyr_roi::RefusalMessage(name, 0, decoded.roi.name, decoded.why);
      out.refused.push_back(std::move(refusal));
    } else {
      out.rois.push_back(std::move(decoded.roi));
    }
    break;
  }
  case VYR_ROI_FORMAT_ZIP:
    if (!vyr_roi::ReadRoiZip(bytes, size, name, m_Limits, &out, &why)) {
      return Fail(name + ": " + why);
    }
    break;
  case VYR_ROI_FORMAT_GEOJSON:
    if (!vyr_roi::ReadGeoJson(bytes, size, name, m_Limits, &out, &why)) {
      return Fail(name + ": " + why);
    }
    break;
  case VYR_ROI_FORMAT_NONE:
  default: return Fail(name + ": not a ROI file (neither an ImageJ .roi file, a zip archive nor GeoJSON)");
  }
  *set = std::move(out);
  m_eFormat = format;
  m_Error.clear();
  return true;
}

bool CVyrRoiFile::WriteMemory(EVyrRoiFormat format, const std::vector<SVyrRoi>& rois, const std::string& name,
                              std::vector<std::uint8_t>* bytes) {
  std::vector<std::uint8_t> out;
  std::string why;
  bool ok = false;
  switch (format) {
  case VYR_ROI_FORMAT_ROI:
    // The .roi format has no room for a set, so zero regions are turned down as well as two or
    // more.
    if (rois.size() != 1) {
      return Fail(name + ": a .roi file holds one region, not " + std::to_string(rois.size()) +
                  " (a .zip file holds a set)");
    }
    ok = vyr_roi::EncodeImageJRoi(rois[0], &out, &why);
    if (!ok) {
      // With an empty file name the message starts with ": ", which substr(2) drops: ": ROI 'a':
      // reason" becomes "ROI 'a': reason", and the Fail below puts the real name in front.
      why = vyr_roi::RefusalMessage("", 0, rois[0].name, why).substr(2);
    }
    break;
  case VYR_ROI_FORMAT_ZIP: ok = vyr_roi::WriteRoiZip(rois, &out, &why); break;
  case VYR_ROI_FORMAT_GEOJSON: ok = vyr_roi::WriteGeoJson(rois, &out, &why); break;
  case VYR_ROI_FORMAT_NONE:
  default: return Fail(name + ": unknown ROI file extension (use .roi, .zip, .geojson or .json)");
  }
  if (!ok) {
    return Fail(name + ": " + why);
  }
  *bytes = std::move(out);
  m_eFormat = format;
  m_Error.clear();
  return true;
}

bool CVyrRoiFile::Write(const std::string& path, const std::vector<SVyrRoi>& rois) {
  std::vector<std::uint8_t> bytes;
  // Encoding comes first, so regions that cannot be written, or an unknown extension, end the call
  // before the output is opened. WriteMemory has already recorded the error.
  if (!WriteMemory(FormatFromName(path), rois, path, &bytes)) {
    return false;
  }
  const EVyrRoiFormat format = m_eFormat;
  CVyrOutputFile out;
  if (!out.Open(path)) {
    return Fail(out.GetError());
  }
  // A short write returns before Commit, so incomplete output is not committed.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.GetStream()) != bytes.size()) {
    return Fail(path + ": write error");
  }
  if (!out.Commit()) {
    return Fail(out.GetError());
  }
  m_eFormat = format;
  return true;
}
