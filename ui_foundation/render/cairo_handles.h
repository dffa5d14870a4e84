// Owners for Cairo objects, so that no drawing path pairs a create with a
// destroy by hand (.cc files only).
#ifndef UI_FOUNDATION_RENDER_CAIRO_HANDLES_H_
#define UI_FOUNDATION_RENDER_CAIRO_HANDLES_H_

#include <cairo.h>

#include <memory>

namespace ui {

struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoPatternDestroy {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct CairoFontOptionsDestroy {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDestroy>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoFontOptionsDestroy>;

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_HANDLES_H_
