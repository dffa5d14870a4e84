// Pen settings onto a Cairo context (.cc files only).
#ifndef UI_FOUNDATION_RENDER_STROKE_STYLE_H_
#define UI_FOUNDATION_RENDER_STROKE_STYLE_H_

#include <cairo.h>

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

// Width, caps, join and dash pattern of |pen| (the colour is left alone).
// Cairo has one cap for both ends: the start cap is used; a triangle cap is
// drawn round.
void ApplyStrokeStyle(cairo_t* cr, const IPen& pen);

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_STROKE_STYLE_H_
