// VyrImageFile.h: CVyrImageFile, PNG and TIFF files in and out of CVyrImage.
//
// Reading tells the formats apart by their signatures, not by the file name,
// and gives one CVyrImage per page:
//   - PNG (libpng): 8- and 16-bit gray, gray + alpha, RGB and RGBA. Palette
//     images become RGB, gray below 8 bits becomes 8-bit gray, and a
//     transparency chunk becomes an alpha channel. 16-bit samples, stored
//     big-endian in the file, arrive as numbers in the host's order.
//   - TIFF (libtiff): every page of a stack, in strips or tiles, with 8- or
//     16-bit unsigned or 32- or 64-bit float samples, 1 to 4 interleaved
//     channels (gray, gray + extra sample, RGB, RGB + extra sample).
// Before anything is allocated for the pixels, the declared size is compared
// with SVyrReadLimits; a file that declares more is refused. A truncated or
// corrupt file is an error, never a partial image.
//
// Writing picks the format from the file name's extension:
//   - .png: one page of U8 or U16 samples, 1 to 4 channels;
//   - .tif, .tiff: any number of pages of any pixel type, uncompressed, one
//     directory per page (a float32 page keeps float values exactly).
// The file appears whole or not at all (CVyrOutputFile).
//
//   CVyrImageFile file;
//   std::vector<CVyrImage> pages;
//   if (!file.Read("stack.tif", &pages)) {
//     std::fprintf(stderr, "%s\n", file.GetError().c_str());
//   }
//   file.Write("copy.png", {pages[0]});
//
// Every failure gives a one-line GetError() that starts with the file name.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrImageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <string>
#include <vector>

class CVyrOutputFile;

class CVyrImageFile {
public:
  /// Default limits, no error, no format.
  CVyrImageFile() noexcept;

  /// The limits later reads compare declared sizes with.
  void SetLimits(const SVyrReadLimits& limits) noexcept { m_Limits = limits; }
  const SVyrReadLimits& GetLimits() const noexcept { return m_Limits; }

  /// Reads every page of the file at `path` into `*pages` (replacing its
  /// content). False, with `*pages` untouched, when the file is missing,
  /// unreadable, empty, of another format, declares more than the limits,
  /// is truncated or corrupt, or holds a sample format listed as unsupported
  /// above.
  bool Read(const std::string& path, std::vector<CVyrImage>* pages);

  /// Writes `pages` to `path` in the format of its extension, through a
  /// temporary file renamed into place. False, with nothing written, when
  /// the extension is unknown, the format cannot hold the pages or the
  /// folder does not exist.
  bool Write(const std::string& path, const std::vector<CVyrImage>& pages);
  /// Writes `pages` into the opened, not yet committed `out`, in the format
  /// of the extension of out->GetPath(). The caller commits.
  bool Write(CVyrOutputFile* out, const std::vector<CVyrImage>& pages);

  /// The format of the last file read or written; VYR_FORMAT_NONE after a
  /// failure.
  EVyrImageFormat GetFormat() const noexcept { return m_eFormat; }
  /// The reason of the last failure, starting with the file name.
  const std::string& GetError() const noexcept { return m_Error; }

  /// The format a file name's extension stands for (case-insensitive .png,
  /// .tif, .tiff); VYR_FORMAT_NONE for any other.
  static EVyrImageFormat FormatFromName(const std::string& path);

private:
  bool Fail(const std::string& path, const std::string& reason);

  SVyrReadLimits m_Limits;
  EVyrImageFormat m_eFormat;
  std::string m_Error;
};
