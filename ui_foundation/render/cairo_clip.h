// Nesting clips on a drawing context.
#ifndef UI_FOUNDATION_RENDER_CAIRO_CLIP_H_
#define UI_FOUNDATION_RENDER_CAIRO_CLIP_H_

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

// Every Create call must be matched by one ClearClip on the same context, or the saved states pile
// up and outer clips stay in force.
class CairoClip : public IClip {
 public:
  CairoClip() = default;
  ~CairoClip() override = default;

  void CreateClip(HDC device_context, const platform::RECT& rect) override;
  void CreateRoundClip(HDC device_context, const platform::RECT& rect,
                       int corner_width, int corner_height) override;
  void ClearClip(HDC device_context) override;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_CLIP_H_
