// A render context over a Cairo image surface, with text through Pango.
#ifndef UI_FOUNDATION_RENDER_RENDER_CONTEXT_CAIRO_H_
#define UI_FOUNDATION_RENDER_RENDER_CONTEXT_CAIRO_H_

#include <memory>
#include <vector>

#include "platform/thread_checker.h"
#include "ui_foundation/render/render_interfaces.h"

namespace ui {

class CairoBitmap;
class CairoClip;
class TextLayoutCache;

// Implements IRenderContext over Cairo. DrawImage draws through the Cairo context held in dc_, and
// the transparent_ flag decides how it puts pixels down.
class RenderContext_Cairo : public IRenderContext {
 public:
  RenderContext_Cairo();
  // Copying is disallowed because the context owns its drawing state through unique_ptr members.
  RenderContext_Cairo(const RenderContext_Cairo&) = delete;
  RenderContext_Cairo& operator=(const RenderContext_Cairo&) = delete;
  ~RenderContext_Cairo() override;

  HDC DeviceContext() override;
  bool Resize(int width, int height, bool flip_bitmap = true) override;
  void SetPresentWindow(platform::HWND window) override;
  void ClearPixels() override;
  std::unique_ptr<IRenderContext> Clone() override;
  HBITMAP DetachBitmap() override;
  uint8_t* PixelBits() override;
  int Width() override;
  int Height() override;
  void ZeroAlpha(const platform::RECT& rect, uint8_t alpha = 0) override;
  void RepairAlpha(const platform::RECT& rect, const platform::RECT& shadow_padding,
                   uint8_t alpha = 0) override;
  bool IsTransparent() override;
  bool SetTransparent(bool transparent) override;
  void SaveState() override;
  void RestoreState() override;
  platform::POINT OffsetOrigin(int dx, int dy) override;
  // The image tests expect drawing and clip coordinates to be taken relative to the origin. With
  // the origin at (10,10) and a clip of {10,10,14,12}, an image whose destination starts at
  // (10,10) leaves ink only in pixels {0,0,4,2}.
  platform::POINT SetOrigin(int x, int y) override;
  platform::POINT Origin() override;
  void SetClip(const platform::RECT& rect) override;
  void SetRoundClip(const platform::RECT& rect, int corner_width,
                    int corner_height) override;
  void ClearClip() override;
  bool CopyFrom(int x, int y, int width, int height, HDC source, int source_x,
                int source_y, uint32_t raster_operation = SRCCOPY) override;
  bool BlendFrom(int x, int y, int width, int height, HDC source, int source_x,
                 int source_y, int source_width, int source_height,
                 uint8_t alpha = 255) override;
  // Splits dest_rect and source_rect into up to nine pieces by corners. Source corners are image
  // pixels and decide which pieces exist; destination corners are first scaled by
  // SharedResources::ScaleRect. For example, a 20x20 source with corners of 4 drawn at 100x40
  // copies its corners unscaled and stretches its 12x12 middle over 92x32. Nothing is drawn when
  // there is no Cairo context, the bitmap or its handle is null, or dest_rect misses paint_rect.
  // tile_x and tile_y repeat the middle at its source size along that axis.
  void DrawImage(const platform::RECT& paint_rect, IBitmap* bitmap,
                 bool has_alpha_channel, const platform::RECT& dest_rect,
                 const platform::RECT& source_rect, const platform::RECT& corners,
                 uint8_t fade = 255, bool tile_x = false, bool tile_y = false) override;
  void FillColor(const platform::RECT& rect, const std::wstring& color_name,
                 uint8_t fade = 255) override;
  void FillGradient(const platform::RECT& rect, uint32_t top_color,
                    uint32_t bottom_color, uint8_t fade = 255) override;
  void FillColor(const platform::RECT& rect, uint32_t color, uint8_t fade = 255) override;
  void DrawLine(const IPen* pen, int x1, int y1, int x2, int y2) override;
  void DrawLine(const platform::RECT& rect, int width, uint32_t color) override;
  void DrawBezier(const IPen* pen, int x1, int y1, int x2, int y2, int x3, int y3,
                  int x4, int y4) override;
  void DrawRect(const platform::RECT& rect, int width, uint32_t color) override;
  void DrawRoundRect(const platform::RECT& rect, const platform::SIZE& round_size,
                     int width, uint32_t color) override;
  void DrawText(const platform::RECT& rect, const std::wstring& text, uint32_t color,
                const std::wstring& font_id, uint32_t style, uint8_t fade = 255,
                bool line_limit = false) override;
  void DrawEllipse(const platform::RECT& rect, int width, uint32_t color) override;
  void FillEllipse(const platform::RECT& rect, uint32_t color) override;
  platform::RECT MeasureText(const std::wstring& text, const std::wstring& font_id,
                             uint32_t style, int width = -1) override;
  void DrawPath(const IPath* path, const IPen* pen) override;
  void FillPath(const IPath* path, const IBrush* brush) override;

 private:
  std::unique_ptr<CairoBitmap> bitmap_;
  std::unique_ptr<CairoClip> clip_;
  // DrawImage draws into dc_->cr and returns at once when it is null.
  std::unique_ptr<DrawingContextRecord> dc_;
  std::unique_ptr<TextLayoutCache> text_;
  // When true, DrawImage blends every piece. When false, a scaled piece of an image without alpha
  // drawn at full fade is copied, replacing the alpha underneath.
  bool transparent_ = false;
  platform::HWND present_to_ = nullptr;  // Not owned.
  // Depths reached by the SaveState calls not yet restored, innermost last:
  // controls nest their paints, each saving and restoring around its own.
  std::vector<int> saved_states_;
  // A context belongs to the UI thread (debug builds check it).
  platform::ThreadChecker thread_checker_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_RENDER_CONTEXT_CAIRO_H_
