// The render factory over Cairo image surfaces and Pango text. Shared by every
// window; owned by SharedResources.
#ifndef UI_FOUNDATION_RENDER_RENDER_FACTORY_CAIRO_H_
#define UI_FOUNDATION_RENDER_RENDER_FACTORY_CAIRO_H_

#include <memory>

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

class RenderFactory_Cairo : public IRenderFactory {
 public:
  RenderFactory_Cairo() = default;
  ~RenderFactory_Cairo() override = default;

  std::unique_ptr<IPen> CreatePen(uint32_t color, int width = 1) override;
  std::unique_ptr<IBrush> CreateBrush(HBITMAP bitmap) override;
  std::unique_ptr<IBrush> CreateBrush(uint32_t color) override;
  std::unique_ptr<IMatrix> CreateMatrix() override;
  std::unique_ptr<IPath> CreatePath() override;
  std::unique_ptr<IBitmap> CreateBitmap() override;
  std::unique_ptr<IRenderContext> CreateRenderContext() override;
  void ReleaseBigCopies() override;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_RENDER_FACTORY_CAIRO_H_
