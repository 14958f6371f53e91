/*
 * Prints a description of an image file to standard output: a line for the file, one per page,
 * then its calibration and its stack axes. The page formats are loaded first, because their number
 * is also needed to work out the axes. The small functions above the command turn pixel types and
 * channel counts into words.
 */
#include "VyrCommands.h"

#include "VyrImageLoading.h"
#include "VyrStackPages.h"
#include "VyrToolCalibration.h"

#include <vyr/VyrImageFile.h>

#include <cstdio>

namespace {

const char* TypeName(EVyrPixelType type) {
  switch (type) {
  case VYR_PIXEL_U8: return "8-bit unsigned";
  case VYR_PIXEL_U16: return "16-bit unsigned";
  case VYR_PIXEL_F32: return "32-bit float";
  case VYR_PIXEL_F64: return "64-bit float";
  default: return "untyped";
  }
}

const char* ChannelsName(int channels) {
  switch (channels) {
  case 1: return "1 channel (gray)";
  case 2: return "2 channels (gray, alpha)";
  case 3: return "3 channels (RGB)";
  default: return "4 channels (RGB, alpha)";
  }
}

} // namespace

int VyrRunInfo(const SVyrInfoRequest& request) {
  EVyrImageFormat format = VYR_FORMAT_NONE;
  // The headers only: no pixel is decoded to describe the pages.
  const std::vector<SVyrPageFormat> pages = VyrLoadPageFormats(request.image, &format);
  std::printf("%s: %s, %zu %s\n", request.image.c_str(), CVyrImageFile::FormatName(format), pages.size(),
              pages.size() == 1 ? "page" : "pages");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const SVyrPageFormat& page = pages[i];
    std::printf("page %zu: %d x %d, %s, %s\n", i, page.width, page.height, TypeName(page.type),
                ChannelsName(page.channels));
  }
  for (const std::string& line : VyrDescribeCalibration(VyrLoadCalibration(request.image))) {
    std::printf("%s\n", line.c_str());
  }
  for (const std::string& line : VyrDescribeAxes(VyrLoadAxes(request.image, static_cast<int>(pages.size())))) {
    std::printf("%s\n", line.c_str());
  }
  // printf output is buffered, so a failed write may show up only at this flush; it turns the exit
  // code into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
