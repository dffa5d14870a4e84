// Owners for the C handles of GLib, Pango and Cairo, so that no early return
// leaks one (.cc files only).
#ifndef UI_FOUNDATION_RENDER_C_HANDLES_H_
#define UI_FOUNDATION_RENDER_C_HANDLES_H_

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace ui {

// g_object_unref drops one reference, so the held pointer must own a reference of its own.
struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// For memory allocated by GLib, which is released with g_free.
struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct PangoFontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
// Font metrics are reference counted, and the owner releases one reference.
struct PangoFontMetricsDeleter {
  void operator()(PangoFontMetrics* m) const { pango_font_metrics_unref(m); }
};
// cairo_destroy drops one reference to the context and frees it when none remain.
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
// Likewise drops one reference to the surface.
struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// These aliases pair each handle type with its matching release call, so reset and destruction
// pick the right one.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;
template <typename T>
using GFreePtr = std::unique_ptr<T, GFreeDeleter>;
using OwnedFontDescription = std::unique_ptr<PangoFontDescription, PangoFontDescriptionDeleter>;
using OwnedFontMetrics = std::unique_ptr<PangoFontMetrics, PangoFontMetricsDeleter>;
using OwnedCairo = std::unique_ptr<cairo_t, CairoDeleter>;
using OwnedCairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_C_HANDLES_H_
