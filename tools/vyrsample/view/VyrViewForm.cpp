/*
 * Splits a query text into decoded name and value pairs and adds a POST body's pairs to those of
 * the address.
 */
#include "VyrViewForm.h"

namespace {

int HexDigit(char h) {
  return h >= '0' && h <= '9'   ? h - '0'
         : h >= 'a' && h <= 'f' ? h - 'a' + 10
         : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                : -1;
}

std::string Decode(const std::string& part) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '+') {
      out += ' ';
    } else if (part[i] != '%') {
      out += part[i];
    } else {
      // Both digits must lie within the part: "%2C" gives 2 * 16 + 12 = 44, a comma, while "%2" at
      // the end is refused.
      const int high = i + 2 < part.size() ? HexDigit(part[i + 1]) : -1;
      const int low = i + 2 < part.size() ? HexDigit(part[i + 2]) : -1;
      if (high < 0 || low < 0) {
        throw CVyrViewRefusal(400, "the body has a malformed %-escape");
      }
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

} // namespace

void VyrReadQueryText(const std::string& text, TVyrViewParams* params) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string item = text.substr(start, end - start);
    if (!item.empty()) {
      // The split comes before the decoding, so an escaped '&' or '=' stays data. Only the first
      // '=' divides: "a=b=c" is a with "b=c", and "a" alone has an empty value.
      const std::size_t equals = item.find('=');
      params->emplace(Decode(item.substr(0, equals)),
                      equals == std::string::npos ? std::string() : Decode(item.substr(equals + 1)));
    }
    start = end + 1;
  }
}

TVyrViewParams VyrViewParamsOf(const TVyrViewParams& parsed, const std::string& method, const std::string& body) {
  TVyrViewParams params = parsed;
  if (method == "POST") {
    VyrReadQueryText(body, &params);
  }
  return params;
}
