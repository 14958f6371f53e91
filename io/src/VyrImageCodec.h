// Internal: what CVyrImageFile needs of one image file format. Every format
// has one SVyrImageCodec in VyrImageCodecs(), the only list of the formats;
// the dispatch in VyrImageFile.cpp, the format names and the extensions
// written all come from it. Reasons are phrases without the file name, which
// the caller adds.
#pragma once

#include <vyr/VyrImage.h>
#include <vyr/VyrImageFormat.h>
#include <vyr/VyrPageFormat.h>
#include <vyr/VyrReadLimits.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CVyrOutputFile;

/// The pages a read decodes: those from `first` to `last` (inclusive) that
/// the file holds, each handed to `take` in order as soon as it is decoded.
/// `first` > `last` decodes none. A reader of many pages may decode only
/// every `step`-th from `first` and stop before a page once `*cancel` is
/// true; the others decode every page of the range, and the caller keeps
/// those it wants.
struct SVyrPageSink {
  int first = 0;
  int last = -1;
  std::function<void(int index, CVyrImage&& page)> take;
  int step = 1;
  const std::atomic<bool>* cancel = nullptr;
};

struct SVyrImageCodec {
  EVyrImageFormat format;
  /// "PNG", as messages and `info` name it.
  const char* name;
  /// The file name extensions, lower case and without the dot; null-ended.
  const char* const* suffixes;
  /// True when a file's first `count` bytes (at most 8) are of this format.
  bool (*isA)(const unsigned char* bytes, std::size_t count) noexcept;
  /// What every page of the file at `path` declares, into `*formats`, after
  /// every declaration was checked against `limits`; no pixel is kept.
  bool (*readInfo)(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                   std::string* reason);
  /// As readInfo, then the pages `sink` asks for, decoded one by one. On a
  /// failure the pages already handed over are the caller's to drop.
  bool (*read)(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
               const SVyrPageSink& sink, std::string* reason);
  /// Writes `pages` into the opened, not yet committed `out`; null for a
  /// format that is only read.
  bool (*write)(CVyrOutputFile* out, const std::vector<CVyrImage>& pages, std::string* reason);
};

/// Every format, in the order signatures are tried.
std::span<const SVyrImageCodec> VyrImageCodecs() noexcept;

/// A format of one page read through `readPage`, which reads the opened file
/// from its start: its declaration into `*format` and, unless `image` is
/// null, its pixels. Gives the read and readInfo of SVyrImageCodec (`sink`
/// null for readInfo).
using TVyrOnePageReader = bool (*)(std::FILE* file, const SVyrReadLimits& limits, SVyrPageFormat* format,
                                   CVyrImage* image, std::string* reason);
bool VyrReadOnePage(TVyrOnePageReader readPage, const std::string& path, const SVyrReadLimits& limits,
                    std::vector<SVyrPageFormat>* formats, const SVyrPageSink* sink, std::string* reason);
