/*
 * Builds the validators that check argument text before it is used. Each wraps a function that
 * returns an empty string to accept and a reason to refuse, which is CLI11's convention; the text
 * itself is left unchanged.
 */
#include "VyrArgumentChecks.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Empty when `text` is a whole decimal int, else the reason.
std::string IntegerProblem(const std::string& text, int* value) {
  // from_chars takes a minus sign but no plus and no leading blank. Range is tested first, so
  // "2147483648" is reported as too large and not as a non-integer.
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, *value);
  if (result.ec == std::errc::result_out_of_range) {
    return "'" + text + "' is out of the range of 32-bit integers";
  }
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    return "'" + text + "' is not an integer";
  }
  return {};
}

} // namespace

CLI::Validator VyrIntegerCheck() {
  return CLI::Validator(
      [](std::string& text) {
        int value = 0;
        return IntegerProblem(text, &value);
      },
      "INT");
}

CLI::Validator VyrPageCheck() {
  return CLI::Validator(
      [](std::string& text) {
        int value = 0;
        std::string problem = IntegerProblem(text, &value);
        if (problem.empty() && value < 0) {
          problem = "'" + text + "' is not a page number (0, 1, 2, ...)";
        }
        return problem;
      },
      "PAGE");
}

CLI::Validator VyrExtensionCheck(const std::vector<std::string>& extensions) {
  std::string list;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    // One extension gives ".a", three give ".a, .b or .c".
    list += (i == 0 ? "." : i + 1 == extensions.size() ? " or ." : ", .") + extensions[i];
  }
  return CLI::Validator(
      [extensions, list](std::string& text) {
        // Only what follows the last dot counts: "plot.v2.PNG" is tested as "png", and a name
        // without a dot as an empty extension. Both captures are copies, since the validator is
        // used after this function has returned.
        const std::size_t dot = text.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end()) {
          return std::string();
        }
        return "'" + text + "' must end in " + list;
      },
      "FILE");
}
