// Owners for Pango objects, as cairo_handles.h has for Cairo's (.cc files
// only); GObject-based ones use glib_handles.h.
#ifndef UI_FOUNDATION_RENDER_PANGO_HANDLES_H_
#define UI_FOUNDATION_RENDER_PANGO_HANDLES_H_

#include <pango/pango.h>

#include <memory>

#include "ui_foundation/render/glib_handles.h"

namespace ui {

struct PangoFontDescriptionFree {
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
};
struct PangoFontMetricsUnref {
  void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};

using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionFree>;
using PangoFontMetricsPtr = std::unique_ptr<PangoFontMetrics, PangoFontMetricsUnref>;

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_PANGO_HANDLES_H_
