// VyrJsonText.h: the pieces of JSON text the tool writes: strings and
// numbers.
//
//   std::string text = "{\"name\": " + VyrJsonString(name) + "}";
#pragma once

#include <string>

/// `text` as a JSON string, quoted: '"' and '\\' escaped with a backslash,
/// control characters as \u00XX, every other byte (UTF-8 included) as it is.
std::string VyrJsonString(const std::string& text);

/// Appends `value` as VyrFormatDouble writes it, or null when it is not
/// finite.
void VyrAppendJsonNumber(std::string& text, double value);
