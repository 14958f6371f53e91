#include "VyrSvgIds.h"

#include <iterator>
#include <map>
#include <string_view>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string VyrRenumberSvgIds(const std::string& svg) {
  // The ids Cairo numbers after process-wide counters.
  static constexpr std::string_view kPrefixes[] = {"surface", "image"};
  std::map<std::string, std::string> numbers[std::size(kPrefixes)];
  std::string out;
  out.reserve(svg.size());
  std::size_t at = 0;
  while (at < svg.size()) {
    bool replaced = false;
    // An id starts after id=" or after the # of a reference.
    const bool opens = (at >= 4 && svg.compare(at - 4, 4, "id=\"") == 0) || (at >= 1 && svg[at - 1] == '#');
    for (std::size_t k = 0; opens && k < std::size(kPrefixes); ++k) {
      const std::string_view prefix = kPrefixes[k];
      if (svg.compare(at, prefix.size(), prefix) != 0) {
        continue;
      }
      std::size_t end = at + prefix.size();
      while (end < svg.size() && IsDigit(svg[end])) {
        ++end;
      }
      // The whole id: digits, then its closing quote or parenthesis.
      if (end == at + prefix.size() || end == svg.size() || (svg[end] != '"' && svg[end] != ')')) {
        continue;
      }
      const std::string number = svg.substr(at + prefix.size(), end - at - prefix.size());
      const auto found = numbers[k].emplace(number, std::to_string(numbers[k].size() + 1)).first;
      out.append(prefix);
      out += found->second;
      at = end;
      replaced = true;
      break;
    }
    if (!replaced) {
      out += svg[at++];
    }
  }
  return out;
}
