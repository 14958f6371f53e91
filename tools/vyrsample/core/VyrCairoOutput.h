// VyrCairoOutput.h: Cairo surfaces and contexts owned by handles, and their
// output into a byte sink.
#pragma once

#include "VyrByteSink.h"

#include <cairo.h>

#include <memory>
#include <string>

struct SVyrCairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
struct SVyrCairoDeleter {
  void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
using TVyrCairoSurface = std::unique_ptr<cairo_surface_t, SVyrCairoSurfaceDeleter>;
using TVyrCairo = std::unique_ptr<cairo_t, SVyrCairoDeleter>;

/// Cairo's write callback for a sink given as the closure (a CVyrByteSink*).
cairo_status_t VyrCairoWriteToSink(void* closure, const unsigned char* data, unsigned int length);

/// Throws CVyrToolError "<sink's name>: <what>: <cairo's reason>" unless
/// `status` is CAIRO_STATUS_SUCCESS.
void VyrCheckCairo(cairo_status_t status, const CVyrByteSink& out, const std::string& what);

/// A context drawing on `surface`; throws when either is in error.
TVyrCairo VyrCreateCairo(cairo_surface_t* surface, const CVyrByteSink& out);

/// Writes an image surface as PNG into `out`.
void VyrWriteSurfacePng(cairo_surface_t* surface, CVyrByteSink& out);

/// Frees what Cairo and fontconfig keep cached until the process ends (fonts
/// and their patterns), so that a leak checker sees a clean exit. Call once,
/// after the last drawing.
void VyrReleaseDrawingCaches();
