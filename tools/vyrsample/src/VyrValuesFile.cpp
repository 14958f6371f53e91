/*
 * Reads injection values from CSV text into a one-row double image, or fills such an image with
 * one number. The reading loop keeps three things in step: the line number for messages, the
 * column layout, and the count of rows taken. The layout is fixed by the first line that is not
 * blank, either as plain rows or, through ReadHeader, as the table the tool writes itself. Values
 * collect in a flat vector and reach the image only when the number of rows equals the number of
 * samples.
 */
#include "VyrValuesFile.h"

#include "VyrToolError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Blanks inside the text stay; those at the ends go, along with the CR that binary reading leaves
// on lines ending in CR LF.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A comma at the end yields one more, empty field, so "3,4," has three fields and fails the count
// check instead of passing as two. The list is never empty.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

// Success needs a match up to the field's last character, so "12 px" is refused. A number beyond
// the range of double, such as "1e999", is refused as well.
bool ParseNumber(const std::string& field, double* value) {
  const char* end = field.data() + field.size();
  const std::from_chars_result result = std::from_chars(field.data(), end, *value);
  return !field.empty() && result.ec == std::errc() && result.ptr == end;
}

// No row of values is near this long; a longer line is not read whole.
constexpr std::size_t kMaxLine = 1 << 16;

// The next line of `in`, without its newline, read to at most kMaxLine + 1
// characters (a longer one is refused). False at the end of the stream.
bool ReadLine(std::istream& in, std::string* line) {
  line->clear();
  // White space is not skipped, so an empty line comes back as an empty string and is still
  // counted in the line number.
  std::istream::sentry ok(in, true);
  if (!ok) {
    return false;
  }
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // The flag is set by hand because reading from the buffer directly does not touch the
      // stream's state. Text before the end is still delivered as a last line.
      in.setstate(std::ios::eofbit);
      return !line->empty();
    }
    if (c == '\n') {
      return true;
    }
    // The size can exceed the limit by one at most, which is how the caller tells an overlong line
    // from one of exactly 65536 characters. The rest of such a line is left in the stream.
    if (line->size() > kMaxLine) {
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
}

// Where the channel values stand in each row.
struct SColumns {
  // Channel c is field first + c, so the channel columns must be adjacent. `fields` also counts
  // the columns around them.
  std::size_t first = 0;
  std::size_t fields = 0;
};

// vyrsample's own table: index, distance, x, y, the channels, inside.
SColumns ReadHeader(const std::vector<std::string>& fields, int channels, const std::string& where) {
  const std::size_t count = fields.size();
  if (count < 6 || fields[0] != "index" || fields[1] != "distance" || fields[2] != "x" || fields[3] != "y" ||
      fields[count - 1] != "inside") {
    throw CVyrToolError(where + ": a header other than vyrsample's (index,distance,x,y,<channels>,inside)");
  }
  // The count is at least 6 here, so the subtraction cannot wrap. A header of seven columns means
  // two channels, and an RGB image refuses it.
  if (count - 5 != static_cast<std::size_t>(channels)) {
    throw CVyrToolError(where + ": the table has " + std::to_string(count - 5) + " channels, the image has " +
                        std::to_string(channels));
  }
  // Index, distance, x and y fill fields 0 to 3, so the channels begin at 4. For RGB this is {4,
  // 8}: fields 4 to 6 are read and field 7, inside, is not.
  return {4, count};
}

} // namespace

CVyrImage VyrReadValuesFile(const std::string& path, unsigned int samples, int channels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CVyrToolError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  const auto width = static_cast<std::size_t>(channels);
  // Without a header the channels start at field 0 and fill the row.
  SColumns columns{0, width};
  bool started = false;
  std::vector<double> values;
  std::size_t rows = 0;
  values.reserve(static_cast<std::size_t>(samples) * width);
  std::string line;
  // The number goes up for blank lines and the header too, so messages give the line as an editor
  // counts it; `rows` counts rows of values alone.
  for (int number = 1; ReadLine(in, &line); ++number) {
    const std::string where = path + ":" + std::to_string(number);
    if (line.size() > kMaxLine) {
      throw CVyrToolError(where + ": a line longer than " + std::to_string(kMaxLine) + " characters");
    }
    if (Trim(line).empty()) {
      continue;
    }
    // One row past the region's samples settles it: an endless stream is
    // read no further.
    if (rows == samples) {
      throw CVyrToolError(where + ": more than " + std::to_string(samples) + " rows of values, the region has " +
                          std::to_string(samples) + " samples");
    }
    const std::vector<std::string> fields = SplitFields(line);
    double value = 0.0;
    // A first line that starts with a number is already data and falls through to be read as row
    // 0.
    if (!started && !ParseNumber(fields[0], &value)) {
      columns = ReadHeader(fields, channels, where);
      started = true;
      continue;
    }
    started = true;
    // This check must come before the loop below, which indexes `fields` without testing the
    // bounds.
    if (fields.size() != columns.fields) {
      throw CVyrToolError(where + ": " + std::to_string(fields.size()) + " fields, expected " +
                          std::to_string(columns.fields) + " (the image has " + std::to_string(channels) +
                          (channels == 1 ? " channel)" : " channels)"));
    }
    for (std::size_t c = 0; c < width; ++c) {
      const std::string& field = fields[columns.first + c];
      if (!ParseNumber(field, &value)) {
        throw CVyrToolError(where + ": '" + field + "' is not a number");
      }
      values.push_back(value);
    }
    ++rows;
  }
  if (in.bad()) {
    throw CVyrToolError(path + ": cannot read");
  }
  // Only a shortfall gets this far, and a file with just a header counts as 0 rows.
  if (rows != samples) {
    throw CVyrToolError(path + ": " + std::to_string(rows) + " rows of values, the region has " +
                        std::to_string(samples) + " samples");
  }
  CVyrImage image;
  image.Create(static_cast<int>(samples), 1, VYR_PIXEL_F64, channels);
  // The vector's order, channels within samples, is the order of the image's single row, so the
  // bytes can be copied as one block.
  std::memcpy(image.GetData(), values.data(), values.size() * sizeof(double));
  return image;
}

CVyrImage VyrConstantValues(double value, unsigned int samples, int channels) {
  CVyrImage image;
  image.Create(static_cast<int>(samples), 1, VYR_PIXEL_F64, channels);
  auto* data = static_cast<double*>(image.GetData());
  // Both factors are widened first, so the product is not computed in 32 bits.
  std::fill(data, data + static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels), value);
  return image;
}
