// The profile layer's enums, names and limits as module attributes, so that
// the package's Python modules repeat no number of the C++ layers:
// REDUCTIONS and MODES (public: the names `extract` takes), and the private
// enums _Reduce, _BorderMode, _PixelType and limits _MAX_POINTS,
// _MAX_CHANNELS that profile_line passes to the core.
#include "../VyrPyDocParameters.h"
#include "VyrBind.h"

#include <vyr/VyrImage.h>
#include <vyr/VyrProfiles.h>

#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace {

py::tuple Names(const std::vector<std::string>& names) {
  py::tuple tuple(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    tuple[i] = py::str(names[i]);
  }
  return tuple;
}

// An enum of the names given, its members named in capitals.
template <class TEnum>
void BindEnum(py::module_& m, const char* name, const std::vector<std::string>& names, const char* doc) {
  py::enum_<TEnum> bound(m, name, doc);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string member = names[i];
    for (char& c : member) {
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    bound.value(member.c_str(), static_cast<TEnum>(i));
  }
}

void BindConstants(py::module_& m) {
  m.attr("REDUCTIONS") = Names(VyrReduceNames());
  m.attr("MODES") = Names(VyrBorderModeNames());
  BindEnum<EVyrReduce>(m, "_Reduce", VyrReduceNames(), "The reductions of the profile layer (EVyrReduce).");
  BindEnum<EVyrBorderMode>(m, "_BorderMode", VyrBorderModeNames(), "The border modes (EVyrBorderMode).");
  py::enum_<EVyrPixelType>(m, "_PixelType", "The pixel and tap types (EVyrPixelType).")
      .value("U8", VYR_PIXEL_U8)
      .value("U16", VYR_PIXEL_U16)
      .value("F32", VYR_PIXEL_F32)
      .value("F64", VYR_PIXEL_F64);
  m.attr("_MAX_POINTS") = CVyrProfiler::kMaxPoints;
  m.attr("_MAX_CHANNELS") = CVyrImage::kMaxChannels;
  // The shared docstring texts and their filling, for the Python modules.
  m.attr("_doc_parameters") = vyrpy::docs::Parameters();
  m.def(
      "_fill_doc", [](const std::string& text) { return vyrpy::docs::Fill(text); }, py::arg("text"),
      "The docstring with its %(name)s lines replaced by the shared parameter texts.");
}

const vyrpy::bind::SRegistration kRegistration(vyrpy::bind::kRankConstants, "constants", BindConstants);

} // namespace
