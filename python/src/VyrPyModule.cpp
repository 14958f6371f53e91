// VyrPyModule.cpp: the extension module vyrsampler._vyrsampler. Each class
// (and each group of module attributes) is bound by a file of bind/ that
// registers itself (bind/VyrBind.h); the docstrings are in
// VyrPyModuleDocs.cpp, their shared parameter texts in VyrPyDocParameters.cpp.
#include "VyrPyDocParameters.h"
#include "VyrPyModuleDocs.h"
#include "bind/VyrBind.h"

// The extension of the package vyrsampler, which re-exports what it defines.
// Its classes and functions name the package as their module: that is where
// users, pickle and the documentation find them.
PYBIND11_MODULE(_vyrsampler, m) {
  m.doc() = vyrpy::docs::Filled(vyrpy::docs::kModuleDoc);
  m.attr("__version__") = VYR_VERSION;
#ifdef VYR_EARLIER_EDITION
  m.attr("earlier_edition") = true;
#else
  m.attr("earlier_edition") = false;
#endif
  m.attr("__module__") = "vyrsampler"; // read by pybind11 for every class and function defined below
  vyrpy::bind::BindAll(m);
  py::delattr(m, "__module__");
}
