// VyrArgumentChecks.h: CLI11 validators for vyrsample's arguments. A failed
// check becomes the one-line usage error "NAME: <reason>".
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

/// Empty when `text` is a whole decimal 32-bit int (stored in `*value`),
/// else the reason: "'1.5' is not an integer".
std::string VyrIntegerProblem(const std::string& text, int* value);
/// True when all of `text` is a decimal number (std::from_chars: "nan" and
/// "inf" included), stored in `*value`.
bool VyrParseNumber(const std::string& text, double* value);

/// A 32-bit signed integer, written in decimal: "'1.5' is not an integer".
CLI::Validator VyrIntegerCheck();
/// A page number: 0, 1, 2, ...
CLI::Validator VyrPageCheck();
/// A file name ending in one of `extensions` (given without the dot, lower
/// case; compared in any case).
CLI::Validator VyrExtensionCheck(const std::vector<std::string>& extensions);
/// A number as VyrParseNumber reads it: "'a' is not a number".
CLI::Validator VyrNumberCheck();
/// An integer of 1 or more: "'0' is not <noun> (1, 2, 3, ...)".
CLI::Validator VyrCountCheck(const std::string& noun);
/// One of `choices`, spelt exactly: "'x' is not <noun> (a, b, c)".
CLI::Validator VyrChoiceCheck(const std::vector<std::string>& choices, const std::string& noun);
