// A bitmap over a Cairo image surface (32-bit premultiplied BGRA, top-down).
#ifndef UI_FOUNDATION_RENDER_CAIRO_BITMAP_H_
#define UI_FOUNDATION_RENDER_CAIRO_BITMAP_H_

#include "ui_foundation/render/render_interfaces.h"

namespace ui {

class CairoBitmap : public IBitmap {
 public:
  CairoBitmap() = default;
  // Takes ownership of |handle| (may be null).
  explicit CairoBitmap(HBITMAP handle);
  CairoBitmap(const CairoBitmap&) = delete;
  CairoBitmap& operator=(const CairoBitmap&) = delete;
  ~CairoBitmap() override;

  bool Init(HDC device_context, int width, int height, bool flip_height) override;
  // Init, with the pixels in the port's surface memory for `window` where it
  // has such memory.
  bool InitForWindow(platform::HWND window, int width, int height);
  void Clear() override;
  HBITMAP DetachBitmap() override;
  HBITMAP Handle() const override;
  uint8_t* PixelBits() const override;
  int Width() const override;
  int Height() const override;
  void ZeroAlpha(const platform::RECT& rect, uint8_t alpha) override;
  void RepairAlpha(const platform::RECT& rect, const platform::RECT& shadow_padding,
                   uint8_t alpha) override;
  bool Create(int width, int height) override;
  int Stride() const override;
  void MarkDirty() override;

 private:
  HBITMAP handle_ = nullptr;  // Owned.
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_BITMAP_H_
