/*
 * Clips here nest through the context's saved states: each Create call pushes a state before
 * narrowing the clip, and ClearClip pops one, so calls must pair up innermost first. A null
 * context makes every call do nothing.
 */
#include "ui_foundation/render/cairo_clip.h"

#include "ui_foundation/render/cairo_internal.h"

namespace ui {

void CairoClip::CreateClip(HDC device_context, const platform::RECT& rect) {
  if (!device_context)
    return;
  device_context->Save();
  device_context->Clip(rect, false, 0, 0);
}

void CairoClip::CreateRoundClip(HDC device_context, const platform::RECT& rect,
                                int corner_width, int corner_height) {
  if (!device_context)
    return;
  device_context->Save();
  device_context->Clip(rect, true, corner_width, corner_height);
}

void CairoClip::ClearClip(HDC device_context) {
  // Restore also brings back the origin saved with that state and drops the clips set since.
  if (device_context)
    device_context->Restore();
}

}  // namespace ui
