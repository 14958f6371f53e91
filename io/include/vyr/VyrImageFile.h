// VyrImageFile.h: CVyrImageFile, image files in and out of CVyrImage: PNG
// and TIFF read and written, JPEG and GIF read.
//
// Reading tells the formats apart by their signatures, not by the file name,
// and gives one CVyrImage per page:
//   - PNG (libpng): 8- and 16-bit gray, gray + alpha, RGB and RGBA. Palette
//     images become RGB, or gray when every palette entry is a gray; gray
//     below 8 bits becomes 8-bit gray, and a transparency chunk becomes an
//     alpha channel. 16-bit samples, stored big-endian in the file, arrive as
//     numbers in the host's order. Text, colour profiles and the other
//     ancillary chunks of variable length are skipped unread.
//   - TIFF (libtiff): every page of a stack, in strips or tiles, 1 to 4
//     channels (gray, gray + extra sample, RGB, RGB + extra sample),
//     interleaved or in separate planes. 8- and 16-bit unsigned samples stay
//     U8 and U16, 32- and 64-bit floats F32 and F64; signed 8- and 16-bit
//     integers are read as F32 and signed and unsigned 32-bit integers as F64,
//     both exactly. Min-is-white gray of unsigned integers is inverted
//     (white = 0); other layouts (1-bit, palette, CMYK, YCbCr, Lab, 64-bit
//     integers) are refused by name.
//   - JPEG (libjpeg): 8-bit gray or RGB; CMYK and YCCK are refused, and so
//     is a progressive file whose scans would decode its blocks more than
//     32 times over (which bounds the time to decode).
//   - GIF (giflib): every frame as a page of the logical screen, composed as
//     the frame's disposal says: 8-bit RGB, or gray when every colour table
//     entry is a gray, with alpha when a composed page is transparent
//     somewhere. The frames are composed one after the other on one screen:
//     a page is kept only when asked for, and no frame after the last page
//     asked for is decoded.
// Before anything is allocated for the pixels, the declared size of every
// page is compared with SVyrReadLimits, and so is that of all pages together
// where they are all held at once (Read); a file that declares more is
// refused, whichever of its pages are read. Classic and big TIFF files are
// read alike. A truncated or corrupt file is an error,
// never a partial image, and costs about the pixels it holds: a page's
// memory grows with the rows decoded.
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

#include <vyr/VyrCalibration.h>
#include <vyr/VyrImage.h>
#include <vyr/VyrImageFormat.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>
#include <vyr/VyrStackAxes.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CVyrOutputFile;
struct SVyrPageSink;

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
  /// Page `page` (from 0) of the file at `path` into `*image`; every page's
  /// declaration is checked against the page limits (not the total: one page
  /// is held), but only this page (and, in a GIF, the frames before it) is
  /// decoded. False,
  /// with `*image` untouched, where the headers would fail Read, when this
  /// page is truncated or corrupt, and when the file has no such page
  /// (GetPageCount() then says how many it has).
  bool ReadPage(const std::string& path, int page, CVyrImage* image);
  /// Every page of the file at `path`, handed to `take` (with its index) as
  /// soon as it is decoded, so that the caller need not hold them all: each
  /// page is within the page limits, the whole file need not be within the
  /// total. On a failure the pages already handed over are the caller's to
  /// drop.
  bool ReadEach(const std::string& path, const std::function<void(int page, CVyrImage&& image)>& take);
  /// As ReadEach, for the pages first, first + step, ... up to `last`
  /// (inclusive; beyond the file's last page the range ends there). A TIFF
  /// decodes only these (the directories between are read, not decoded);
  /// other formats decode the whole range and hand over these. Once
  /// `*cancel` (may be null) is true, no further page is handed over and the
  /// read ends as a success. False, nothing handed over, for a negative
  /// `first` or a `step` below 1.
  bool ReadRange(const std::string& path, int first, int last, int step,
                 const std::function<void(int page, CVyrImage&& image)>& take,
                 const std::atomic<bool>* cancel = nullptr);
  /// What every page of the file at `path` declares, into `*formats`
  /// (replacing its content), without keeping any pixel (only a GIF with a
  /// transparent colour is decoded, its frames' opacity composed on one byte
  /// a pixel, to tell whether its pages have alpha). False, with
  /// `*formats` untouched, where ReadEach would refuse the headers: a
  /// missing, unreadable or unsupported file, or a page that declares more
  /// than the page limits (the total limit is Read's, which holds every
  /// page). A file whose pixels are truncated may pass here and fail Read.
  bool ReadInfo(const std::string& path, std::vector<SVyrPageFormat>* formats);

  /// The calibration the file at `path` declares (see VyrCalibration.h),
  /// from its headers, without decoding any pixel: OME-XML in the first
  /// page's ImageDescription, else an ImageJ-style description with the
  /// resolution tags, else TIFF resolution tags in inch or centimetre (none
  /// for the unit "none" or 72 or 96 dpi), else PNG's pHYs chunk in metres.
  /// Metadata that is bad (not a positive, finite, plausible size; an
  /// unknown unit; OME-XML that is not well-formed) is ignored, with one line
  /// per fault, starting with the file name, appended to `*warnings` (may be
  /// null). JPEG and GIF files give no calibration. False, with
  /// `*calibration` untouched, when the file cannot be opened or its headers
  /// cannot be read.
  bool ReadCalibration(const std::string& path, SVyrCalibration* calibration, std::vector<std::string>* warnings);
  /// The hyperstack axes the first page of the TIFF file at `path` declares
  /// (see VyrStackAxes.h), from its description, without decoding any pixel:
  /// OME-XML, else an ImageJ description. None (HasAxes() false) for a plain
  /// stack and for other formats. Bad counts or orders are ignored, one
  /// warning line each (starting with the file name) appended to
  /// `*warnings` (may be null). The caller compares the axes' planes with the
  /// pages the file holds. False, `*axes` untouched, when the file cannot be
  /// opened or its first directory cannot be read.
  bool ReadAxes(const std::string& path, SVyrStackAxes* axes, std::vector<std::string>* warnings);
  /// Gives the first page of the TIFF file at `path` (written by Write, not
  /// yet renamed into place: out->GetTempPath()) `calibration`, as resolution
  /// tags with the unit "none" and an ImageJ-style description, so that
  /// ImageJ and ReadCalibration read it back. Nothing is changed without a
  /// pixel size (calibration.HasPixelSize()). False when the file cannot be
  /// rewritten, or a pixel size is beyond what a TIFF resolution (a ratio of
  /// 32-bit integers) holds: above 2^32 - 1 units or below its reciprocal.
  bool WriteCalibration(const std::string& path, const SVyrCalibration& calibration);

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
  /// The pages of the last file read, or of the file ReadPage found without
  /// the page asked for; 0 after any other failure.
  int GetPageCount() const noexcept { return m_nPageCount; }

  /// The format a file name's extension stands for (case-insensitive .png,
  /// .tif, .tiff); VYR_FORMAT_NONE for any other.
  static EVyrImageFormat FormatFromName(const std::string& path);
  /// The name of `format`, as "PNG"; "unknown" for VYR_FORMAT_NONE.
  static const char* FormatName(EVyrImageFormat format) noexcept;
  /// The names of every format read, as "PNG, TIFF, JPEG or GIF".
  static std::string FormatNames();

private:
  bool Fail(const std::string& path, const std::string& reason);
  // `holdsAll`: every page of the sink is kept at once, and the total limit
  // applies.
  bool ReadFile(const std::string& path, std::vector<SVyrPageFormat>* formats, const SVyrPageSink& sink, bool holdsAll);

  SVyrReadLimits m_Limits;
  EVyrImageFormat m_eFormat;
  int m_nPageCount;
  std::string m_Error;
};
