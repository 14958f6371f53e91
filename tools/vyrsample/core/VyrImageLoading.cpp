/*
 * Reads whole files, single pages or page formats through a reader made for each call, with the
 * tool's limits set before the read. A failed read becomes a CVyrToolError, and the format or page
 * count is handed out only after success.
 */
#include "VyrImageLoading.h"

#include "VyrStackPages.h"
#include "VyrToolError.h"

#include <vyr/VyrImageFile.h>

std::vector<CVyrImage> VyrLoadPages(const std::string& path, EVyrImageFormat* format) {
  CVyrImageFile file;
  file.SetLimits(VyrToolReadLimits());
  std::vector<CVyrImage> pages;
  if (!file.Read(path, &pages)) {
    throw CVyrToolError(file.GetError());
  }
  if (format != nullptr) {
    *format = file.GetFormat();
  }
  return pages;
}

namespace {

[[noreturn]] void ThrowNoSuchPage(int page, int count, const std::string& path) {
  // With count 3 the range reads "3 pages (0 to 2)", since pages are numbered from 0.
  const std::string range =
      count == 1 ? "1 page (0)" : std::to_string(count) + " pages (0 to " + std::to_string(count - 1) + ")";
  throw CVyrToolError("--page " + std::to_string(page) + ": " + path + " has " + range);
}

} // namespace

CVyrImage VyrLoadPage(const std::string& path, int page, int* pageCount) {
  CVyrImageFile file;
  file.SetLimits(VyrToolReadLimits());
  CVyrImage image;
  if (!file.ReadPage(path, page, &image)) {
    // A positive page count after a failed read is reported as a page number out of range;
    // otherwise the reader's own message goes out.
    if (file.GetPageCount() > 0) {
      ThrowNoSuchPage(page, file.GetPageCount(), path);
    }
    throw CVyrToolError(file.GetError());
  }
  *pageCount = file.GetPageCount();
  return image;
}

std::vector<SVyrPageFormat> VyrLoadPageFormats(const std::string& path, EVyrImageFormat* format) {
  CVyrImageFile file;
  file.SetLimits(VyrToolReadLimits());
  std::vector<SVyrPageFormat> formats;
  if (!file.ReadInfo(path, &formats)) {
    throw CVyrToolError(file.GetError());
  }
  if (format != nullptr) {
    *format = file.GetFormat();
  }
  return formats;
}

CVyrImage& VyrSelectPage(std::vector<CVyrImage>& pages, int page, const std::string& path) {
  const auto count = static_cast<int>(pages.size());
  // Tested while still signed: the cast below would turn -1 into a huge index.
  if (page < 0 || page >= count) {
    ThrowNoSuchPage(page, count, path);
  }
  return pages[static_cast<std::size_t>(page)];
}
