// VyrNumberText.h: doubles as text that reads back to the same double.
#pragma once

#include <string>

/// The shortest decimal text that parses back to exactly `value`: without an
/// exponent from 1e-5 to below 1e16 ("0.1", "1002.4000000000001", "100000"),
/// with one beyond ("3e+20"); "nan" (whatever its sign), "inf" or "-inf" for
/// the others.
std::string VyrFormatDouble(double value);
/// Appends VyrFormatDouble(value) to `text`.
void VyrAppendDouble(std::string& text, double value);
