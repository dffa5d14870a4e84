#include "ui_foundation/render/cairo_clip.h"

#include <algorithm>

#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/cairo_shapes.h"

namespace ui {

void CairoClip::CreateClip(HDC device_context, const platform::RECT& rect) {
  if (!device_context || !device_context->cr)
    return;
  cairo_t* cr = device_context->cr;
  device_context->Save();
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.left, rect.top, std::max(0, rect.right - rect.left),
                  std::max(0, rect.bottom - rect.top));
  cairo_clip(cr);
}

void CairoClip::CreateRoundClip(HDC device_context, const platform::RECT& rect,
                                int corner_width, int corner_height) {
  if (!device_context || !device_context->cr)
    return;
  cairo_t* cr = device_context->cr;
  device_context->Save();
  cairo_new_path(cr);
  // Exactly the rectangle: the "+1" of the Win32 recipe only made up for its
  // round regions stopping one pixel short on the right and bottom.
  AddRoundRectPath(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   corner_width, corner_height);
  // Region edges are whole pixels.
  cairo_antialias_t antialias = cairo_get_antialias(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr);
  cairo_set_antialias(cr, antialias);
}

void CairoClip::ClearClip(HDC device_context) {
  if (device_context)
    device_context->Restore();
}

}  // namespace ui
