/*
 * Turns the metadata of an image into pixel sizes, slice spacing, frame intervals and hyperstack
 * axes, and writes such a calibration back as an ImageJ description. A reader first decides
 * whether the text is of its kind, then collects names and values with CXmlReader or ImageJValues,
 * brings units to one spelling and checks the numbers. A bad value turns into 0 or an empty unit
 * plus a warning, and the caller drops what depends on it. The description and axes readers fill a
 * local result and copy it out only on success. VyrReadOmeXml and VyrReadOmeAxes parse the same
 * text independently, and only the first reports malformed XML.
 */
#include "VyrCalibrationText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Metres per length unit and seconds per time unit, for the range checks and
// for the rare file whose y or z is given in another unit than x.
double MetresPer(const std::string& unit) {
  if (unit == "nm") {
    return 1e-9;
  }
  if (unit == "\u00b5m") {
    return 1e-6;
  }
  if (unit == "mm") {
    return 1e-3;
  }
  if (unit == "cm") {
    return 1e-2;
  }
  if (unit == "in") {
    return 0.0254;
  }
  // Metres end here, and so does any text not listed above: "um" would count as a metre. Callers
  // must pass a unit that VyrNormaliseLengthUnit has returned.
  return 1.0;
}

// Takes the spellings of VyrNormaliseTimeUnit; seconds, like anything unlisted, give 1.
double SecondsPer(const std::string& unit) {
  if (unit == "ms") {
    return 1e-3;
  }
  if (unit == "min") {
    return 60.0;
  }
  return 1.0;
}

// Sizes outside these ranges are mistakes, not measurements: a picometre
// to ten kilometres per pixel, a picosecond to about four months per frame.
constexpr double kMinMetres = 1e-12;
constexpr double kMaxMetres = 1e4;
constexpr double kMinSeconds = 1e-12;
constexpr double kMaxSeconds = 1e7;

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // the bytes of UTF-8 letters would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but white space: substr would throw on npos, so the result is the empty
  // string.
  if (first == std::string::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The value a piece of metadata names, or a phrase saying why it is none.
bool ParseNumber(const std::string& text, double* value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) {
    return false;
  }
  // The text is not empty here, so reading *first is valid.
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (*first == '+') {
    ++first; // from_chars takes no plus sign; a written "+0.5" means 0.5
  }
  // from_chars ignores the locale, so the decimal separator is a point everywhere. It stops at the
  // first character that does not fit, and the comparison with last refuses trailing text such as
  // "0.5 um". It does accept "inf" and "nan", which CheckedSize sorts out.
  const auto [end, error] = std::from_chars(first, last, *value);
  return error == std::errc() && end == last;
}

// Quotes a value for a warning, cut short: metadata can be long or binary.
std::string Quoted(const std::string& text) {
  std::string shown;
  // Control bytes become '?' so that a warning stays on one line. The cast keeps bytes from 0x80
  // up from looking negative and being replaced, so a micro sign is still shown.
  for (const char c : text.substr(0, 40)) {
    shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  return "\"" + shown + (text.size() > 40 ? "...\"" : "\"");
}

// `text` as a positive size of `unit` within the plausible range, in the
// unit's own numbers; 0 with a warning otherwise.
double CheckedSize(const std::string& what, const std::string& text, double unitSize, double min, double max,
                   const char* range, std::vector<std::string>* warnings) {
  double value = 0;
  std::string why;
  // The order of the tests matters. NaN fails every comparison, so without the finite test ahead
  // of the others it would pass them all and be returned. The range test works in metres or
  // seconds: "500" in nm is 5e-7 m and passes, "0.0005" in nm is 5e-13 m and lies below the 1e-12
  // limit.
  if (!ParseNumber(text, &value)) {
    why = "not a number";
  } else if (!std::isfinite(value)) {
    why = "not a finite number";
  } else if (value <= 0) {
    why = "not positive";
  } else if (value * unitSize < min || value * unitSize > max) {
    why = std::string("outside ") + range;
  } else {
    // The number goes back as written, not in metres or seconds; unitSize served only the range
    // test.
    return value;
  }
  warnings->push_back(what + "=" + Quoted(text) + " ignored (" + why + ")");
  // Accepted sizes are above zero, so 0 can stand for "no value" and callers test for > 0.
  return 0;
}

double CheckedLength(const std::string& what, const std::string& text, const std::string& unit,
                     std::vector<std::string>* warnings) {
  return CheckedSize(what, text, MetresPer(unit), kMinMetres, kMaxMetres, "1 pm to 10 km", warnings);
}

double CheckedTime(const std::string& what, const std::string& text, const std::string& unit,
                   std::vector<std::string>* warnings) {
  return CheckedSize(what, text, SecondsPer(unit), kMinSeconds, kMaxSeconds, "1 ps to 1e7 s", warnings);
}

// The shortest decimal that reads back as the same double, so a size can pass through text and
// ParseNumber without loss. The "?" of a failed conversion is no number to ParseNumber.
std::string Text(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Appends one code point as one to four bytes. U+00B5 takes the second branch: 0xc0 | 2 is 0xc2
// and 0x80 | 0x35 is 0xb5. The code is not checked here, so the caller must keep it at or below
// 0x10ffff.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// --- A small XML checker -------------------------------------------------------
//
// Enough XML to tell a well-formed document from anything else and to hand
// over the attributes of its elements: prolog, comments, processing
// instructions, a DOCTYPE without an internal subset, CDATA, the five named
// and the numeric character references. Elements nest on a list of its own,
// not on the call stack, so deep nesting costs memory, not a crash.

using TAttributes = std::map<std::string, std::string>;

// One cursor, m_Pos, moves through the text; the private methods advance it past what they accept,
// and Fail records its position in the error. It is not rewound, so an object serves a single call
// of Read.
class CXmlReader {
public:
  explicit CXmlReader(const std::string& text) : m_Text(text), m_Pos(0) {}

  // Calls element(name, attributes) for each start tag, in document order;
  // false with Error() at the first fault.
  template <class TElement> bool Read(TElement element) {
    if (m_Text.compare(0, 3, "\xef\xbb\xbf") == 0) {
      m_Pos = 3;
    }
    if (!Misc()) {
      return false;
    }
    if (!At("<") || At("</")) {
      return Fail("no root element");
    }
    // Names of the elements now open, innermost last. In <a><b/></a> the a is pushed, b leaves the
    // list as it is, and </a> empties it, which ends the loop. The list is empty before the root
    // is read too, hence a loop that tests at its end.
    std::vector<std::string> open;
    do {
      if (At("</")) {
        m_Pos += 2;
        std::string name;
        if (!Name(&name)) {
          return false;
        }
        Space();
        if (!Take(">")) {
          return Fail("unclosed end tag");
        }
        // The test for empty comes first because back() on an empty vector is undefined.
        if (open.empty() || open.back() != name) {
          return Fail("end tag </" + name + "> matches no open element");
        }
        open.pop_back();
      } else if (At("<!--")) {
        if (!Comment()) {
          return false;
        }
      } else if (At("<![CDATA[")) {
        const std::size_t end = m_Text.find("]]>", m_Pos);
        if (end == std::string::npos) {
          return Fail("unclosed CDATA section");
        }
        // CDATA content is skipped without decoding, since an ampersand in it is plain text.
        m_Pos = end + 3;
      } else if (At("<?")) {
        if (!Instruction()) {
          return false;
        }
      } else if (At("<")) {
        // The longer markers that begin with '<' were tried above, so this must be a start tag; a
        // stray "<!" fails in Name.
        ++m_Pos;
        std::string name;
        TAttributes attributes;
        if (!Name(&name) || !Attributes(&attributes)) {
          return false;
        }
        // The callback runs before the end of this tag and the rest of the document have been
        // checked. What it collected counts only once Read has returned true.
        element(name, attributes);
        if (Take("/>")) {
          // empty element
        } else if (Take(">")) {
          open.push_back(name);
        } else {
          return Fail("unclosed start tag <" + name + ">");
        }
      } else {
        // With no further '<' find returns npos, and min turns that into the end of the text. The
        // text is decoded only to check its references, and the result is dropped. m_Pos moves
        // afterwards, so an error names the start of this run.
        const std::size_t end = std::min(m_Text.find('<', m_Pos), m_Text.size());
        std::string ignored;
        if (!Decode(m_Text.substr(m_Pos, end - m_Pos), &ignored)) {
          return false;
        }
        m_Pos = end;
      }
      // Without this test an unclosed element would loop forever: at the end of the text the last
      // branch takes an empty run, succeeds and does not advance.
      if (!open.empty() && m_Pos >= m_Text.size()) {
        return Fail("element <" + open.back() + "> is not closed");
      }
    } while (!open.empty());
    // Only what Misc accepts may follow the root. Fail returns false, so the expression records
    // the error and yields the result at once.
    return Misc() && (m_Pos == m_Text.size() || Fail("text after the root element"));
  }

  // Meaningful only after Read has returned false.
  const std::string& Error() const noexcept { return m_Error; }

private:
  // The result is false in all cases, so that a caller can record the fault and leave with one
  // return statement.
  bool Fail(const std::string& why) {
    // The names and references quoted come from the file: one short line.
    std::string line;
    for (const char c : why.substr(0, 80)) {
      line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    m_Error = line + (why.size() > 80 ? "..." : "") + " at byte " + std::to_string(m_Pos);
    return false;
  }
  // compare throws if m_Pos lies beyond the text, so each step must leave m_Pos at or below
  // m_Text.size(). Exactly at the end a token simply does not match.
  bool At(const char* token) const { return m_Text.compare(m_Pos, std::char_traits<char>::length(token), token) == 0; }
  bool Take(const char* token) {
    if (!At(token)) {
      return false;
    }
    m_Pos += std::char_traits<char>::length(token);
    return true;
  }
  bool Space() {
    const std::size_t start = m_Pos;
    // strchr also finds the terminating zero of its list, so a zero byte in the text would pass as
    // space without the last test.
    while (m_Pos < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Pos]) != nullptr && m_Text[m_Pos] != '\0') {
      ++m_Pos;
    }
    return m_Pos > start;
  }
  // Bytes from 0x80 up count as letters, so names with UTF-8 characters pass without being
  // decoded.
  static bool NameStart(unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c == ':' || c >= 0x80; }
  static bool NameChar(unsigned char c) { return NameStart(c) || std::isdigit(c) != 0 || c == '-' || c == '.'; }
  // A failure leaves the cursor where the name should have begun, which is the position the error
  // reports.
  bool Name(std::string* name) {
    if (m_Pos >= m_Text.size() || !NameStart(static_cast<unsigned char>(m_Text[m_Pos]))) {
      return Fail("a name expected");
    }
    const std::size_t start = m_Pos;
    while (m_Pos < m_Text.size() && NameChar(static_cast<unsigned char>(m_Text[m_Pos]))) {
      ++m_Pos;
    }
    *name = m_Text.substr(start, m_Pos - start);
    return true;
  }
  // Stops in front of ">" or "/>" without taking it, because Read needs to see which of the two
  // ends the tag.
  bool Attributes(TAttributes* attributes) {
    for (;;) {
      // Space is required only if another attribute follows: <a b="1"> is accepted, <a b="1"c="2">
      // is not.
      const bool spaced = Space();
      if (At(">") || At("/>")) {
        return true;
      }
      if (!spaced) {
        return Fail("a space expected between attributes");
      }
      std::string name;
      if (!Name(&name)) {
        return false;
      }
      Space();
      if (!Take("=")) {
        return Fail("'=' expected after attribute " + name);
      }
      Space();
      if (m_Pos >= m_Text.size() || (m_Text[m_Pos] != '"' && m_Text[m_Pos] != '\'')) {
        return Fail("a quoted value expected for attribute " + name);
      }
      // The closing quote must be the same character, so the other kind may appear inside the
      // value.
      const char quote = m_Text[m_Pos++];
      const std::size_t end = m_Text.find(quote, m_Pos);
      if (end == std::string::npos) {
        return Fail("unclosed value of attribute " + name);
      }
      std::string value;
      const std::string raw = m_Text.substr(m_Pos, end - m_Pos);
      // Tested on the raw text, before decoding, so that a '<' written as &lt; stays allowed.
      if (raw.find('<') != std::string::npos) {
        return Fail("'<' in the value of attribute " + name);
      }
      if (!Decode(raw, &value)) {
        return false;
      }
      m_Pos = end + 1;
      // emplace leaves an existing entry alone and reports false in second, which is how a
      // repeated attribute shows.
      if (!attributes->emplace(name, value).second) {
        return Fail("attribute " + name + " given twice");
      }
    }
  }
  // Character data with its references replaced.
  bool Decode(const std::string& raw, std::string* out) {
    // Appends to *out without clearing it, so callers pass an empty string.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\0') {
        return Fail("a zero byte");
      }
      if (raw[i] != '&') {
        *out += raw[i];
        continue;
      }
      const std::size_t semi = raw.find(';', i);
      if (semi == std::string::npos) {
        return Fail("unterminated character reference");
      }
      const std::string ref = raw.substr(i + 1, semi - i - 1);
      static const std::pair<const char*, char> kNamed[] = {
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
      const auto* named =
          std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& entry) { return ref == entry.first; });
      if (named != std::end(kNamed)) {
        *out += named->second;
      } else if (ref.size() > 1 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const char* first = ref.data() + (hex ? 2 : 1);
        const char* last = ref.data() + ref.size();
        std::uint32_t code = 0;
        const auto [end, error] = std::from_chars(first, last, code, hex ? 16 : 10);
        // The first test catches "&#;" and "&#x;", which have no digits. Zero, the surrogates and
        // codes above 0x10ffff are not characters XML can refer to, and AppendUtf8 relies on this
        // check.
        if (first == last || error != std::errc() || end != last || code == 0 || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
          return Fail("bad character reference &" + ref + ";");
        }
        AppendUtf8(*out, code);
      } else {
        return Fail("unknown entity &" + ref + ";");
      }
      // Jumps to the semicolon, and the loop's increment steps past it. In "&#xB5;m" i is 0 and
      // semi is 5: the reference "#xB5" gives U+00B5, and decoding goes on with the m at 6.
      i = semi;
    }
    return true;
  }
  bool Comment() {
    // The search starts behind the four characters of "<!--", so that the dashes of "<!-->" do not
    // close the comment they open.
    const std::size_t end = m_Text.find("-->", m_Pos + 4);
    if (end == std::string::npos) {
      return Fail("unclosed comment");
    }
    m_Pos = end + 3;
    return true;
  }
  bool Instruction() {
    // Starting two characters on keeps the question mark of "<?>" from serving as opening and end.
    const std::size_t end = m_Text.find("?>", m_Pos + 2);
    if (end == std::string::npos) {
      return Fail("unclosed processing instruction");
    }
    m_Pos = end + 2;
    return true;
  }
  // Space, comments, instructions and a DOCTYPE before or after the root.
  bool Misc() {
    for (;;) {
      Space();
      if (At("<!--")) {
        if (!Comment()) {
          return false;
        }
      } else if (At("<?")) {
        if (!Instruction()) {
          return false;
        }
      } else if (At("<!DOCTYPE")) {
        const std::size_t end = m_Text.find('>', m_Pos);
        // A '[' before the first '>' opens an internal subset, which may hold '>' characters and
        // entity declarations of its own. With no '[' find returns npos, which is not below end,
        // and the DOCTYPE is skipped.
        if (end == std::string::npos || m_Text.find('[', m_Pos) < end) {
          return Fail("a DOCTYPE this reader does not take");
        }
        m_Pos = end + 1;
      } else {
        return true;
      }
    }
  }

  // A reference, not a copy: the string given to the constructor must outlive the reader.
  const std::string& m_Text;
  std::size_t m_Pos;
  std::string m_Error;
};

// Drops a namespace prefix, so "ome:Pixels" and "Pixels" compare equal. The prefix is not resolved
// to a namespace.
std::string LocalName(const std::string& name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// A unit attribute of OME-XML: `fallback` when absent, empty with a warning
// when unknown.
std::string OmeUnit(const TAttributes& pixels, const std::string& key, const std::string& fallback, bool time,
                    std::vector<std::string>* warnings) {
  const auto it = pixels.find(key);
  if (it == pixels.end()) {
    return fallback;
  }
  // An attribute that is present but blank normalises to nothing and is reported as unknown; the
  // fallback is for an absent attribute only.
  const std::string unit = time ? VyrNormaliseTimeUnit(it->second) : VyrNormaliseLengthUnit(it->second);
  if (unit.empty()) {
    warnings->push_back("OME-XML: " + key + "=" + Quoted(it->second) + " is not a unit this reader knows");
  }
  return unit;
}

// A length of OME-XML in `unit`: 0 when absent or bad.
double OmeLength(const TAttributes& pixels, const std::string& axis, const std::string& unit,
                 std::vector<std::string>* warnings) {
  const std::string key = "PhysicalSize" + axis;
  const auto it = pixels.find(key);
  if (it == pixels.end()) {
    return 0;
  }
  const std::string own = OmeUnit(pixels, key + "Unit", "\u00b5m", false, warnings);
  if (own.empty()) {
    return 0;
  }
  // The range check uses the size's own unit, before conversion. A z of 2000 nm beside an x in µm
  // passes as 2e-6 m and becomes 2000 * (1e-9 / 1e-6) = 2 µm. Where the units agree the number is
  // returned untouched, free of rounding.
  const double value = CheckedLength("OME-XML: " + key, it->second, own, warnings);
  // A y or z in another unit than x: converted, the only place a size is.
  return own == unit ? value : value * (MetresPer(own) / MetresPer(unit));
}

// An ImageJ value: \uXXXX escapes (ImageJ writes "\u00B5m") as UTF-8.
std::string ImageJUnescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = 0;
    if (text.compare(i, 2, "\\u") == 0 && i + 6 <= text.size()) {
      const char* first = text.data() + i + 2;
      const auto [end, error] = std::from_chars(first, first + 4, code, 16);
      // Fewer than four hex digits, or the code zero, are no escape, and the backslash is then
      // copied as ordinary text.
      if (error == std::errc() && end == first + 4 && code != 0) {
        AppendUtf8(out, code);
        i += 5;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsPixelUnit(const std::string& text) {
  const std::string lower = Lower(text);
  // An empty unit counts as pixels, so a description without a unit line is uncalibrated and
  // causes no warning.
  return lower.empty() || lower == "pixel" || lower == "pixels" || lower == "px";
}

bool IsFrameUnit(const std::string& text) {
  const std::string lower = Lower(text);
  return lower == "frame" || lower == "frames";
}

// The key=value lines of an ImageJ description, key and value trimmed (the
// value unescaped first where `unescape`); the first of a repeated key.
std::map<std::string, std::string> ImageJValues(const std::string& text, bool unescape) {
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the text, and start passes the
    // size, which ends the loop.
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(start, end - start);
    // The first '=' divides the line, so any later one belongs to the value. Lines without one are
    // skipped.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      const std::string value = line.substr(equals + 1);
      values.emplace(Trim(line.substr(0, equals)), Trim(unescape ? ImageJUnescape(value) : value));
    }
    start = end + 1;
  }
  return values;
}

} // namespace

const char* VyrCalibrationSourceName(EVyrCalibrationSource source) noexcept {
  switch (source) {
  case VYR_CALIBRATION_OME_XML: return "OME-XML";
  case VYR_CALIBRATION_IMAGEJ: return "ImageJ description";
  case VYR_CALIBRATION_TIFF_RESOLUTION: return "TIFF resolution tags";
  case VYR_CALIBRATION_PNG_PHYS: return "PNG pHYs chunk";
  default: return "none";
  }
}

// Returns nm, µm, mm, cm, m or in, or an empty string for an unknown unit. MetresPer compares with
// these exact spellings, so a new unit has to be added there as well. Callers must handle the
// empty result before converting.
std::string VyrNormaliseLengthUnit(const std::string& text) {
  const std::string trimmed = Trim(text);
  // The micro sign (U+00B5) and the Greek mu (U+03BC) both mean micro.
  if (trimmed == "\u00b5m" || trimmed == "\u03bcm") {
    return "\u00b5m";
  }
  static const std::pair<const char*, const char*> kNames[] = {{"nm", "nm"},
                                                               {"nanometer", "nm"},
                                                               {"nanometre", "nm"},
                                                               {"nanometers", "nm"},
                                                               {"nanometres", "nm"},
                                                               {"um", "\u00b5m"},
                                                               {"micron", "\u00b5m"},
                                                               {"microns", "\u00b5m"},
                                                               {"micrometer", "\u00b5m"},
                                                               {"micrometre", "\u00b5m"},
                                                               {"micrometers", "\u00b5m"},
                                                               {"micrometres", "\u00b5m"},
                                                               {"mm", "mm"},
                                                               {"millimeter", "mm"},
                                                               {"millimetre", "mm"},
                                                               {"millimeters", "mm"},
                                                               {"millimetres", "mm"},
                                                               {"cm", "cm"},
                                                               {"centimeter", "cm"},
                                                               {"centimetre", "cm"},
                                                               {"centimeters", "cm"},
                                                               {"centimetres", "cm"},
                                                               {"m", "m"},
                                                               {"meter", "m"},
                                                               {"metre", "m"},
                                                               {"meters", "m"},
                                                               {"metres", "m"},
                                                               {"in", "in"},
                                                               {"inch", "in"},
                                                               {"inches", "in"}};
  // Matching ignores ASCII case, so "Micron" and "MM" are found. The micro sign was compared above
  // because its two-byte forms are not in the table.
  const std::string lower = Lower(trimmed);
  for (const auto& [name, unit] : kNames) {
    if (lower == name) {
      return unit;
    }
  }
  return {};
}

// The counterpart of VyrNormaliseLengthUnit for time: s, ms, min or an empty string, the spellings
// SecondsPer works with.
std::string VyrNormaliseTimeUnit(const std::string& text) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"s", "s"},     {"sec", "s"},      {"second", "s"},       {"seconds", "s"},
      {"ms", "ms"},   {"msec", "ms"},    {"millisecond", "ms"}, {"milliseconds", "ms"},
      {"min", "min"}, {"minute", "min"}, {"minutes", "min"}};
  const std::string lower = Lower(Trim(text));
  for (const auto& [name, unit] : kNames) {
    if (lower == name) {
      return unit;
    }
  }
  return {};
}

// Text of another kind returns without a warning and broken XML with one; both leave *calibration
// alone. A well-formed OME document assigns it even when no usable size was found, so the return
// value tells the kind of text and not whether there is a calibration.
EVyrDescriptionKind VyrReadOmeXml(const std::string& text, SVyrCalibration* calibration,
                                  std::vector<std::string>* warnings) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // A cheap test that keeps plain descriptions from being parsed and reported as broken XML. Other
  // XML that happens to contain "OME" gets through and is sorted out by its root element.
  if (first == std::string::npos || text[first] != '<' || text.find("OME") == std::string::npos) {
    return VYR_DESCRIPTION_OTHER;
  }
  bool root = true;
  bool isOme = false;
  bool found = false;
  TAttributes pixels;
  CXmlReader reader(text);
  const bool read = reader.Read([&](const std::string& name, const TAttributes& attributes) {
    // Start tags arrive in document order, so the first call is the root.
    if (root) {
      isOme = LocalName(name) == "OME";
      root = false;
    } else if (!found && LocalName(name) == "Pixels") {
      // Only the first Pixels element is kept; later images in the same document do not change the
      // calibration.
      pixels = attributes;
      found = true;
    }
  });
  if (!read) {
    warnings->push_back("OME-XML: not well-formed XML (" + reader.Error() + "), ignored");
    return VYR_DESCRIPTION_BROKEN;
  }
  if (!isOme) {
    return VYR_DESCRIPTION_OTHER;
  }
  SVyrCalibration result;
  if (found) {
    // The unit of x becomes the unit of the whole result, and y and z are converted to it. If it
    // is unknown, OmeUnit has already warned, and the sizes are skipped without further warnings.
    const std::string unit = OmeUnit(pixels, "PhysicalSizeXUnit", "\u00b5m", false, warnings);
    const double width = unit.empty() ? 0 : OmeLength(pixels, "X", unit, warnings);
    if (width > 0) {
      // Without a y size the pixels are taken as square.
      const double height = pixels.count("PhysicalSizeY") != 0 ? OmeLength(pixels, "Y", unit, warnings) : width;
      // A y size that is present but bad gives 0 here and discards x as well, rather than assuming
      // square pixels.
      if (height > 0) {
        result.pixel_width = width;
        result.pixel_height = height;
        result.unit = unit;
        result.slice_spacing = OmeLength(pixels, "Z", unit, warnings);
      }
    }
    // Time does not depend on the pixel size: a file with a bad or missing x can still give a
    // frame interval.
    const auto time = pixels.find("TimeIncrement");
    if (time != pixels.end()) {
      const std::string timeUnit = OmeUnit(pixels, "TimeIncrementUnit", "s", true, warnings);
      if (!timeUnit.empty()) {
        result.frame_interval = CheckedTime("OME-XML: TimeIncrement", time->second, timeUnit, warnings);
        result.time_unit = result.frame_interval > 0 ? timeUnit : std::string();
      }
    }
  }
  if (result.HasPixelSize() || result.HasFrameInterval()) {
    result.source = VYR_CALIBRATION_OME_XML;
  }
  *calibration = result;
  return VYR_DESCRIPTION_CALIBRATION;
}

// The text gives the units, spacing and interval, but the pixel sizes come from the resolution,
// which counts pixels per unit. Without a resolution only the frame interval can be found.
EVyrDescriptionKind VyrReadImageJDescription(const std::string& text, const SVyrResolution& resolution,
                                             SVyrCalibration* calibration, std::vector<std::string>* warnings) {
  if (text.compare(0, 6, "ImageJ") != 0) {
    return VYR_DESCRIPTION_OTHER;
  }
  const std::map<std::string, std::string> values = ImageJValues(text, true);
  const auto value = [&](const char* key) {
    const auto it = values.find(key);
    // A missing key and an empty value look the same to the code below.
    return it == values.end() ? std::string() : it->second;
  };
  SVyrCalibration result;
  const std::string unitText = value("unit");
  const std::string unit = VyrNormaliseLengthUnit(unitText);
  if (unit.empty() && !IsPixelUnit(unitText)) {
    warnings->push_back("ImageJ description: unit=" + Quoted(unitText) + " is not a unit this reader knows");
  }
  if (!unit.empty() && resolution.present) {
    // pixels per unit, as ImageJ writes them
    SVyrCalibration size;
    // The return value is not needed: on failure size stays as constructed, and the test of width
    // and height below decides.
    VyrPixelSizeOf(resolution, unit, "ImageJ description", &size, warnings);
    const double width = size.pixel_width;
    double height = size.pixel_height;
    std::string yUnit;
    const std::string yText = value("yunit");
    // Compared after normalising, so "micron" beside "um" is no difference. An unknown y unit
    // normalises to nothing, differs from unit and is sorted out inside.
    if (!yText.empty() && VyrNormaliseLengthUnit(yText) != unit) {
      const std::string yLength = VyrNormaliseLengthUnit(yText);
      const std::string yTime = VyrNormaliseTimeUnit(yText);
      // YResolution counts pixels per y unit, so the size read above is really in yLength. With
      // unit µm, yunit mm and a y resolution of 2, the height is 0.5 mm and becomes 0.5 * (1e-3 /
      // 1e-6) = 500 µm.
      if (!yLength.empty()) {
        // The y size was checked as a size in `unit`; in its own unit it
        // may lie beyond the bounds.
        height *= MetresPer(yLength) / MetresPer(unit);
        const double metres = height * MetresPer(unit);
        if (height > 0 && (metres < kMinMetres || metres > kMaxMetres)) {
          warnings->push_back("ImageJ description: YResolution=" + Quoted(Text(resolution.y)) +
                              " ignored (outside 1 pm to 10 km)");
          height = 0;
        }
      } else if (!yTime.empty()) {
        // The height stays unconverted, and a y unit in the result marks it as a count of time or
        // frames instead of a length.
        yUnit = yTime;
      } else if (IsFrameUnit(yText) || IsPixelUnit(yText)) {
        yUnit = "frame";
      } else {
        warnings->push_back("ImageJ description: yunit=" + Quoted(yText) + " is not a unit this reader knows");
        // A zero height makes the test below reject the width too, so no half-known pixel size is
        // returned.
        height = 0;
      }
    }
    if (width > 0 && height > 0) {
      result.pixel_width = width;
      result.pixel_height = height;
      result.unit = unit;
      result.y_unit = yUnit;
      const std::string spacing = value("spacing");
      if (!spacing.empty()) {
        const std::string zText = value("zunit");
        const std::string zUnit = zText.empty() ? unit : VyrNormaliseLengthUnit(zText);
        if (zUnit.empty()) {
          warnings->push_back("ImageJ description: zunit=" + Quoted(zText) + " is not a unit this reader knows");
        } else {
          // Checked in its own unit, then converted to the unit of x. A refused spacing is 0 and
          // stays 0, and the pixel size is kept.
          result.slice_spacing = CheckedLength("ImageJ description: spacing", spacing, zUnit, warnings) *
                                 (MetresPer(zUnit) / MetresPer(unit));
        }
      }
    }
  }
  const std::string interval = value("finterval");
  if (!interval.empty()) {
    const std::string tText = value("tunit");
    // ImageJ's frames are in seconds unless it says otherwise.
    const std::string tUnit = tText.empty() ? "s" : VyrNormaliseTimeUnit(tText);
    if (tUnit.empty()) {
      warnings->push_back("ImageJ description: tunit=" + Quoted(tText) + " is not a unit this reader knows");
    } else {
      result.frame_interval = CheckedTime("ImageJ description: finterval", interval, tUnit, warnings);
      // The time unit is set only beside a valid interval, so the two are present or absent
      // together.
      result.time_unit = result.frame_interval > 0 ? tUnit : std::string();
    }
  }
  if (result.HasPixelSize() || result.HasFrameInterval()) {
    result.source = VYR_CALIBRATION_IMAGEJ;
  }
  *calibration = result;
  return VYR_DESCRIPTION_CALIBRATION;
}

namespace {

// 1 / perUnit; for a float32 resolution, the shortest decimal of up to 6
// significant digits that the float stands for, when there is one: a TIFF
// rational passes through a float in libtiff, and 0.75 written comes back as
// 1 / 1.33333337f = 0.74999998 otherwise.
double Reciprocal(double perUnit, bool single) {
  const double size = 1.0 / perUnit;
  // A resolution of zero gives infinity in IEEE arithmetic. Such results go back as they are, and
  // CheckedLength later refuses them with a warning.
  if (!single || !std::isfinite(size) || !(size > 0)) {
    return size;
  }
  // Tries ever longer decimals until one has a reciprocal that rounds to the same float. For
  // 1.33333337 one digit gives 0.7, whose reciprocal 1.43 does not match; two digits give 0.75,
  // which does.
  for (int digits = 1; digits <= 6; ++digits) {
    char buffer[40];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, size, std::chars_format::general, digits);
    double shorter = 0;
    if (error == std::errc() && std::from_chars(buffer, end, shorter).ec == std::errc() &&
        static_cast<float>(1.0 / shorter) == static_cast<float>(perUnit)) {
      return shorter;
    }
  }
  // No short decimal matches, so the full double is the best answer.
  return size;
}

} // namespace

// Turns pixels per unit into a size per pixel. The sizes pass through Text because CheckedLength
// takes text, and both axes are checked before either is judged, so both can be warned about.
// *calibration changes only if both are good, and setting its source is left to the caller.
bool VyrPixelSizeOf(const SVyrResolution& resolution, const std::string& unit, const std::string& what,
                    SVyrCalibration* calibration, std::vector<std::string>* warnings) {
  const double width =
      CheckedLength(what + ": XResolution", Text(Reciprocal(resolution.x, resolution.single)), unit, warnings);
  const double height =
      CheckedLength(what + ": YResolution", Text(Reciprocal(resolution.y, resolution.single)), unit, warnings);
  if (width > 0 && height > 0) {
    calibration->pixel_width = width;
    calibration->pixel_height = height;
    calibration->unit = unit;
    return true;
  }
  return false;
}

// 72 and 96 dpi are common defaults of image software and say nothing about the size of the
// specimen, so VyrReadResolution gives no calibration for them.
bool VyrIsDefaultDpi(double x, double y) noexcept {
  // Within 0.05 dpi: a file in centimetres or metres rounds 72 dpi to
  // 28.35 per cm or 2835 per metre.
  for (const double dpi : {72.0, 96.0}) {
    // Both axes must match the same default, so 72 by 96 is not one. 28.35 per cm is 28.35 * 2.54
    // = 72.009 dpi, which lies within the tolerance.
    if (std::fabs(x - dpi) < 0.05 && std::fabs(y - dpi) < 0.05) {
      return true;
    }
  }
  return false;
}

// Clears *calibration first, so an early return leaves it empty and not with an older value.
void VyrReadResolution(const SVyrResolution& resolution, const char* what, SVyrCalibration* calibration,
                       std::vector<std::string>* warnings) {
  *calibration = SVyrCalibration();
  // TIFF uses 2 for inches and 3 for centimetres. With any other unit the numbers give at most an
  // aspect ratio, not a size.
  if (!resolution.present || (resolution.unit != 2 && resolution.unit != 3)) {
    return;
  }
  const bool inch = resolution.unit == 2;
  // Used only for the comparison with the default dpi. The sizes themselves stay in the file's
  // unit: 100 pixels per cm become 0.01 cm.
  const double toDpi = inch ? 1.0 : 2.54;
  if (VyrIsDefaultDpi(resolution.x * toDpi, resolution.y * toDpi)) {
    return;
  }
  if (VyrPixelSizeOf(resolution, inch ? "in" : "cm", what, calibration, warnings)) {
    calibration->source = VYR_CALIBRATION_TIFF_RESOLUTION;
  }
}

// The counterpart of VyrReadImageJDescription. The pixel width and height do not appear in the
// text, so they have to be stored as the resolution, in pixels per unit, for a reader to find
// them. The names written here normalise back to the units they came from.
std::string VyrImageJDescriptionOf(const SVyrCalibration& calibration) {
  // ImageJ's own names, ASCII: the micro sign as ImageJ escapes it.
  const auto name = [](const std::string& unit) -> std::string {
    if (unit == "\u00b5m") {
      return "\\u00B5m";
    }
    if (unit == "in") {
      return "inch";
    }
    if (unit == "s") {
      return "sec";
    }
    return unit;
  };
  std::string text = "ImageJ=1.53t\n";
  text += "unit=" + name(calibration.unit) + "\n";
  if (!calibration.y_unit.empty()) {
    text += "yunit=" + name(calibration.y_unit) + "\n";
  }
  // No zunit is written, so the spacing must be in calibration.unit; the readers above convert it
  // to that.
  if (calibration.slice_spacing > 0) {
    text += "spacing=" + Text(calibration.slice_spacing) + "\n";
  }
  if (calibration.HasFrameInterval()) {
    text += "finterval=" + Text(calibration.frame_interval) + "\n";
    // Seconds need no tunit line because the reader assumes them when it is missing.
    if (calibration.time_unit != "s") {
      text += "tunit=" + name(calibration.time_unit) + "\n";
    }
  }
  return text;
}

// --- Hyperstack axes -------------------------------------------------------------

namespace {

// `text` as a count of planes along an axis (1 to 2^31 - 1), or 0 with a
// warning.
int AxisCount(const std::string& what, const std::string& text, std::vector<std::string>* warnings) {
  const std::string trimmed = Trim(text);
  long long value = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  // An integer parse that must use up the whole text, so "3.0" and "+3" are refused.
  const auto [end, error] = std::from_chars(first, last, value);
  if (trimmed.empty() || error != std::errc() || end != last || value < 1 || value > INT_MAX) {
    warnings->push_back(what + "=" + Quoted(text) + " ignored (not a count of planes)");
    // A valid count is at least 1, which leaves 0 free to signal the error.
    return 0;
  }
  return static_cast<int>(value);
}

// Axes whose planes overflow a page index are no axes.
bool PlausibleAxes(const SVyrStackAxes& axes, const std::string& what, std::vector<std::string>* warnings) {
  if (axes.GetPlaneCount() > INT_MAX) {
    warnings->push_back(what + ": " + std::to_string(axes.GetPlaneCount()) + " planes ignored (too many pages)");
    return false;
  }
  return true;
}

// The counts of channels, slices and frames under the keys `names` (in that
// order) of `values`, into `axes` where given: false, with a warning naming
// `what` and the key, where one is not a count of planes. `given` says
// whether any of them was.
bool ReadAxisCounts(const std::map<std::string, std::string>& values, const char* const (&names)[3],
                    const std::string& what, SVyrStackAxes& axes, bool& given, std::vector<std::string>* warnings) {
  // The pointers stand in the same order as the keys the caller passes: channels, slices, frames.
  // Changing one order without the other would swap axes.
  int* const counts[3] = {&axes.channels, &axes.slices, &axes.frames};
  given = false;
  for (int k = 0; k < 3; ++k) {
    const auto it = values.find(names[k]);
    if (it == values.end()) {
      // An absent key leaves the axis at the value the caller's object already holds.
      continue;
    }
    *counts[k] = AxisCount(what + ": " + names[k], it->second, warnings);
    if (*counts[k] == 0) {
      // Earlier axes may already be written at this point, so callers pass a local object and
      // discard it on failure.
      return false;
    }
    given = true;
  }
  return true;
}

} // namespace

// *axes is written only when the result is true. A false may come without a warning, when the text
// is not ImageJ's or names no axis.
bool VyrReadImageJAxes(const std::string& text, SVyrStackAxes* axes, std::vector<std::string>* warnings) {
  if (text.compare(0, 6, "ImageJ") != 0) {
    return false;
  }
  // Only numbers are read from the values here, so unescaping is not needed.
  const std::map<std::string, std::string> values = ImageJValues(text, false);
  SVyrStackAxes result;
  bool given = false;
  if (!ReadAxisCounts(values, {"channels", "slices", "frames"}, "ImageJ description", result, given, warnings)) {
    return false;
  }
  if (!given || !PlausibleAxes(result, "ImageJ description", warnings)) {
    return false;
  }
  // images= counts the planes; a description whose axes span another number
  // contradicts itself.
  const auto images = values.find("images");
  if (images != values.end()) {
    const int count = AxisCount("ImageJ description: images", images->second, warnings);
    if (count == 0) {
      return false;
    }
    // With channels=2, slices=5 and frames=3 the axes span 30 planes, so images=30 agrees and
    // images=20 discards them.
    if (count != result.GetPlaneCount()) {
      warnings->push_back("ImageJ description: images=" + std::to_string(count) + " but channels x slices x frames = " +
                          std::to_string(result.GetPlaneCount()) + ": axes ignored");
      return false;
    }
  }
  // The fastest-changing axis comes first: the channels of one slice are adjacent pages, then come
  // the slices, then the frames.
  result.order = "CZT";
  result.source = VYR_AXES_IMAGEJ;
  *axes = result;
  return true;
}

// Like VyrReadImageJAxes, it writes *axes only when it returns true. It parses the document again
// because the calibration reader does not keep the axes attributes.
bool VyrReadOmeAxes(const std::string& text, SVyrStackAxes* axes, std::vector<std::string>* warnings) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] != '<' || text.find("OME") == std::string::npos) {
    return false;
  }
  bool root = true;
  bool isOme = false;
  bool found = false;
  // True while the start tags seen belong to the first Pixels element.
  bool inFirst = false;
  TAttributes pixels;
  std::string samples; // SamplesPerPixel of the first Pixels' first Channel
  CXmlReader reader(text);
  const bool read = reader.Read([&](const std::string& name, const TAttributes& attributes) {
    const std::string local = LocalName(name);
    if (root) {
      isOme = local == "OME";
      root = false;
    } else if (!found && local == "Pixels") {
      pixels = attributes;
      found = true;
      inFirst = true;
    } else if (local == "Pixels" || local == "Image") {
      // The reader reports start tags only, so the end of the first Pixels goes unseen; the next
      // Pixels or Image shows that it is over.
      inFirst = false;
    } else if (inFirst && local == "Channel" && samples.empty()) {
      const auto it = attributes.find("SamplesPerPixel");
      // A missing attribute means one sample. Storing "1" also makes samples non-empty, so a later
      // Channel does not replace the first.
      samples = it == attributes.end() ? "1" : it->second;
    }
  });
  // A broken document was reported by the calibration's reader already.
  if (!read || !isOme || !found) {
    return false;
  }
  SVyrStackAxes result;
  bool given = false;
  if (!ReadAxisCounts(pixels, {"SizeC", "SizeZ", "SizeT"}, "OME-XML", result, given, warnings)) {
    return false;
  }
  // The samples of a colour page count in SizeC: a page holds that many.
  if (!samples.empty()) {
    const int perPage = AxisCount("OME-XML: SamplesPerPixel", samples, warnings);
    // Leaving here also keeps the remainder and the division below from dividing by zero.
    if (perPage == 0) {
      return false;
    }
    if (result.channels % perPage != 0) {
      warnings->push_back("OME-XML: SizeC=" + std::to_string(result.channels) +
                          " is no multiple of SamplesPerPixel=" + std::to_string(perPage) + ": axes ignored");
      return false;
    }
    // From samples to pages: SizeC=6 with 3 samples per pixel leaves 2 channels, while SizeC=4 was
    // refused above because a remainder of 1 is left.
    result.channels /= perPage;
  }
  const auto order = pixels.find("DimensionOrder");
  const std::string dimensions = order == pixels.end() ? std::string() : order->second;
  static const char* const kOrders[] = {"XYCZT", "XYCTZ", "XYZCT", "XYZTC", "XYTCZ", "XYTZC"};
  // The list holds all six arrangements of C, Z and T after XY. A missing DimensionOrder is the
  // empty string here and is refused with the same warning.
  if (std::find(std::begin(kOrders), std::end(kOrders), dimensions) == std::end(kOrders)) {
    warnings->push_back("OME-XML: DimensionOrder=" + Quoted(dimensions) + " is not an order of XYCZT: axes ignored");
    return false;
  }
  // Checked after the division above, so that the planes counted are pages and not colour samples.
  if (!PlausibleAxes(result, "OME-XML", warnings)) {
    return false;
  }
  // Drops the leading "XY", so "XYCZT" becomes "CZT", the form the ImageJ reader uses. The check
  // against kOrders guarantees five letters.
  result.order = dimensions.substr(2);
  result.source = VYR_AXES_OME_XML;
  *axes = result;
  return true;
}
