#include "ui_foundation/render/cairo_internal.h"

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

// Derived copies per bitmap: enough for a full-screen background and the
// pieces of many buttons, small beside the surfaces themselves.
constexpr size_t kDerivedBudget = 64u << 20;

}  // namespace

BitmapRecord::~BitmapRecord() {
  Invalidate();
  if (surface)
    cairo_surface_destroy(surface);
}

int BitmapRecord::Width() const {
  return surface ? cairo_image_surface_get_width(surface) : 0;
}

int BitmapRecord::Height() const {
  return surface ? cairo_image_surface_get_height(surface) : 0;
}

uint8_t* BitmapRecord::Pixels() const {
  return surface ? cairo_image_surface_get_data(surface) : nullptr;
}

void BitmapRecord::Invalidate() {
  for (DerivedSurface& d : derived_)
    cairo_surface_destroy(d.surface);
  derived_.clear();
  derived_bytes_ = 0;
  opaque_key_.clear();
}

bool BitmapRecord::IsOpaque(const platform::RECT& rect) {
  const int left = std::max<int>(rect.left, 0);
  const int top = std::max<int>(rect.top, 0);
  const int right = std::min<int>(rect.right, Width());
  const int bottom = std::min<int>(rect.bottom, Height());
  std::string key = std::to_string(left) + "," + std::to_string(top) + "," +
                    std::to_string(right) + "," + std::to_string(bottom);
  if (key == opaque_key_)
    return opaque_value_;
  bool opaque = true;
  cairo_surface_flush(surface);
  const uint8_t* pixels = Pixels();
  const int stride = Width() * 4;
  for (int y = top; y < bottom && opaque; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = left; x < right; ++x) {
      if (row[x * 4 + 3] != 255) {
        opaque = false;
        break;
      }
    }
  }
  opaque_key_ = std::move(key);
  opaque_value_ = opaque;
  return opaque;
}

DerivedSurface* BitmapRecord::FindDerived(const std::string& key) {
  for (auto it = derived_.begin(); it != derived_.end(); ++it) {
    if (it->key == key) {
      derived_.splice(derived_.begin(), derived_, it);
      return &derived_.front();
    }
  }
  return nullptr;
}

DerivedSurface* BitmapRecord::AddDerived(std::string key, cairo_surface_t* derived,
                                         bool opaque) {
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(derived)) *
                       cairo_image_surface_get_height(derived);
  while (!derived_.empty() && derived_bytes_ + bytes > kDerivedBudget) {
    derived_bytes_ -= derived_.back().bytes;
    cairo_surface_destroy(derived_.back().surface);
    derived_.pop_back();
  }
  derived_.push_front(DerivedSurface{std::move(key), derived, opaque, bytes});
  derived_bytes_ += bytes;
  return &derived_.front();
}

BitmapRecord* NewBitmapRecord(int width, int height) {
  // Beyond this Cairo cannot draw; refusing early also keeps width * height * 4
  // far from overflow.
  constexpr int kMaxSide = 32767;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(surface) != width * 4) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // New image surfaces are zero-filled already; be explicit, callers rely on it.
  std::memset(cairo_image_surface_get_data(surface), 0,
              static_cast<size_t>(width) * height * 4);
  cairo_surface_mark_dirty(surface);
  auto* record = new BitmapRecord;
  record->surface = surface;
  return record;
}

void DeleteBitmap(HBITMAP bitmap) {
  delete bitmap;
}

platform::POINT DrawingContextRecord::Origin() const {
  if (!cr)
    return detached_origin;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return {static_cast<int32_t>(-m.x0), static_cast<int32_t>(-m.y0)};
}

void DrawingContextRecord::SetOrigin(int x, int y) {
  detached_origin = {x, y};
  if (!cr)
    return;
  cairo_identity_matrix(cr);
  cairo_translate(cr, -x, -y);
}

int DrawingContextRecord::Save() {
  if (!cr)
    return 0;
  cairo_save(cr);
  return ++save_depth;
}

bool DrawingContextRecord::Restore() {
  if (!cr || save_depth == 0)
    return false;
  cairo_restore(cr);
  --save_depth;
  return true;
}

void SetSourceColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                        (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

uint32_t FadeColor(uint32_t color, uint8_t fade) {
  if (fade == 255)
    return color;
  const uint32_t alpha = ((color >> 24) & 0xFF) * fade / 255;
  return (alpha << 24) | (color & 0x00FFFFFF);
}

}  // namespace ui
