/*
 * ShadowBox is a Box with a plain Layout whose padding is the shadow band. PaintLayers returns
 * without painting when the dirty rectangle lies wholly inside the padded inner area, so repaints
 * of the window's content leave the shadow alone.
 */
#include "ui_foundation/window/shadow_box.h"

#include "controls/layout.h"

namespace ui {

ShadowBox::ShadowBox() : Box(std::make_unique<Layout>()) {}

void ShadowBox::PaintLayers(IRenderContext* render_context, const platform::RECT& dirty) {
  platform::RECT inner = GetPos();
  const platform::RECT padding = GetLayout()->GetPadding();
  inner.left += padding.left;
  inner.top += padding.top;
  inner.right -= padding.right;
  inner.bottom -= padding.bottom;
  const bool inside = dirty.left >= inner.left && dirty.top >= inner.top &&
                      dirty.right <= inner.right && dirty.bottom <= inner.bottom;
  if (inside) return;
  Box::PaintLayers(render_context, dirty);
}

}  // namespace ui
