#include "VyrJpegCodec.h"

#include "VyrDeclaredSize.h"
#include "VyrPageRows.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <jerror.h>

// libjpeg reports errors by longjmp back to the setjmp of the function that
// called it, as libpng does: the functions below that call setjmp hold only
// trivially destructible locals, and the page lives in their caller.

namespace {

// More scans than any encoder writes: a few bytes of scan headers would
// otherwise make a progressive file cost a decoding pass each.
constexpr long kMaxScans = 1000;

struct SJpegErrors {
  jpeg_error_mgr manager; // first, so that libjpeg's pointer is ours too
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<SJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg only warns about corrupt or missing data and goes on with made-up
// pixels; such a warning ends the read. Stray bytes between markers and odd
// header versions do not touch the pixels and pass.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) {
    return;
  }
  const int code = info->err->msg_code;
  if (code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR) {
    return;
  }
  OnError(info);
}

// Every scan decodes each block of the components it holds, however few of a
// block's coefficients it carries, so a file of many scans costs as many
// passes over its blocks. A few header bytes per scan would otherwise buy a
// second of decoding each on a large image: the scans together may visit the
// blocks of the image at most this many times over (a usual progressive file
// visits each block 4 to 10 times).
constexpr std::uint64_t kMaxBlockPasses = 32;

struct SScanLimit {
  jpeg_progress_mgr progress; // first, as above
  SJpegErrors* errors;
  int scan;             // the last scan counted
  std::uint64_t visits; // blocks decoded by the scans so far
  bool tooMuchWork;     // the visits went beyond kMaxBlockPasses
};

std::uint64_t ComponentBlocks(const jpeg_component_info& component) {
  return std::uint64_t{component.width_in_blocks} * std::uint64_t{component.height_in_blocks};
}

// Called before each step of decoding: once a scan's header is read, its
// blocks are counted before any of them is decoded.
void OnProgress(j_common_ptr info) {
  auto* limit = reinterpret_cast<SScanLimit*>(info->progress);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    std::snprintf(limit->errors->message, sizeof limit->errors->message, "more than %ld scans", kMaxScans);
    std::longjmp(limit->errors->jump, 1);
  }
  if (decompress->input_scan_number == limit->scan) {
    return;
  }
  limit->scan = decompress->input_scan_number;
  std::uint64_t image = 0;
  for (int c = 0; c < decompress->num_components; ++c) {
    image += ComponentBlocks(decompress->comp_info[c]);
  }
  for (int c = 0; c < decompress->comps_in_scan; ++c) {
    limit->visits += ComponentBlocks(*decompress->cur_comp_info[c]);
  }
  if (limit->visits > kMaxBlockPasses * image) {
    limit->tooMuchWork = true;
    std::longjmp(limit->errors->jump, 1);
  }
}

// Owns one decompressor.
class CJpegSession {
public:
  CJpegSession() noexcept : m_Info(), m_Errors(), m_Limit() {
    m_Info.err = jpeg_std_error(&m_Errors.manager);
    m_Errors.manager.error_exit = OnError;
    m_Errors.manager.emit_message = OnMessage;
    m_Limit.progress.progress_monitor = OnProgress;
    m_Limit.errors = &m_Errors;
    m_Limit.scan = 0;
    m_Limit.visits = 0;
    m_Limit.tooMuchWork = false;
  }
  CJpegSession(const CJpegSession&) = delete;
  CJpegSession& operator=(const CJpegSession&) = delete;
  ~CJpegSession() { jpeg_destroy_decompress(&m_Info); }
  jpeg_decompress_struct* Get() noexcept { return &m_Info; }
  SJpegErrors* Errors() noexcept { return &m_Errors; }
  jpeg_progress_mgr* Progress() noexcept { return &m_Limit.progress; }
  const SScanLimit& Limit() const noexcept { return m_Limit; }

private:
  jpeg_decompress_struct m_Info;
  SJpegErrors m_Errors;
  SScanLimit m_Limit;
};

enum EHeader { kHeaderRead, kHeaderCorrupt, kHeaderCmyk, kHeaderOtherColour };

EHeader ReadHeader(CJpegSession* session, std::FILE* file, const SVyrReadLimits& limits) {
  jpeg_decompress_struct* info = session->Get();
  if (setjmp(session->Errors()->jump)) {
    return kHeaderCorrupt;
  }
  jpeg_create_decompress(info);
  // Beyond this, libjpeg would need a backing store, which it has not:
  // a progressive file holding all its coefficients is refused instead.
  info->mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(limits.maxPageBytes, LONG_MAX));
  info->progress = session->Progress();
  jpeg_stdio_src(info, file);
  jpeg_read_header(info, TRUE);
  switch (info->jpeg_color_space) {
  case JCS_GRAYSCALE: info->out_color_space = JCS_GRAYSCALE; break;
  case JCS_RGB:
  case JCS_YCbCr: info->out_color_space = JCS_RGB; break;
  case JCS_CMYK:
  case JCS_YCCK: return kHeaderCmyk;
  default: return kHeaderOtherColour;
  }
  jpeg_calc_output_dimensions(info);
  return kHeaderRead;
}

bool ReadRows(CJpegSession* session, CVyrPageRows* rows) {
  jpeg_decompress_struct* info = session->Get();
  if (setjmp(session->Errors()->jump)) {
    return false;
  }
  jpeg_start_decompress(info);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = rows->Append(1);
    if (jpeg_read_scanlines(info, &row, 1) != 1) {
      std::snprintf(session->Errors()->message, sizeof session->Errors()->message, "no more rows");
      return false;
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

// Reads the JPEG `file` from its start: its declaration into `*format` and,
// unless `image` is null, its pixels into `*image` (8-bit gray or RGB). False
// with `*reason` on any failure, a warning of corrupt data included; both are
// then untouched.
bool ReadJpegFile(std::FILE* file, const SVyrReadLimits& limits, SVyrPageFormat* format, CVyrImage* image,
                  std::string* reason) {
  CJpegSession session;
  switch (ReadHeader(&session, file, limits)) {
  case kHeaderRead: break;
  case kHeaderCmyk: *reason = "CMYK JPEG files are not supported (gray or RGB)"; return false;
  case kHeaderOtherColour:
    *reason = "JPEG of " + std::to_string(session.Get()->num_components) +
              " components in an unknown colour space is not supported (gray or RGB)";
    return false;
  default:
    *reason = std::strstr(session.Errors()->message, "precision") != nullptr
                  ? std::string("only 8-bit JPEG samples are supported (") + session.Errors()->message + ")"
                  : std::string("truncated or corrupt JPEG: ") + session.Errors()->message;
    return false;
  }
  const jpeg_decompress_struct* info = session.Get();
  const int channels = info->output_components;
  std::uint64_t pageBytes = 0;
  if (!VyrCheckDeclaredSize(info->output_width, info->output_height, channels, 1, limits, &pageBytes, reason)) {
    return false;
  }
  if (pageBytes > limits.maxTotalBytes) {
    *reason = "declares " + std::to_string(pageBytes) + " bytes, more than the limit of " +
              std::to_string(limits.maxTotalBytes);
    return false;
  }
  const SVyrPageFormat declared{static_cast<int>(info->output_width), static_cast<int>(info->output_height),
                                VYR_PIXEL_U8, channels};
  if (image == nullptr) {
    *format = declared;
    return true;
  }
  CVyrPageRows rows(declared.width, declared.height, declared.type, declared.channels);
  if (!ReadRows(&session, &rows)) {
    const char* message = session.Errors()->message;
    *reason = session.Limit().tooMuchWork
                  ? "progressive JPEG of too many scans: the first " + std::to_string(session.Limit().scan) +
                        " decode its blocks more than " + std::to_string(kMaxBlockPasses) + " times over (the limit)"
              : std::strstr(message, "Backing store") != nullptr
                  ? "needs more memory to decode than the limit of " + std::to_string(limits.maxPageBytes) +
                        " bytes per page (a progressive JPEG holds every coefficient)"
                  : std::string("truncated or corrupt JPEG: ") + message;
    return false;
  }
  *format = declared;
  *image = rows.Take();
  return true;
}

} // namespace

bool VyrIsJpegSignature(const unsigned char* bytes, std::size_t count) noexcept {
  return count >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool VyrReadJpegInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                     std::string* reason) {
  return VyrReadOnePage(ReadJpegFile, path, limits, formats, nullptr, reason);
}

bool VyrReadJpeg(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 const SVyrPageSink& sink, std::string* reason) {
  return VyrReadOnePage(ReadJpegFile, path, limits, formats, &sink, reason);
}
