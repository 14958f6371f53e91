/*
 * Puts band offsets, profile options and paths into short text, with numbers formatted by
 * VyrFormatDouble and names taken from the profile layer.
 */
#include "VyrBandText.h"

#include "VyrNumberText.h"

// Symmetric about the centre line: width 4 gives -1.5, -0.5, 0.5 and 1.5.
double VyrBandOffset(int width, int row) noexcept { return -(width - 1) / 2.0 + row; }

std::string VyrOffsetText(double offset) {
  const std::string text = VyrFormatDouble(offset);
  return offset > 0.0 ? "+" + text : offset == 0.0 ? std::string("0") : text;
}

std::string VyrDescribeOptions(const SVyrProfileOptions& options) {
  std::vector<std::string> parts;
  // Width 1 is named too when the reduction is VYR_REDUCE_NONE, which is no plain reading either.
  if (options.width > 1 || options.reduce == VYR_REDUCE_NONE) {
    parts.push_back("width " + std::to_string(options.width) + " " + VyrReduceName(options.reduce));
  }
  if (options.order != 1) {
    parts.push_back(options.order == 0 ? "nearest pixel" : VyrOrderName(options.order));
  }
  // Under another border mode a non-zero cval goes unmentioned.
  if (options.mode != VYR_BORDER_CONSTANT) {
    parts.push_back(std::string("mode ") + VyrBorderModeName(options.mode));
  } else if (options.cval != 0.0) {
    parts.push_back("cval " + VyrFormatDouble(options.cval));
  }
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

std::string VyrDescribePath(const SVyrProfileRequest& request) {
  if (request.vertices.empty()) {
    return VyrDescribeRegion(request.region);
  }
  std::string text = VyrRegionKindName(request.region.kind);
  // The vertices are a flat x, y list; the bound on i + 1 leaves out an odd last number.
  for (std::size_t i = 0; i + 1 < request.vertices.size(); i += 2) {
    text += i == 0 ? " (" : " \u2192 (";
    text += VyrFormatDouble(request.vertices[i]);
    text += ", ";
    text += VyrFormatDouble(request.vertices[i + 1]);
    text += ")";
  }
  return text;
}
