// The Pango context all text is laid out with (.cc files only).
#ifndef UI_FOUNDATION_RENDER_PANGO_SETUP_H_
#define UI_FOUNDATION_RENDER_PANGO_SETUP_H_

#include <pango/pangocairo.h>

namespace ui {

// A new context on the thread's default Cairo font map, with grayscale
// anti-aliasing (surfaces carry alpha, so no sub-pixel colour fringes) and
// whole-pixel metrics. The caller unrefs it.
PangoContext* NewTextContext();

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_PANGO_SETUP_H_
