/*
 * Owns an HBITMAP record that holds a Cairo image surface, freeing it when replaced or destroyed
 * unless DetachBitmap hands it off. Direct pixel access flushes the surface first, and writes are
 * followed by MarkDirty so that Cairo and the record's prepared copies see the change. ZeroAlpha
 * and RepairAlpha work as a pair: one stamps a marker value over a region, and the other later
 * makes pixels still holding the marker transparent and all others opaque.
 */
#include "ui_foundation/render/cairo_bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/rect.h"
#include "ui_foundation/render/cairo_internal.h"

namespace ui {

namespace {

// |rect| clipped to a width x height bitmap; false when nothing is left.
bool ClipToBitmap(const platform::RECT& rect, int width, int height,
                  platform::RECT* out) {
  return platform::IntersectRect(out, rect, platform::RECT{0, 0, width, height});
}

}  // namespace

CairoBitmap::CairoBitmap(HBITMAP handle) : handle_(handle) {}

CairoBitmap::~CairoBitmap() {
  DeleteBitmap(handle_);
}

// flip_height is ignored and the device context is only tested for null; the previous bitmap is
// freed first, so a null context leaves none.
bool CairoBitmap::Init(HDC device_context, int width, int height, bool flip_height) {
  (void)flip_height;
  DeleteBitmap(handle_);
  handle_ = nullptr;
  if (!device_context)
    return false;
  handle_ = NewBitmapRecord(width, height);
  return handle_ != nullptr;
}

bool CairoBitmap::InitForWindow(platform::HWND window, int width, int height) {
  DeleteBitmap(handle_);
  handle_ = NewBitmapRecord(width, height, window);
  return handle_ != nullptr;
}

bool CairoBitmap::Create(int width, int height) {
  DeleteBitmap(handle_);
  handle_ = NewBitmapRecord(width, height);
  return handle_ != nullptr;
}

void CairoBitmap::Clear() {
  if (!handle_)
    return;
  cairo_surface_flush(handle_->surface);
  // Width * 4 bytes per row over every row zeroes the whole image, colour and alpha alike.
  std::memset(handle_->Pixels(), 0, static_cast<size_t>(Stride()) * Height());
  MarkDirty();
}

HBITMAP CairoBitmap::DetachBitmap() {
  // Ownership passes to the caller, and handle_ is nulled so the destructor does not free it.
  HBITMAP handle = handle_;
  handle_ = nullptr;
  return handle;
}

HBITMAP CairoBitmap::Handle() const {
  return handle_;
}

uint8_t* CairoBitmap::PixelBits() const {
  if (!handle_)
    return nullptr;
  // Whoever asks for the pixels may write them: prepared copies are stale.
  cairo_surface_flush(handle_->surface);
  handle_->Invalidate();
  return handle_->Pixels();
}

int CairoBitmap::Width() const {
  return handle_ ? handle_->Width() : 0;
}

int CairoBitmap::Height() const {
  return handle_ ? handle_->Height() : 0;
}

// Four bytes per pixel with no row padding, so a 10-pixel-wide bitmap has a stride of 40.
int CairoBitmap::Stride() const {
  return Width() * 4;
}

void CairoBitmap::MarkDirty() {
  if (!handle_)
    return;
  cairo_surface_mark_dirty(handle_->surface);
  handle_->Invalidate();
}

// memset writes alpha into all four bytes of each pixel, not only the alpha byte. For example,
// rect {-5, 0, 10, 2} on a 20 x 20 bitmap clips to {0, 0, 10, 2} and fills two rows of 40 bytes.
void CairoBitmap::ZeroAlpha(const platform::RECT& rect, uint8_t alpha) {
  platform::RECT r;
  if (!handle_ || !ClipToBitmap(rect, Width(), Height(), &r))
    return;
  uint8_t* pixels = PixelBits();
  for (int y = r.top; y < r.bottom; ++y)
    std::memset(pixels + static_cast<size_t>(y) * Stride() + r.left * 4, alpha,
                static_cast<size_t>(platform::RectWidth(r)) * 4);
  MarkDirty();
}

void CairoBitmap::RepairAlpha(const platform::RECT& rect,
                              const platform::RECT& shadow_padding, uint8_t alpha) {
  platform::RECT r;
  if (!handle_ || !ClipToBitmap(rect, Width(), Height(), &r))
    return;
  const int inner_left = shadow_padding.left;
  const int inner_right = Width() - shadow_padding.right;
  const int inner_top = shadow_padding.top;
  const int inner_bottom = Height() - shadow_padding.bottom;
  uint8_t* pixels = PixelBits();
  for (int y = r.top; y < r.bottom; ++y) {
    const bool row_in = y >= inner_top && y < inner_bottom;
    uint8_t* row = pixels + static_cast<size_t>(y) * Stride();
    for (int x = r.left; x < r.right; ++x) {
      // Only the four corner areas of the padding are skipped, where both the row and the column
      // fall outside the inner rectangle. With 10 pixels of padding on a 100 x 100 bitmap, (5, 5)
      // is skipped but (5, 50) is repaired.
      if (!row_in && !(x >= inner_left && x < inner_right))
        continue;
      // With alpha 0 no pixel can match the mark, so every visited pixel becomes opaque.
      uint8_t& a = row[x * 4 + 3];
      // An alpha still equal to the ZeroAlpha mark means nothing was drawn.
      a = (alpha != 0 && a == alpha) ? 0 : 255;
    }
  }
  MarkDirty();
}

}  // namespace ui
