/*
 * Pushes a rectangular or rounded clip on the render context in each constructor and clears it in
 * the destructor.
 */
#include "ui_foundation/render/auto_clip.h"

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

AutoClip::AutoClip(IRenderContext* render_context, const platform::RECT& rect,
                   bool enabled)
    : render_context_(render_context), enabled_(enabled && render_context) {
  if (enabled_)
    render_context_->SetClip(rect);
}

AutoClip::AutoClip(IRenderContext* render_context, const platform::RECT& rect,
                   int corner_width, int corner_height, bool enabled)
    : render_context_(render_context), enabled_(enabled && render_context) {
  if (enabled_)
    render_context_->SetRoundClip(rect, corner_width, corner_height);
}

// ClearClip runs only when a clip was set, which keeps every set paired with one clear.
AutoClip::~AutoClip() {
  if (enabled_)
    render_context_->ClearClip();
}

}  // namespace ui
