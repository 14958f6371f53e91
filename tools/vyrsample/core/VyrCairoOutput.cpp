#include "VyrCairoOutput.h"

#include "VyrToolError.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>

cairo_status_t VyrCairoWriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void VyrCheckCairo(cairo_status_t status, const CVyrOutputFile& out, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw CVyrToolError(out.GetPath() + ": " + what + ": " + cairo_status_to_string(status));
  }
}

TVyrCairo VyrCreateCairo(cairo_surface_t* surface, const CVyrOutputFile& out) {
  VyrCheckCairo(cairo_surface_status(surface), out, "cannot create the drawing");
  TVyrCairo cr(cairo_create(surface));
  VyrCheckCairo(cairo_status(cr.get()), out, "cannot create the drawing");
  return cr;
}

void VyrWriteSurfacePng(cairo_surface_t* surface, CVyrOutputFile* out) {
  cairo_surface_flush(surface);
  VyrCheckCairo(cairo_surface_write_to_png_stream(surface, VyrCairoWriteToFile, out->GetStream()), *out,
                "cannot write PNG");
}

void VyrReleaseDrawingCaches() {
  // Cairo's caches hold fontconfig objects: release them first.
  cairo_debug_reset_static_data();
  FcFini();
}
