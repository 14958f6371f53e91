/*
 * Reads and writes image files by handing the work to a codec, picked by the file's first bytes
 * when reading and by the name's extension when writing. The public reads differ only in the page
 * sink they build and in whether the pages are held together; all of them end in ReadFile, which
 * probes the file, sets the limits and runs the codec. Each call leaves its outcome in the object:
 * the format and page count after a good read, or no format and an error text after a failure.
 */
#include <vyr/VyrImageFile.h>
#include <vyr/VyrOutputFile.h>

#include "VyrImageCodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

struct SFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using TFilePtr = std::unique_ptr<std::FILE, SFileCloser>;

// Only a dot after the last slash counts: "a.b/scan" gives an empty string and "a.b/scan.TIFF"
// gives "tiff". An empty result matches no suffix.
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

// "a, b or c".
std::string JoinWithOr(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  }
  return text;
}

// Null when no table entry has the format, which is the case for VYR_FORMAT_NONE; callers must
// test for it.
const SVyrImageCodec* CodecOf(EVyrImageFormat format) {
  for (const SVyrImageCodec& codec : VyrImageCodecs()) {
    if (codec.format == format) {
      return &codec;
    }
  }
  return nullptr;
}

} // namespace

CVyrImageFile::CVyrImageFile() noexcept : m_eFormat(VYR_FORMAT_NONE), m_nPageCount(0) {}

// Returns false so that a caller can fail in one statement. The page count is left as it was.
bool CVyrImageFile::Fail(const std::string& path, const std::string& reason) {
  m_eFormat = VYR_FORMAT_NONE;
  m_Error = path + ": " + reason;
  return false;
}

EVyrImageFormat CVyrImageFile::FormatFromName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  for (const SVyrImageCodec& codec : VyrImageCodecs()) {
    // Testing the writer in the loop condition skips every suffix of a read-only format, so
    // "photo.jpg" gives VYR_FORMAT_NONE although such a file can be read.
    for (const char* const* suffix = codec.suffixes; codec.write != nullptr && *suffix != nullptr; ++suffix) {
      if (ext == *suffix) {
        return codec.format;
      }
    }
  }
  return VYR_FORMAT_NONE;
}

const char* CVyrImageFile::FormatName(EVyrImageFormat format) noexcept {
  const SVyrImageCodec* codec = CodecOf(format);
  return codec != nullptr ? codec->name : "unknown";
}

std::string CVyrImageFile::FormatNames() {
  std::vector<std::string> names;
  for (const SVyrImageCodec& codec : VyrImageCodecs()) {
    names.emplace_back(codec.name);
  }
  return JoinWithOr(names);
}

// Pages collect in a local vector first, so a file that fails halfway leaves `*pages` untouched.
bool CVyrImageFile::Read(const std::string& path, std::vector<CVyrImage>* pages) {
  std::vector<CVyrImage> decoded;
  const auto keep = [&](int, CVyrImage&& page) { decoded.push_back(std::move(page)); };
  // Every page is held at once: the whole file counts against the limits.
  if (!ReadFile(path, nullptr, SVyrPageSink{0, INT_MAX, keep}, true)) {
    return false;
  }
  *pages = std::move(decoded);
  return true;
}

// Pages go straight to `take`, so those before a failure have already been delivered when this
// returns false. An empty `take` makes ReadFile read the declarations only.
bool CVyrImageFile::ReadEach(const std::string& path, const std::function<void(int, CVyrImage&&)>& take) {
  return ReadFile(path, nullptr, SVyrPageSink{0, INT_MAX, take}, false);
}

bool CVyrImageFile::ReadRange(const std::string& path, int first, int last, int step,
                              const std::function<void(int, CVyrImage&&)>& take, const std::atomic<bool>* cancel) {
  if (first < 0 || step < 1) {
    return Fail(path, "no pages from " + std::to_string(first) + " in steps of " + std::to_string(step));
  }
  // Readers that decode the whole range hand over the pages between those
  // asked for too; they are dropped here.
  const auto every = [&](int index, CVyrImage&& page) {
    // With `first` 2, `last` 9 and `step` 3, pages 2, 5 and 8 pass. A reader that already skips by
    // `step` delivers just these, so the test holds for both kinds. Cancelling drops the remaining
    // pages here without raising an error.
    if ((index - first) % step == 0 && (cancel == nullptr || !cancel->load())) {
      take(index, std::move(page));
    }
  };
  SVyrPageSink sink{first, last, every};
  sink.step = step;
  sink.cancel = cancel;
  return ReadFile(path, nullptr, sink, false);
}

bool CVyrImageFile::ReadPage(const std::string& path, int page, CVyrImage* image) {
  CVyrImage decoded;
  const auto keep = [&](int, CVyrImage&& one) { decoded = std::move(one); };
  if (!ReadFile(path, nullptr, SVyrPageSink{page, page, keep}, false)) {
    return false;
  }
  // A page past the end is no failure for the codec, which just decodes nothing, so the index is
  // checked once the count is known. Pages count from 0: a file of 3 pages has 0 to 2.
  if (page < 0 || page >= m_nPageCount) {
    const int count = m_nPageCount;
    Fail(path,
         "has " + std::to_string(count) + (count == 1 ? " page" : " pages") + ", no page " + std::to_string(page));
    m_nPageCount = count;
    return false;
  }
  *image = std::move(decoded);
  return true;
}

bool CVyrImageFile::ReadInfo(const std::string& path, std::vector<SVyrPageFormat>* formats) {
  return ReadFile(path, formats, SVyrPageSink{}, false);
}

// Every path either ends in Fail or sets the format at the end, so no format of an earlier call
// survives. `formats` may be null and is written only on success.
bool CVyrImageFile::ReadFile(const std::string& path, std::vector<SVyrPageFormat>* formats, const SVyrPageSink& sink,
                             bool holdsAll) {
  m_Error.clear();
  m_nPageCount = 0;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
  }
  // Opening a folder for reading can succeed and fail only at the first read, so it is caught here
  // with a clearer message.
  if (S_ISDIR(st.st_mode)) {
    return Fail(path, "is a folder, not an image file");
  }
  unsigned char signature[8] = {};
  std::size_t count = 0;
  {
    const TFilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
      return Fail(path, std::string("cannot open (") + std::strerror(errno) + ")");
    }
    // A file shorter than 8 bytes is no error here: the signature tests get the real count and
    // must not look beyond it.
    count = std::fread(signature, 1, sizeof signature, file.get());
    if (std::ferror(file.get()) != 0) {
      return Fail(path, std::string("cannot read (") + std::strerror(errno) + ")");
    }
  }
  if (count == 0) {
    return Fail(path, "empty file");
  }
  const auto codecs = VyrImageCodecs();
  const auto codec =
      std::find_if(codecs.begin(), codecs.end(), [&](const SVyrImageCodec& c) { return c.isA(signature, count); });
  if (codec == codecs.end()) {
    return Fail(path, "unsupported format (not a " + FormatNames() + " file)");
  }
  std::string reason;
  std::vector<SVyrPageFormat> declared;
  // The whole file's size matters only where every page is held at once;
  // otherwise each page is within the page limit, and that is all a read
  // holds of the pixels.
  SVyrReadLimits limits = m_Limits;
  if (!holdsAll) {
    limits.maxTotalBytes = UINT64_MAX;
  }
  // An empty `take`, as ReadInfo passes, selects the reader that keeps no pixels.
  const bool read = sink.take ? codec->read(path, limits, &declared, sink, &reason)
                              : codec->readInfo(path, limits, &declared, &reason);
  if (!read) {
    return Fail(path, reason);
  }
  m_nPageCount = static_cast<int>(declared.size());
  if (formats != nullptr) {
    *formats = std::move(declared);
  }
  m_eFormat = codec->format;
  return true;
}

// The pages go to the output file's temporary, and only Commit puts it in place of the target. On
// an earlier return the destructor of `out` removes the temporary, so an old file at `path` stays
// as it was.
bool CVyrImageFile::Write(const std::string& path, const std::vector<CVyrImage>& pages) {
  CVyrOutputFile out;
  if (!out.Open(path)) {
    m_eFormat = VYR_FORMAT_NONE;
    // Taken over as it is, not through Fail, which would put the path in front a second time.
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

// Leaves `out` uncommitted, so a caller can write several files and commit them together.
bool CVyrImageFile::Write(CVyrOutputFile* out, const std::vector<CVyrImage>& pages) {
  m_Error.clear();
  const std::string& path = out->GetPath();
  const SVyrImageCodec* codec = CodecOf(FormatFromName(path));
  if (codec == nullptr) {
    std::vector<std::string> suffixes;
    for (const SVyrImageCodec& c : VyrImageCodecs()) {
      for (const char* const* suffix = c.suffixes; c.write != nullptr && *suffix != nullptr; ++suffix) {
        suffixes.push_back(std::string(".") + *suffix);
      }
    }
    return Fail(path, "unknown image file extension (use " + JoinWithOr(suffixes) + ")");
  }
  std::string reason;
  // The writer cannot be null here, because FormatFromName returns only formats that have one.
  if (!codec->write(out, pages, &reason)) {
    return Fail(path, reason);
  }
  m_eFormat = codec->format;
  return true;
}
