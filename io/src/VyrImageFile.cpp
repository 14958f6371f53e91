#include <vyr/VyrImageFile.h>
#include <vyr/VyrOutputFile.h>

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

bool CVyrImageFile::Fail(const std::string& path, const std::string& reason) {
  m_eFormat = VYR_FORMAT_NONE;
  m_Error = path + ": " + reason;
  return false;
}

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
  m_Error.clear();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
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
  if (VyrIsPngSignature(signature, count)) {
    CVyrImage image;
    if (!VyrReadPng(file.get(), m_Limits, &image, &reason)) {
      return Fail(path, reason);
    }
    pages->clear();
    pages->push_back(std::move(image));
    m_eFormat = VYR_FORMAT_PNG;
    return true;
  }
  if (VyrIsTiffSignature(signature, count)) {
    file.reset();
    if (!VyrReadTiff(path, m_Limits, pages, &reason)) {
      return Fail(path, reason);
    }
    m_eFormat = VYR_FORMAT_TIFF;
    return true;
  }
  return Fail(path, "unsupported format (not a PNG or TIFF file)");
}

bool CVyrImageFile::Write(const std::string& path, const std::vector<CVyrImage>& pages) {
  CVyrOutputFile out;
  if (!out.Open(path)) {
    m_eFormat = VYR_FORMAT_NONE;
    m_Error = out.GetError();
    return false;
  }
  if (!Write(&out, pages)) {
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
    if (!VyrWriteTiff(out->GetTempPath(), pages, &reason)) {
      return Fail(path, reason);
    }
    break;
  default: return Fail(path, "unknown image file extension (use .png, .tif or .tiff)");
  }
  m_eFormat = format;
  return true;
}
