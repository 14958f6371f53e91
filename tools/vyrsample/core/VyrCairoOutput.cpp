/*
 * Connects Cairo to byte sinks: a sink's failures become Cairo status codes inside the write
 * callback, and Cairo's status codes become CVyrToolError exceptions outside it.
 */
#include "VyrCairoOutput.h"

#include "VyrToolError.h"

#include <fontconfig/fontconfig.h>

#include <new>

cairo_status_t VyrCairoWriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  // No exception may cross Cairo's C frames.
  try {
    return static_cast<CVyrByteSink*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

void VyrCheckCairo(cairo_status_t status, const CVyrByteSink& out, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw CVyrToolError(out.GetName() + ": " + what + ": " + cairo_status_to_string(status));
  }
}

TVyrCairo VyrCreateCairo(cairo_surface_t* surface, const CVyrByteSink& out) {
  VyrCheckCairo(cairo_surface_status(surface), out, "cannot create the drawing");
  TVyrCairo cr(cairo_create(surface));
  // The handle already owns the context, so a throw here still destroys it.
  VyrCheckCairo(cairo_status(cr.get()), out, "cannot create the drawing");
  return cr;
}

void VyrWriteSurfacePng(cairo_surface_t* surface, CVyrByteSink& out) {
  // Completes pending drawing before the pixels are read.
  cairo_surface_flush(surface);
  // The callback casts the closure back to CVyrByteSink*, so &out must have exactly that type, not
  // a derived one.
  VyrCheckCairo(cairo_surface_write_to_png_stream(surface, VyrCairoWriteToSink, &out), out, "cannot write PNG");
}

void VyrReleaseDrawingCaches() {
  // Cairo's caches hold fontconfig objects: release them first.
  cairo_debug_reset_static_data();
  FcFini();
}
