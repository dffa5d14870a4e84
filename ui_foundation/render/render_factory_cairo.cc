#include "ui_foundation/render/render_factory_cairo.h"

#include "ui_foundation/render/brush_cairo.h"
#include "ui_foundation/render/cairo_bitmap.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/matrix_cairo.h"
#include "ui_foundation/render/path_cairo.h"
#include "ui_foundation/render/pen_cairo.h"
#include "ui_foundation/render/render_context_cairo.h"

namespace ui {

std::unique_ptr<IPen> RenderFactory_Cairo::CreatePen(uint32_t color, int width) {
  return std::make_unique<Pen_Cairo>(color, width);
}

std::unique_ptr<IBrush> RenderFactory_Cairo::CreateBrush(HBITMAP bitmap) {
  auto brush = std::make_unique<Brush_Cairo>(bitmap);
  if (!brush->Bitmap())
    return nullptr;
  return brush;
}

std::unique_ptr<IBrush> RenderFactory_Cairo::CreateBrush(uint32_t color) {
  return std::make_unique<Brush_Cairo>(color);
}

std::unique_ptr<IMatrix> RenderFactory_Cairo::CreateMatrix() {
  return std::make_unique<Matrix_Cairo>();
}

std::unique_ptr<IPath> RenderFactory_Cairo::CreatePath() {
  return std::make_unique<Path_Cairo>();
}

std::unique_ptr<IBitmap> RenderFactory_Cairo::CreateBitmap() {
  return std::make_unique<CairoBitmap>();
}

void RenderFactory_Cairo::ReleaseBigCopies() { ReleaseBigDerivedCopies(); }

std::unique_ptr<IRenderContext> RenderFactory_Cairo::CreateRenderContext() {
  return std::make_unique<RenderContext_Cairo>();
}

}  // namespace ui
