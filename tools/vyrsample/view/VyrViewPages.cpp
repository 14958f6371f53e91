/*
 * Reads which page of a stack is wanted and reports the stack's axes as JSON.
 */
#include "VyrViewPages.h"

#include "VyrViewRefusal.h"

#include <charconv>

int VyrReadViewPage(const TVyrViewParams& params, int pageCount) {
  const auto values = params.equal_range("page");
  if (values.first == values.second || params.count("page") != 1) {
    throw CVyrViewRefusal(400, "page: give it once");
  }
  const std::string& text = values.first->second;
  int index = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // from_chars takes no leading space or '+', and reports overflow as an error. The end test
  // refuses "3x", where parsing stops early.
  if (error != std::errc() || end != text.data() + text.size() || index < 0 || index >= pageCount) {
    throw CVyrViewRefusal(400, "page: '" + text + "' is not a page from 0 to " + std::to_string(pageCount - 1));
  }
  return index;
}

std::string VyrViewAxesJson(const SVyrStackAxes& axes) {
  if (!axes.HasAxes()) {
    return "null\n";
  }
  // The order goes in without escaping, so it must hold plain characters only.
  return "{\"channels\": " + std::to_string(axes.channels) + ", \"slices\": " + std::to_string(axes.slices) +
         ", \"frames\": " + std::to_string(axes.frames) + ", \"order\": \"" + axes.order + "\"}\n";
}
