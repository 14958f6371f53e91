#include "VyrNumberText.h"

#include <charconv>
#include <cmath>

void VyrAppendDouble(std::string& text, double value) {
  // NaN's sign bit says nothing a reader can use; one spelling per column.
  if (std::isnan(value)) {
    text += "nan";
    return;
  }
  // Plain decimals where they stay short (100000, not 1e+05), the shortest
  // form otherwise; both read back to the same double.
  const double magnitude = std::fabs(value);
  const bool plain = value == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16);
  char buffer[64];
  const std::to_chars_result result =
      plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

std::string VyrFormatDouble(double value) {
  std::string text;
  VyrAppendDouble(text, value);
  return text;
}
