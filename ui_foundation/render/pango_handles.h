// Owners for GLib and Pango objects, as cairo_handles.h has for Cairo's
// (.cc files only).
#ifndef UI_FOUNDATION_RENDER_PANGO_HANDLES_H_
#define UI_FOUNDATION_RENDER_PANGO_HANDLES_H_

#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace ui {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct PangoFontDescriptionFree {
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
};
struct PangoFontMetricsUnref {
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
template <typename T>
using GFreePtr = std::unique_ptr<T, GFree>;
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionFree>;
using PangoFontMetricsPtr = std::unique_ptr<PangoFontMetrics, PangoFontMetricsUnref>;

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_PANGO_HANDLES_H_
