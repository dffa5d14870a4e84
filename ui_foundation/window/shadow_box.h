// The box that wraps a frame window's root while a drop shadow is attached:
// its padding is the shadow band, its background image the shadow picture.
#ifndef UI_FOUNDATION_WINDOW_SHADOW_BOX_H_
#define UI_FOUNDATION_WINDOW_SHADOW_BOX_H_

#include "controls/box.h"

namespace ui {

class ShadowBox : public Box {
 public:
  ShadowBox();

  // The shadow is drawn only when the dirty area reaches into the band; a
  // repaint inside the window leaves it alone.
  void PaintLayers(IRenderContext* render_context, const platform::RECT& dirty) override;
};

}  // namespace ui

#endif  // UI_FOUNDATION_WINDOW_SHADOW_BOX_H_
