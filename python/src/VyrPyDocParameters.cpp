/*
 * Keeps one table of parameter texts and expands docstrings whose lines name its entries. Filled
 * passes its text to Fill, which looks each name up in the table from Parameters, and Parameters
 * has MakeParameters build that table on the first call. Nothing changes the table afterwards, so
 * readers on several threads need no lock. The list of finished strings in Filled does grow, and a
 * mutex guards it.
 */
#include "VyrPyDocParameters.h"

#include <vyr/VyrProfileNames.h>
#include <vyr/VyrProfileOptions.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vyrpy::docs {

namespace {

// "{'a', 'b', 'c'}": the choices as numpydoc writes them.
std::string Choices(const std::vector<std::string>& names) {
  // The empty string marks the first name, which brings the opening brace with it: a and b give
  // {'a', then , 'b', then the closing brace.
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "{'" : ", '") + name + "'";
  }
  return text + "}";
}

// Entries start at column 0 and end without a newline, because Fill adds the indentation and a
// newline to every line it copies. A default-constructed options object supplies the defaults
// named in the text, so they follow the library.
std::map<std::string, std::string> MakeParameters() {
  const SVyrProfileOptions defaults;
  std::map<std::string, std::string> table;
  // The image of a region or a path.
  table["image"] = "image : Image or numpy.ndarray\n"
                   "    The image it is bound to (and keeps alive); an array is wrapped in a new\n"
                   "    `Image`.";
  // The keywords of `extract` that the profile layer reads.
  table["reduce"] = "reduce : " + Choices(VyrReduceNames()) +
                    ", optional\n"
                    "    How the `width` values across the band at a sample become one; '" +
                    VyrReduceName(VYR_REDUCE_NONE) + "'\n    keeps them all. '" + VyrReduceName(defaults.reduce) +
                    "' when not given.";
  // The choices and the default come from the library, but the five scipy names in the description
  // are fixed text and do not follow a change there.
  table["mode"] = "mode : " + Choices(VyrBorderModeNames()) +
                  ", optional\n"
                  "    What lies beyond the border: scipy.ndimage's 'grid-constant',\n"
                  "    'nearest', 'reflect', 'mirror' and 'grid-wrap'. '" +
                  VyrBorderModeName(defaults.mode) + "' when not given.";
  // profile_line, and the profile_line of vyrsampler.dask.
  table["line_ends"] = "src, dst : array_like, shape (2,)\n"
                       "    The start and end points of the scan line as (row, col), that is\n"
                       "    (y, x); floats welcome. The end point is included in the profile.";
  table["linewidth"] = "linewidth : int, optional\n"
                       "    Width of the scan, perpendicular to the line.";
  table["line_order"] = "order : {0, 1, 3}, optional\n"
                        "    Spline interpolation order: 0 for a bool image and 1 otherwise by\n"
                        "    default.";
  table["line_mode"] = "mode : {'constant', 'nearest', 'reflect', 'mirror', 'wrap'}, optional\n"
                       "    How values beyond the image are computed (scipy.ndimage's modes,\n"
                       "    'constant' and 'wrap' in their grid variants, as scikit-image does).";
  table["line_cval"] = "cval : float, optional\n"
                       "    The value beyond the image in the 'constant' mode.";
  table["reduce_func"] = "reduce_func : callable or None, optional\n"
                         "    Reduces the `linewidth` values across the line at each sample:\n"
                         "    called as ``reduce_func(pixels, axis=1)``, or through\n"
                         "    ``numpy.apply_along_axis`` when it takes no `axis` (it raises\n"
                         "    TypeError). None returns them unreduced. numpy's mean, median, min\n"
                         "    (amin), max (amax) and sum, and the ndarray methods mean, min, max\n"
                         "    and sum, run in the library without calling back into Python.";
  // vyrsampler.dask.
  table["stack"] = "stack : dask.array.Array or array_like\n"
                   "    Shape (..., M, N), or (..., M, N, C) with ``channels=True``; any number\n"
                   "    of leading axes. Another array is wrapped with ``dask.array.asarray``.";
  table["channels"] = "channels : bool, keyword only\n"
                      "    False (the default): every frame is the last two axes. True: the last\n"
                      "    axis is the channels and every frame the last three, as scikit-image\n"
                      "    reads a 3-D image.";
  return table;
}

} // namespace

const std::map<std::string, std::string>& Parameters() {
  // A function-local static is initialised once even when threads race here; if building throws,
  // the next call tries again.
  static const std::map<std::string, std::string> table = MakeParameters();
  return table;
}

// Consumes the text line by line, shrinking the view from the front. A line without a placeholder
// is copied unchanged.
std::string Fill(std::string_view text) {
  const std::map<std::string, std::string>& table = Parameters();
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // On the last line find returns npos, so substr takes the rest and the next view is empty,
    // which ends the loop.
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string_view body = indent == std::string_view::npos ? std::string_view() : line.substr(indent);
    // The placeholder must be all of the line after its leading spaces; trailing blanks prevent a
    // match. In "    %(mode)s" the indent is 4 and the body has 8 characters, so the name is the 4
    // from position 2. "%()s" has just 4 characters and is copied as plain text.
    if (body.size() > 4 && body.substr(0, 2) == "%(" && body.substr(body.size() - 2) == ")s") {
      const std::string name(body.substr(2, body.size() - 4));
      const auto found = table.find(name);
      if (found == table.end()) {
        throw std::invalid_argument("no shared docstring parameter named " + name);
      }
      const std::string pad(indent, ' ');
      std::string_view entry = found->second;
      // Every entry line gets a newline, so a placeholder that ends the text without one still
      // yields a final newline.
      while (!entry.empty()) {
        const std::size_t stop = entry.find('\n');
        out += pad;
        out += entry.substr(0, stop);
        out += '\n';
        entry = stop == std::string_view::npos ? std::string_view() : entry.substr(stop + 1);
      }
    } else {
      out += line;
      // Keeps a missing final newline missing.
      if (end != std::string_view::npos) {
        out += '\n';
      }
    }
  }
  return out;
}

// Each call keeps another string, even for a text seen before, so call it once per binding. `text`
// must not be null.
const char* Filled(const char* text) {
  static std::mutex lock;
  static std::deque<std::string> kept; // a deque never moves what it holds
  // Filled before the lock is taken, so a throw for an unknown name leaves the list untouched.
  std::string filled = Fill(text);
  const std::lock_guard<std::mutex> guard(lock);
  return kept.emplace_back(std::move(filled)).c_str();
}

} // namespace vyrpy::docs
