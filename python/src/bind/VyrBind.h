// VyrBind.h: how the files of bind/ register their part of the extension
// module: each binds one class (or one group of module attributes) in a
// function of its own and registers it with a rank, and the module runs the
// registered functions in the order of their ranks: a base class is bound
// before the classes derived from it.
//
//   namespace {
//   void BindLine(py::module_& m) { py::class_<CVyrPyLine, CVyrPyRegion>(m, "Line", ...); }
//   const vyrpy::bind::SRegistration kLine(vyrpy::bind::kRankShape, "Line", BindLine);
//   }
#pragma once

#include "../VyrPyConvert.h"

#include <string>

namespace vyrpy::bind {

/// The ranks: what a class derives from has a lower one.
enum ERank : int {
  kRankConstants = 0, ///< enums, limits and names
  kRankValues = 10,   ///< Image, RoiCoords
  kRankSampled = 20,
  kRankKind = 30,         ///< Region, Path
  kRankShape = 40,        ///< Line, Arc, InclusiveLine
  kRankDerivedShape = 50, ///< Circle (an Arc)
  kRankFunctions = 60,
};

using BindFunction = void (*)(py::module_& m);

/// Registers `bind` under `name` (for the order among equal ranks). Made
/// as a constant at namespace scope of the binding's file, before the module
/// is initialised.
struct SRegistration {
  SRegistration(int rank, const char* name, BindFunction bind);
};

/// Runs every registered binding on `m`, by rank, then by name.
void BindAll(py::module_& m);

/// ValueError unless a pickled state holds `size` values.
py::tuple CheckState(const py::tuple& state, std::size_t size, const char* what);

} // namespace vyrpy::bind
