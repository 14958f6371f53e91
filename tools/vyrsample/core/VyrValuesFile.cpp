/*
 * Turns a CSV file, or one constant, into a one-row double image with the channels of a pixel side
 * by side. ReadLine fetches a line at a time, SplitFields cuts it at the commas, and the first
 * line that is not blank settles the layout: if its first field is not a number, ReadHeader
 * derives an SColumns from it, else the default of one column per channel stays. Rows are checked
 * against that layout and appended to one flat vector, which is copied into the image once the row
 * count has been matched.
 */
#include "VyrValuesFile.h"

#include "VyrProfile.h"
#include "VyrToolError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// A carriage return counts as blank: the file is opened in binary mode, so a line ending in CR LF
// still carries its CR here.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The result has at least one field, so fields[0] may be read even for an empty line. Empty fields
// are kept: "1,,2" gives three and "1," gives two, so a stray comma shows up in the field count.
// Quotes have no special meaning.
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

// The whole field must be consumed: "1.5" passes, "1.5x" and "+1.5" fail. from_chars ignores the
// locale, so the decimal sign is a point, and it takes "inf" and "nan" as numbers.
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
  // The true keeps the sentry from skipping white space, which would swallow blank lines and put
  // the reported line numbers out.
  std::istream::sentry ok(in, true);
  if (!ok) {
    return false;
  }
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // A last line without a newline still counts: it is returned now, and eofbit makes the
      // sentry of the next call fail.
      in.setstate(std::ios::eofbit);
      return !line->empty();
    }
    if (c == '\n') {
      return true;
    }
    // Tested after the newline, so a line of exactly 65536 characters passes. One character more
    // is stored, and that size tells the caller the line is too long.
    if (line->size() > kMaxLine) {
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
}

// Where the channel values stand in each row, and how many fields it has.
struct SColumns {
  // Element c is the field index of channel c. Each index is below `fields`, so a row with that
  // many fields needs no further bounds check.
  std::vector<std::size_t> channels;
  std::size_t fields = 0;
};

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// A header: vyrsample's own table (index, distance, x, y, the channels,
// inside), or the user's own, whose channel columns are found by name
// (value; value, alpha; red, green, blue[, alpha], in any case and order) or
// else by position when it has one column per channel.
SColumns ReadHeader(const std::vector<std::string>& fields, int channels, const std::string& where) {
  const std::size_t count = fields.size();
  const auto width = static_cast<std::size_t>(channels);
  // Six columns at least keep count - 5 from wrapping round. An RGB table has eight: 8 - 5 = 3
  // channels, in fields 4, 5 and 6.
  if (count >= 6 && fields[0] == "index" && fields[1] == "distance" && fields[2] == "x" && fields[3] == "y" &&
      fields[count - 1] == "inside") {
    if (count - 5 != width) {
      throw CVyrToolError(where + ": the table has " + std::to_string(count - 5) + " channels, the image has " +
                          std::to_string(channels));
    }
    SColumns columns{{}, count};
    for (std::size_t c = 0; c < width; ++c) {
      columns.channels.push_back(4 + c);
    }
    return columns;
  }
  const std::vector<std::string> names = VyrChannelNames(channels);
  SColumns byName{{}, count};
  for (const std::string& name : names) {
    // No field has the index `count`, so it stands for not found. For an RGB image the header
    // "Blue,n,Red,Green" gives the channels 2, 3, 0; column n is not read but still counts as a
    // field of each row.
    std::size_t found = count;
    for (std::size_t k = 0; k < count; ++k) {
      if (Lower(fields[k]) == name) {
        if (found != count) {
          throw CVyrToolError(where + ": two columns named '" + name + "'");
        }
        found = k;
      }
    }
    // One missing name ends the search: the list stays shorter than `width`, which leaves the
    // header to the test by position below, where "r,g,b" would do for three channels.
    if (found == count) {
      break;
    }
    byName.channels.push_back(found);
  }
  if (byName.channels.size() == width) {
    return byName;
  }
  if (count == width) {
    SColumns byPosition{{}, count};
    for (std::size_t c = 0; c < width; ++c) {
      byPosition.channels.push_back(c);
    }
    return byPosition;
  }
  std::string wanted;
  for (const std::string& name : names) {
    wanted += (wanted.empty() ? "" : ", ") + name;
  }
  throw CVyrToolError(where + ": a header without the image's channel columns (" + wanted + ") and with " +
                      std::to_string(count) + " columns, not " + std::to_string(width));
}

} // namespace

CVyrImage VyrReadValuesFile(const std::string& path, unsigned int samples, int channels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CVyrToolError(path + ": cannot open (" + std::strerror(errno) + ")");
  }
  const auto width = static_cast<std::size_t>(channels);
  // The layout for rows without a header: field c is channel c, and there are no other fields.
  // ReadHeader's result replaces it as a whole.
  SColumns columns;
  columns.fields = width;
  for (std::size_t c = 0; c < width; ++c) {
    columns.channels.push_back(c);
  }
  bool started = false;
  std::vector<double> values;
  std::size_t rows = 0;
  values.reserve(static_cast<std::size_t>(samples) * width);
  std::string line;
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
    // Just the first line that is not blank can be a header. Once `started` is set, text in a
    // channel column is an error.
    if (!started && !ParseNumber(fields[0], &value)) {
      columns = ReadHeader(fields, channels, where);
      started = true;
      continue;
    }
    started = true;
    if (fields.size() != columns.fields) {
      throw CVyrToolError(where + ": " + std::to_string(fields.size()) + " fields, expected " +
                          std::to_string(columns.fields) + " (the image has " + std::to_string(channels) +
                          (channels == 1 ? " channel)" : " channels)"));
    }
    for (std::size_t c = 0; c < width; ++c) {
      const std::string& field = fields[columns.channels[c]];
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
  // A surplus row has already thrown in the loop, so this catches too few: 3 rows for 5 samples,
  // say, or an empty file.
  if (rows != samples) {
    throw CVyrToolError(path + ": " + std::to_string(rows) + " rows of values, the region has " +
                        std::to_string(samples) + " samples");
  }
  CVyrImage image;
  image.Create(static_cast<int>(samples), 1, VYR_PIXEL_F64, channels);
  // One block copy will do because the image has a single row, so no padding between rows can come
  // in the way. Sample i, channel c stands at i * width + c in both; 5 samples of 3 channels are
  // 15 doubles, 120 bytes.
  std::memcpy(image.GetData(), values.data(), values.size() * sizeof(double));
  return image;
}

CVyrImage VyrConstantValues(double value, unsigned int samples, int channels) {
  CVyrImage image;
  image.Create(static_cast<int>(samples), 1, VYR_PIXEL_F64, channels);
  auto* data = static_cast<double*>(image.GetData());
  std::fill(data, data + static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels), value);
  return image;
}
