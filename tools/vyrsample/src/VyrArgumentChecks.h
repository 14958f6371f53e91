// VyrArgumentChecks.h: CLI11 validators for vyrsample's arguments. A failed
// check becomes the one-line usage error "NAME: <reason>".
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

/// A 32-bit signed integer, written in decimal: "'1.5' is not an integer".
CLI::Validator VyrIntegerCheck();
/// A page number: 0, 1, 2, ...
CLI::Validator VyrPageCheck();
/// A file name ending in one of `extensions` (given without the dot, lower
/// case; compared in any case).
CLI::Validator VyrExtensionCheck(const std::vector<std::string>& extensions);
