// A brush: a solid colour or a tiled texture.
#ifndef UI_FOUNDATION_RENDER_BRUSH_CAIRO_H_
#define UI_FOUNDATION_RENDER_BRUSH_CAIRO_H_

#include <memory>

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

class Brush_Cairo : public IBrush {
 public:
  explicit Brush_Cairo(uint32_t color);
  // A texture over a copy of |bitmap|'s pixels; check Bitmap() for success.
  explicit Brush_Cairo(HBITMAP bitmap);
  ~Brush_Cairo() override = default;

  std::unique_ptr<IBrush> Clone() const override;
  uint32_t Color() const override;
  IBitmap* Bitmap() const override;

 private:
  uint32_t color_ = 0;
  std::unique_ptr<IBitmap> texture_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_BRUSH_CAIRO_H_
