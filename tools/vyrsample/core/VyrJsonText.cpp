/*
 * Escapes strings byte by byte and writes numbers, with null for NaN and infinities, which JSON
 * cannot spell.
 */
#include "VyrJsonText.h"

#include "VyrNumberText.h"

#include <cmath>
#include <cstdio>

std::string VyrJsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes would be negative and pass the test for control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned int>(c));
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

void VyrAppendJsonNumber(std::string& text, double value) {
  if (std::isfinite(value)) {
    VyrAppendDouble(text, value);
  } else {
    text += "null";
  }
}
