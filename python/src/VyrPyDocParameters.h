// VyrPyDocParameters.h: the parameter texts the package's docstrings share,
// in one table, and the filling of docstrings that name them. A docstring
// names an entry as %(name)s on a line of its own; the entry's lines take
// that line's indentation. The extension's docstrings are filled when they
// are bound; the Python modules fill theirs through the extension
// (vyrsampler._docs).
//
//   .def("extract", ..., vyrpy::docs::Filled(docs::kExtractDoc));
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vyrpy::docs {

/// The shared parameter texts by name, each a numpydoc parameter entry
/// ("name : type" and its indented description) without indentation. The
/// choices of `reduce` and `mode` come from the profile layer's names.
const std::map<std::string, std::string>& Parameters();

/// `text` with every line "%(name)s" replaced by the entry `name`,
/// indented as that line. std::invalid_argument for a name not in the
/// table.
std::string Fill(std::string_view text);

/// Fill(text), kept for the life of the process: for pybind11's docstrings.
const char* Filled(const char* text);

} // namespace vyrpy::docs
