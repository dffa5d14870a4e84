#include "ui_foundation/render/pango_setup.h"

#if defined(__SANITIZE_ADDRESS__)
#define DSKM_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DSKM_LEAK_CHECKED 1
#endif
#endif

#if defined(DSKM_LEAK_CHECKED)
// Pango keeps fontconfig's patterns for the life of the process (partly from
// a thread of its own); they are not leaks of any program that draws text.
// Nothing of ours calls fontconfig directly, so no leak of ours is hidden.
// Weak, so that a test program may give a list of its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace ui {

PangoContext* NewTextContext() {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  return context;
}

}  // namespace ui
