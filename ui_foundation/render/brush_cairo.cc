/*
 * A colour brush keeps only its value, while a texture brush owns its own CairoBitmap copy of the
 * source pixels. Cloning a texture brush copies those pixels again.
 */
#include "ui_foundation/render/brush_cairo.h"

#include <cstring>

#include "ui_foundation/render/cairo_bitmap.h"
#include "ui_foundation/render/cairo_internal.h"

namespace ui {

Brush_Cairo::Brush_Cairo(uint32_t color) : color_(color) {}

Brush_Cairo::Brush_Cairo(HBITMAP bitmap) {
  // A null bitmap, or one without a surface, yields a brush with no texture and colour 0.
  if (!bitmap || !bitmap->surface)
    return;
  auto copy = std::make_unique<CairoBitmap>();
  if (!copy->Create(bitmap->Width(), bitmap->Height()))
    return;
  // Flushing first makes any pending Cairo drawing reach the pixel memory before it is copied.
  cairo_surface_flush(bitmap->surface);
  std::memcpy(copy->PixelBits(), bitmap->Pixels(),
              static_cast<size_t>(copy->Stride()) * copy->Height());
  // Tells Cairo that the copy's memory was written directly.
  copy->MarkDirty();
  texture_ = std::move(copy);
}

std::unique_ptr<IBrush> Brush_Cairo::Clone() const {
  if (texture_)
    return std::make_unique<Brush_Cairo>(texture_->Handle());
  return std::make_unique<Brush_Cairo>(color_);
}

uint32_t Brush_Cairo::Color() const {
  return color_;
}

IBitmap* Brush_Cairo::Bitmap() const {
  return texture_.get();
}

}  // namespace ui
