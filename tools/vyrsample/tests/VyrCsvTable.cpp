/*
 * Turns CSV text into a header and rows of doubles, from which tests fetch columns by name.
 * Unreadable fields and rows of the wrong length are recorded as non-fatal gtest failures, so
 * parsing runs on to the end and the caller still gets a table.
 */
#include "VyrCsvTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

// Quotes get no special treatment, and a trailing comma adds no empty field: "1,2," gives two
// fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

} // namespace

std::vector<double> SVyrCsvTable::Column(const std::string& name) const {
  const auto at = std::find(header.begin(), header.end(), name);
  if (at == header.end()) {
    ADD_FAILURE() << "no column " << name;
    return {};
  }
  const auto index = static_cast<std::size_t>(at - header.begin());
  std::vector<double> column;
  for (const std::vector<double>& row : rows) {
    // A row shorter than the header makes at() throw instead of reading past its end.
    column.push_back(row.at(index));
  }
  return column;
}

SVyrCsvTable VyrParseCsv(const std::string& text) {
  SVyrCsvTable table;
  std::stringstream in(text);
  std::string line;
  std::getline(in, line);
  table.header = Split(line);
  while (std::getline(in, line)) {
    std::vector<double> row;
    for (const std::string& field : Split(line)) {
      double value = 0.0;
      // Checking ptr as well as ec rejects a number with a tail, such as "12x", which from_chars
      // alone would accept as 12.
      const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
      EXPECT_TRUE(result.ec == std::errc() && result.ptr == field.data() + field.size()) << "field '" << field << "'";
      row.push_back(value);
    }
    EXPECT_EQ(row.size(), table.header.size()) << line;
    table.rows.push_back(row);
  }
  return table;
}
