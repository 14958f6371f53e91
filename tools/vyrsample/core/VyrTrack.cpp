#include "VyrTrack.h"

#include "VyrArgumentChecks.h"
#include "VyrToolError.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t first = field.find_first_not_of(" \t");
    const std::size_t last = field.find_last_not_of(" \t");
    fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

// A field as the message shows it: cut short, control characters as '?'.
std::string Shown(const std::string& text) {
  std::string shown = text.substr(0, 24);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = '?';
    }
  }
  return "'" + shown + (text.size() > 24 ? "...'" : "'");
}

} // namespace

std::vector<double> CVyrTrack::At(int page) const {
  if (page <= m_Keys.front().page) {
    return m_Keys.front().coords;
  }
  for (std::size_t k = 1; k < m_Keys.size(); ++k) {
    const SKeyFrame& before = m_Keys[k - 1];
    const SKeyFrame& after = m_Keys[k];
    if (page == after.page) {
      return after.coords;
    }
    if (page < after.page) {
      const double t = static_cast<double>(page - before.page) / static_cast<double>(after.page - before.page);
      std::vector<double> coords(before.coords.size());
      for (std::size_t i = 0; i < coords.size(); ++i) {
        coords[i] = before.coords[i] + (after.coords[i] - before.coords[i]) * t;
      }
      return coords;
    }
  }
  return m_Keys.back().coords;
}

CVyrTrack VyrReadTrack(const std::string& path, std::size_t coords) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CVyrToolError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  std::vector<CVyrTrack::SKeyFrame> keys;
  std::string line;
  std::size_t number = 0;
  constexpr std::size_t kMaxLine = 1 << 16;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ": line " + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) {
      throw CVyrToolError(where + "longer than " + std::to_string(kMaxLine) + " bytes");
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      continue;
    }
    const std::vector<std::string> fields = SplitFields(line);
    if (keys.empty() && number == 1 && fields[0].rfind("page", 0) == 0) {
      continue; // the header
    }
    CVyrTrack::SKeyFrame key{0, {}};
    if (!VyrIntegerProblem(fields[0], &key.page).empty() || key.page < 0) {
      throw CVyrToolError(where + "page " + Shown(fields[0]) + " is not a page number (0, 1, 2, ...)");
    }
    if (!keys.empty() && key.page <= keys.back().page) {
      throw CVyrToolError(where + "page " + std::to_string(key.page) + " does not follow page " +
                          std::to_string(keys.back().page) + ": key frames go in increasing page order");
    }
    const std::size_t count = fields.size() - 1;
    const std::size_t wanted = keys.empty() ? coords : keys.front().coords.size();
    if (wanted != 0 && count != wanted) {
      throw CVyrToolError(where + std::to_string(count) + " coordinates after the page, " + std::to_string(wanted) +
                          " wanted (page,x0,y0,x1,y1,...)");
    }
    if (count < 4 || count % 2 != 0) {
      throw CVyrToolError(where + std::to_string(count) +
                          " coordinates after the page: x and y of two or more points wanted (page,x0,y0,x1,y1,...)");
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
      double value = 0.0;
      const std::string name = (i % 2 == 1 ? "x" : "y") + std::to_string((i - 1) / 2);
      if (!VyrParseNumber(fields[i], &value) || !std::isfinite(value)) {
        throw CVyrToolError(where + name + ": " + Shown(fields[i]) + " is not a finite number");
      }
      key.coords.push_back(value);
    }
    keys.push_back(std::move(key));
  }
  if (in.bad()) {
    throw CVyrToolError(path + ": cannot read");
  }
  if (keys.empty()) {
    throw CVyrToolError(path + ": no key frame (lines of page,x0,y0,x1,y1,...)");
  }
  return CVyrTrack(std::move(keys));
}
