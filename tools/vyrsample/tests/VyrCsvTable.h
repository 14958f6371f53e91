// The CSV table that vyrsample prints, parsed for the tests: numbers are read
// back exactly (the tool writes round-trip digits).
#pragma once

#include <string>
#include <vector>

struct SVyrCsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;

  /// The column named `name`; fails the test (and gives an empty column)
  /// when there is none.
  std::vector<double> Column(const std::string& name) const;
};

/// Parses `text`; a field that is not a number fails the test.
SVyrCsvTable VyrParseCsv(const std::string& text);
