/*
 * Validates argument text for CLI11 and holds the number parsing behind it. VyrIntegerProblem and
 * VyrParseNumber accept a text only if std::from_chars uses it up to the end; the validators wrap
 * them, or a list lookup, in a function that returns an empty string for a good value and the
 * reason otherwise. The text itself is left unchanged, so CLI11 converts what the user typed.
 */
#include "VyrArgumentChecks.h"

#include <algorithm>
#include <cctype>
#include <charconv>

std::string VyrIntegerProblem(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, *value);
  // Range is tested first to give the more exact message: 3000000000 is a number, just too large.
  // The test on ptr below catches text with a valid start, such as 12abc, where parsing stops at
  // the a without an error.
  if (result.ec == std::errc::result_out_of_range) {
    return "'" + text + "' is out of the range of 32-bit integers";
  }
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    return "'" + text + "' is not an integer";
  }
  return {};
}

bool VyrParseNumber(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

CLI::Validator VyrIntegerCheck() {
  return CLI::Validator(
      [](std::string& text) {
        int value = 0;
        return VyrIntegerProblem(text, &value);
      },
      "INT");
}

CLI::Validator VyrPageCheck() {
  return CLI::Validator(
      [](std::string& text) {
        int value = 0;
        std::string problem = VyrIntegerProblem(text, &value);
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
    // For tif, tiff and png this builds ".tif, .tiff or .png".
    list += (i == 0 ? "." : i + 1 == extensions.size() ? " or ." : ", .") + extensions[i];
  }
  return CLI::Validator(
      [extensions, list](std::string& text) {
        const std::size_t dot = text.rfind('.');
        // A name without a dot yields an empty extension, which is refused like an unlisted one;
        // out.TIF yields tif.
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

CLI::Validator VyrNumberCheck() {
  return CLI::Validator(
      [](std::string& text) {
        double value = 0.0;
        return VyrParseNumber(text, &value) ? std::string() : "'" + text + "' is not a number";
      },
      "NUMBER");
}

CLI::Validator VyrCountCheck(const std::string& noun) {
  return CLI::Validator(
      [noun](std::string& text) {
        int value = 0;
        std::string problem = VyrIntegerProblem(text, &value);
        if (problem.empty() && value < 1) {
          problem = "'" + text + "' is not " + noun + " (1, 2, 3, ...)";
        }
        return problem;
      },
      "N");
}

CLI::Validator VyrChoiceCheck(const std::vector<std::string>& choices, const std::string& noun) {
  std::string list;
  std::string set;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Two spellings of one list: with spaces for the error message, without them for the type name
    // in the help, as in {float32,float64,same}.
    list += (i == 0 ? "" : ", ") + choices[i];
    set += (i == 0 ? "" : ",") + choices[i];
  }
  return CLI::Validator(
      [choices, noun, list](std::string& text) {
        if (std::find(choices.begin(), choices.end(), text) != choices.end()) {
          return std::string();
        }
        return "'" + text + "' is not " + noun + " (" + list + ")";
      },
      "{" + set + "}");
}
