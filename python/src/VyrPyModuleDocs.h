// VyrPyModuleDocs.h: the docstrings of the extension module
// vyrsampler._vyrsampler: the module, Image, RoiCoords, the regions, the
// paths and their methods, in numpydoc form. They name the shared parameter
// texts as %(name)s (VyrPyDocParameters.h): bind them Filled.
#pragma once

namespace vyrpy::docs {

extern const char* const kModuleDoc;
extern const char* const kImageDoc;
extern const char* const kRoiCoordsDoc;
extern const char* const kSampledDoc;
extern const char* const kRegionDoc;
extern const char* const kSamplesDoc;
extern const char* const kExtractDoc;
extern const char* const kInjectDoc;
extern const char* const kBoundingRectDoc;
extern const char* const kLogicalCoordsDoc;
extern const char* const kResetDoc;
extern const char* const kSetSamplesDoc;
extern const char* const kCopyDoc;
extern const char* const kLineDoc;
extern const char* const kArcDoc;
extern const char* const kCircleDoc;
extern const char* const kPathDoc;
extern const char* const kInclusiveLineDoc;

} // namespace vyrpy::docs
