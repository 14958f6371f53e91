/*
 * Copies SVG text to another sink while giving surface and image ids small numbers in order of
 * appearance. Write and Finish both go through Pass, which scans m_Pending and erases what it has
 * dealt with. The maps last as long as the sink, so one sink serves one document.
 */
#include "VyrSvgIds.h"

#include "VyrMemorySink.h"

#include <iterator>
#include <string_view>
#include <type_traits>

namespace {

// The ids Cairo numbers after process-wide counters.
constexpr std::string_view kPrefixes[] = {"surface", "image"};
constexpr std::size_t kMaxDigits = 20;
// The most bytes an id takes from where it is recognised: id=", the
// longest prefix, its digits and the closing quote.
constexpr std::size_t kLookahead = 4 + 7 + kMaxDigits + 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

CVyrSvgIdSink::CVyrSvgIdSink(CVyrByteSink& target) : CVyrByteSink(target.GetName()), m_Target(target) {}

bool CVyrSvgIdSink::Write(const void* data, std::size_t size) {
  m_Pending.append(static_cast<const char*>(data), size);
  return Pass(false);
}

bool CVyrSvgIdSink::Finish() { return Pass(true); }

bool CVyrSvgIdSink::Pass(bool last) {
  static_assert(std::size(kPrefixes) == std::extent_v<decltype(m_Numbers)>);
  const std::string& text = m_Pending;
  std::string out;
  std::size_t at = 0;
  // Unless this is the last pass, scanning stops when fewer than kLookahead (32) bytes remain, so
  // an id split between two writes is never judged by half.
  while (at < text.size() && (last || at + kLookahead <= text.size())) {
    // An id starts after id=" or after the # of a reference.
    std::size_t start = std::string::npos;
    if (text.compare(at, 4, "id=\"") == 0) {
      start = at + 4;
    } else if (text[at] == '#') {
      start = at + 1;
    }
    bool replaced = false;
    for (std::size_t k = 0; start != std::string::npos && k < std::size(kPrefixes); ++k) {
      const std::string_view prefix = kPrefixes[k];
      if (text.compare(start, prefix.size(), prefix) != 0) {
        continue;
      }
      const std::size_t digits = start + prefix.size();
      std::size_t end = digits;
      // Reads one digit beyond the maximum, so that a number that is too long can be told from one
      // that just fits.
      while (end < text.size() && end - digits <= kMaxDigits && IsDigit(text[end])) {
        ++end;
      }
      if (end == digits || end - digits > kMaxDigits || end == text.size() || (text[end] != '"' && text[end] != ')')) {
        continue;
      }
      const std::string number = text.substr(digits, end - digits);
      // emplace leaves a known number alone: surface7, surface9, surface7 become 1, 2, 1.
      const auto found = m_Numbers[k].emplace(number, std::to_string(m_Numbers[k].size() + 1)).first;
      out.append(text, at, digits - at);
      out += found->second;
      // The closing quote or bracket is left for the next round, which copies it.
      at = end;
      replaced = true;
      break;
    }
    if (!replaced) {
      out += text[at++];
    }
  }
  m_Pending.erase(0, at);
  return out.empty() || m_Target.Write(out.data(), out.size());
}

std::string VyrRenumberSvgIds(const std::string& svg) {
  CVyrMemorySink memory("svg");
  CVyrSvgIdSink renumbered(memory);
  renumbered.Write(svg.data(), svg.size());
  renumbered.Finish();
  return memory.TakeBytes();
}
