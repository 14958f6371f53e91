/*
 * Recognises an image file by its first bytes, hands it to the matching codec and reports failures
 * as the path followed by a reason. Read and ReadInfo share ReadFile, which lets the codec fill
 * local vectors and moves them to the caller only on success. Writing goes the other way: the
 * format comes from the name's extension, and the path overload opens a CVyrOutputFile, writes
 * into it and commits it.
 */
#include <vyr/VyrImageFile.h>
#include <vyr/VyrOutputFile.h>

#include "VyrGifCodec.h"
#include "VyrJpegCodec.h"
#include "VyrPngCodec.h"
#include "VyrTiffCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

struct SFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, SFileCloser>;

// Gives the text after the last dot in lower case; a dot in a folder name does not count, so
// out.d/page has no extension and out.d/page.TIF gives tif.
std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

} // namespace

CVyrImageFile::CVyrImageFile() noexcept : m_eFormat(VYR_FORMAT_NONE) {}

// Returns false so that a caller can report and leave in one statement.
bool CVyrImageFile::Fail(const std::string& path, const std::string& reason) {
  m_eFormat = VYR_FORMAT_NONE;
  m_Error = path + ": " + reason;
  return false;
}

// Knows only the formats that Write can produce: a .jpg or .gif name gives VYR_FORMAT_NONE.
EVyrImageFormat CVyrImageFile::FormatFromName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "png") {
    return VYR_FORMAT_PNG;
  }
  if (ext == "tif" || ext == "tiff") {
    return VYR_FORMAT_TIFF;
  }
  return VYR_FORMAT_NONE;
}

bool CVyrImageFile::Read(const std::string& path, std::vector<CVyrImage>* pages) {
  return ReadFile(path, nullptr, pages);
}

bool CVyrImageFile::ReadInfo(const std::string& path, std::vector<SVyrPageFormat>* formats) {
  return ReadFile(path, formats, nullptr);
}

bool CVyrImageFile::ReadFile(const std::string& path, std::vector<SVyrPageFormat>* formats,
                             std::vector<CVyrImage>* pages) {
  m_Error.clear();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  // fopen can open a folder for reading on Linux, where only the later fread would fail, so
  // folders are turned away here.
  if (S_ISDIR(st.st_mode)) {
    return Fail(path, "is a folder, not an image file");
  }
  TFilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  unsigned char signature[8] = {};
  const std::size_t count = std::fread(signature, 1, sizeof signature, file.get());
  if (std::ferror(file.get()) != 0) {
    return Fail(path, std::string("cannot read (") + std::strerror(errno) + ")");
  }
  if (count == 0) {
    return Fail(path, "empty file");
  }
  std::string reason;
  std::vector<SVyrPageFormat> declared;
  std::vector<CVyrImage> decoded;
  EVyrImageFormat format = VYR_FORMAT_NONE;
  bool read = false;
  if (VyrIsPngSignature(signature, count)) {
    format = VYR_FORMAT_PNG;
    declared.resize(1);
    decoded.resize(pages != nullptr ? 1 : 0);
    // The stream stays just past the signature here, whereas the JPEG branch rewinds it.
    read = VyrReadPng(file.get(), m_Limits, &declared[0], pages != nullptr ? &decoded[0] : nullptr, &reason);
  } else if (VyrIsTiffSignature(signature, count)) {
    format = VYR_FORMAT_TIFF;
    // This reader is given the path rather than the stream, so the stream is closed first.
    file.reset();
    read = VyrReadTiff(path, m_Limits, &declared, pages != nullptr ? &decoded : nullptr, &reason);
  } else if (VyrIsJpegSignature(signature, count)) {
    format = VYR_FORMAT_JPEG;
    std::rewind(file.get());
    declared.resize(1);
    decoded.resize(pages != nullptr ? 1 : 0);
    read = VyrReadJpeg(file.get(), m_Limits, &declared[0], pages != nullptr ? &decoded[0] : nullptr, &reason);
  } else if (VyrIsGifSignature(signature, count)) {
    format = VYR_FORMAT_GIF;
    file.reset();
    read = VyrReadGif(path, m_Limits, &declared, pages != nullptr ? &decoded : nullptr, &reason);
  } else {
    return Fail(path, "unsupported format (not a PNG, TIFF, JPEG or GIF file)");
  }
  if (!read) {
    return Fail(path, reason);
  }
  if (formats != nullptr) {
    *formats = std::move(declared);
  }
  if (pages != nullptr) {
    *pages = std::move(decoded);
  }
  m_eFormat = format;
  return true;
}

bool CVyrImageFile::Write(const std::string& path, const std::vector<CVyrImage>& pages) {
  CVyrOutputFile out;
  if (!out.Open(path)) {
    m_eFormat = VYR_FORMAT_NONE;
    m_Error = out.GetError();
    return false;
  }
  if (!Write(&out, pages)) {
    // The overload has already set the error; the destructor of out discards the temporary file.
    return false;
  }
  if (!out.Commit()) {
    m_eFormat = VYR_FORMAT_NONE;
    m_Error = out.GetError();
    return false;
  }
  return true;
}

bool CVyrImageFile::Write(CVyrOutputFile* out, const std::vector<CVyrImage>& pages) {
  m_Error.clear();
  const std::string& path = out->GetPath();
  // The format is taken from the output's path, as a temporary name ends in random characters.
  const EVyrImageFormat format = FormatFromName(path);
  std::string reason;
  switch (format) {
  case VYR_FORMAT_PNG:
    if (pages.size() != 1) {
      return Fail(path, "PNG holds one page, not " + std::to_string(pages.size()) + "; write a .tif");
    }
    if (!VyrWritePng(out->GetStream(), pages[0], &reason)) {
      return Fail(path, reason);
    }
    break;
  case VYR_FORMAT_TIFF:
    // TIFF is written through a path, PNG through the open stream.
    if (!VyrWriteTiff(out->GetTempPath(), pages, &reason)) {
      return Fail(path, reason);
    }
    break;
  default: return Fail(path, "unknown image file extension (use .png, .tif or .tiff)");
  }
  // Success here means the data is written, not that the target is replaced; that needs the
  // caller's Commit.
  m_eFormat = format;
  return true;
}
