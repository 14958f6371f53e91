/*
 * Collects binding functions while static constructors run, then calls them in a sorted order when
 * the module is initialised. The order therefore depends on rank and name alone, not on how the
 * files were linked.
 */
#include "VyrBind.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace vyrpy::bind {

namespace {

struct SEntry {
  int rank;
  const char* name;
  BindFunction bind;
};

// Filled by the registrations while the extension's library is loaded (one
// thread), read when the module is initialised.
std::vector<SEntry>& Registry() {
  // A local static is built on first use, so a registration in another file can run before this
  // file's own statics are initialised.
  static std::vector<SEntry> entries;
  return entries;
}

} // namespace

SRegistration::SRegistration(int rank, const char* name, BindFunction bind) {
  Registry().push_back({rank, name, bind});
}

void BindAll(py::module_& m) {
  std::vector<SEntry> entries = Registry();
  std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
    // Names are compared as strings, since comparing the raw pointers would order them by address.
    return std::make_tuple(a.rank, std::string(a.name)) < std::make_tuple(b.rank, std::string(b.name));
  });
  for (const SEntry& entry : entries) {
    entry.bind(m);
  }
}

py::tuple CheckState(const py::tuple& state, std::size_t size, const char* what) {
  if (state.size() != size) {
    throw py::value_error(std::string("a pickled ") + what + " holds " + std::to_string(size) + " values, got " +
                          std::to_string(state.size()));
  }
  // Returned so that a caller can check and index in one expression.
  return state;
}

} // namespace vyrpy::bind
