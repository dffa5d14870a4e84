// The drawing interfaces every window and control paints through. One
// implementation exists (render_factory_cairo.h); callers only see these.
//
// Conventions: colours are 0xAARRGGBB (not premultiplied); rectangles are
// platform::RECT (right and bottom exclusive); surfaces are 32-bit premultiplied
// BGRA in memory, rows top-down, stride = width * 4. Objects handed out by the
// factory belong to the caller. UI thread only.
#ifndef UI_FOUNDATION_RENDER_RENDER_INTERFACES_H_
#define UI_FOUNDATION_RENDER_RENDER_INTERFACES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_types.h"
#include "task_runtime/weak_callback.h"

namespace ui {

// Stands where Win32 has a device context: a render context's surface with its
// origin and clip stack. Opaque; owned by its render context.
struct DrawingContextRecord;
using HDC = DrawingContextRecord*;

// Stands where Win32 has a bitmap handle: one block of pixels. Opaque. A handle
// obtained from a DetachBitmap call belongs to the caller, who frees it with
// DeleteBitmap.
struct BitmapRecord;
using HBITMAP = BitmapRecord*;
void DeleteBitmap(HBITMAP bitmap);

// Raster operation of CopyFrom; only a plain copy is supported.
constexpr uint32_t SRCCOPY = 0x00CC0020;

// DrawText / MeasureText style flags (Win32 values).
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

class IMatrix;

// A block of 32-bit premultiplied BGRA pixels, rows top-down.
class IBitmap : public nbase::SupportWeakCallback {
 public:
  ~IBitmap() override = default;

  // Replaces any previous pixels with width x height transparent black pixels.
  // False (and empty) when |device_context| is null, a side is 0 or negative,
  // or the allocation fails. Rows are always top-down: |flip_height| is kept
  // for callers written for bottom-up surfaces and has no effect.
  virtual bool Init(HDC device_context, int width, int height, bool flip_height) = 0;
  // Every pixel byte set to 0.
  virtual void Clear() = 0;
  // Hands the pixels to the caller (free with DeleteBitmap); the bitmap is
  // then empty (0 x 0).
  virtual HBITMAP DetachBitmap() = 0;
  virtual HBITMAP Handle() const = 0;
  // First byte of the top row; null when empty.
  virtual uint8_t* PixelBits() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Within |rect| clipped to the bitmap, every byte of every pixel becomes
  // |alpha|.
  virtual void ZeroAlpha(const platform::RECT& rect, uint8_t alpha) = 0;
  // Within |rect| clipped to the bitmap, for pixels of the padding cross (column
  // in [padding.left, width - padding.right) or row in [padding.top, height -
  // padding.bottom)): alpha becomes 0 when |alpha| is not 0 and the pixel's
  // alpha equals it (untouched since ZeroAlpha), else 255. The corner squares
  // of the padding keep their pixels.
  virtual void RepairAlpha(const platform::RECT& rect,
                           const platform::RECT& shadow_padding,
                           uint8_t alpha) = 0;

  // Like Init without a device context: for pixels filled by code (decoded
  // images). Rows top-down, Stride() bytes apart.
  virtual bool Create(int width, int height) = 0;
  // Bytes from one row to the next (width * 4).
  virtual int Stride() const = 0;
  // Must be called after writing pixels through PixelBits(), so that copies
  // kept for drawing (scaled pieces) are made again.
  virtual void MarkDirty() = 0;
};

// Clipping of a drawing context. Each CreateClip / CreateRoundClip pushes the
// intersection of the current clip with the new shape and must be paired with
// one ClearClip, which pops it; clips therefore nest.
class IClip : public nbase::SupportWeakCallback {
 public:
  ~IClip() override = default;

  // |rect| is in the context's coordinates (the origin applies). No-op without
  // a context.
  virtual void CreateClip(HDC device_context, const platform::RECT& rect) = 0;
  // Rounded rectangle with a corner ellipse of corner_width x corner_height.
  virtual void CreateRoundClip(HDC device_context, const platform::RECT& rect,
                               int corner_width, int corner_height) = 0;
  virtual void ClearClip(HDC device_context) = 0;
};

class IPen : public nbase::SupportWeakCallback {
 public:
  // Values of the Win32 drawing enumerations.
  enum CapStyle { kCapFlat = 0, kCapSquare = 1, kCapRound = 2, kCapTriangle = 3 };
  enum DashCapStyle { kDashCapFlat = 0, kDashCapRound = 2, kDashCapTriangle = 3 };
  enum JoinStyle { kJoinMiter = 0, kJoinBevel = 1, kJoinRound = 2, kJoinMiterClipped = 3 };
  enum DashPattern {
    kDashStyleSolid = 0,
    kDashStyleDash = 1,
    kDashStyleDot = 2,
    kDashStyleDashDot = 3,
    kDashStyleDashDotDot = 4,
  };

  ~IPen() override = default;

  virtual std::unique_ptr<IPen> Clone() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual int Width() const = 0;
  virtual void SetColor(uint32_t color) = 0;
  virtual uint32_t Color() const = 0;
  virtual void SetStartCap(CapStyle cap) = 0;
  virtual void SetEndCap(CapStyle cap) = 0;
  virtual void SetDashCap(DashCapStyle cap) = 0;
  virtual CapStyle StartCap() const = 0;
  virtual CapStyle EndCap() const = 0;
  virtual DashCapStyle DashCap() const = 0;
  virtual void SetLineJoin(JoinStyle join) = 0;
  virtual JoinStyle LineJoin() const = 0;
  virtual void SetDashStyle(DashPattern style) = 0;
  virtual DashPattern DashStyle() const = 0;
};

// A solid colour, or a texture of tiled pixels.
class IBrush : public nbase::SupportWeakCallback {
 public:
  ~IBrush() override = default;

  virtual std::unique_ptr<IBrush> Clone() const = 0;
  // The solid colour; 0 for a texture brush.
  virtual uint32_t Color() const = 0;
  // The texture's pixels; null for a solid brush.
  virtual IBitmap* Bitmap() const = 0;
};

// A figure of lines and curves in context coordinates.
class IPath : public nbase::SupportWeakCallback {
 public:
  enum FillRule { kFillModeAlternate = 0, kFillModeWinding = 1 };

  ~IPath() override = default;

  virtual std::unique_ptr<IPath> Clone() const = 0;
  virtual void Reset() = 0;
  virtual void SetFillMode(FillRule mode) = 0;
  virtual FillRule FillMode() const = 0;
  virtual void StartFigure() = 0;
  virtual void CloseFigure() = 0;
  virtual void AddLine(int x1, int y1, int x2, int y2) = 0;
  virtual void AddLines(const platform::POINT* points, int count) = 0;
  virtual void AddBezier(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  // Cardinal spline through the points (tension 0.5).
  virtual void AddCurve(const platform::POINT* points, int count) = 0;
  virtual void AddRect(const platform::RECT& rect) = 0;
  virtual void AddRect(int left, int top, int right, int bottom) = 0;
  virtual void AddEllipse(const platform::RECT& rect) = 0;
  virtual void AddEllipse(int left, int top, int right, int bottom) = 0;
  // Angles in degrees, clockwise from the positive x axis (y points down).
  virtual void AddArc(int x, int y, int width, int height, float start_angle,
                      float sweep_angle) = 0;
  virtual void AddPie(int x, int y, int width, int height, float start_angle,
                      float sweep_angle) = 0;
  virtual void AddPolygon(const platform::POINT* points, int count) = 0;
  // Bounding box, widened by the stroke of |pen| when given.
  virtual platform::RECT Bounds(const IPen* pen) const = 0;
  // Whether the point is inside the filled figure (fill mode applies).
  virtual bool ContainsPoint(int x, int y) const = 0;
  // Whether the point is on the stroke drawn with |pen|.
  virtual bool StrokeContainsPoint(int x, int y, const IPen* pen) const = 0;
  virtual void Transform(const IMatrix* matrix) = 0;
};

// An affine transform. Every operation is applied before the existing ones.
class IMatrix : public nbase::SupportWeakCallback {
 public:
  ~IMatrix() override = default;

  virtual void Translate(int dx, int dy) = 0;
  virtual void Scale(float sx, float sy) = 0;
  virtual void Rotate(float angle_degrees) = 0;
  // Rotation about |center|.
  virtual void RotateAt(float angle_degrees, const platform::POINT& center) = 0;
};

// An off-screen surface and everything drawn into it.
class IRenderContext : public nbase::SupportWeakCallback {
 public:
  ~IRenderContext() override = default;

  virtual HDC DeviceContext() = 0;
  // False and nothing changed when the surface already has this size;
  // otherwise a new transparent surface (the old pixels are dropped) and the
  // result of IBitmap::Init.
  virtual bool Resize(int width, int height, bool flip_bitmap = true) = 0;
  // The surface is presented to `window` (null: to nothing in particular):
  // from the next Resize on its pixels live where the port presents them from
  // without a copy, when it has such memory.
  virtual void SetPresentWindow(platform::HWND window) = 0;
  virtual void ClearPixels() = 0;
  // A new context of the same size with a copy of the pixels.
  virtual std::unique_ptr<IRenderContext> Clone() = 0;
  // Hands the surface's pixels to the caller (free with DeleteBitmap); the
  // context is then empty.
  virtual HBITMAP DetachBitmap() = 0;
  virtual uint8_t* PixelBits() = 0;
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual void ZeroAlpha(const platform::RECT& rect, uint8_t alpha = 0) = 0;
  virtual void RepairAlpha(const platform::RECT& rect,
                           const platform::RECT& shadow_padding,
                           uint8_t alpha = 0) = 0;
  // When set, every image is blended (see DrawImage).
  virtual bool IsTransparent() = 0;
  // Returns the previous flag.
  virtual bool SetTransparent(bool transparent) = 0;
  // Saves and restores origin and clip.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // The origin is subtracted from every coordinate given to this context:
  // controls paint in window coordinates, containers shift the origin to draw
  // scrolled content. Each returns the previous origin.
  virtual platform::POINT OffsetOrigin(int dx, int dy) = 0;
  virtual platform::POINT SetOrigin(int x, int y) = 0;
  virtual platform::POINT Origin() = 0;
  virtual void SetClip(const platform::RECT& rect) = 0;
  virtual void SetRoundClip(const platform::RECT& rect, int corner_width,
                            int corner_height) = 0;
  virtual void ClearClip() = 0;
  // Copies pixels (alpha included) from |source| at (source_x, source_y) to
  // (x, y). False for a raster operation other than SRCCOPY or no source.
  virtual bool CopyFrom(int x, int y, int width, int height, HDC source,
                        int source_x, int source_y,
                        uint32_t raster_operation = SRCCOPY) = 0;
  // Source-over blend of the source rectangle, stretched to the destination,
  // with constant |alpha| times the per-pixel alpha.
  virtual bool BlendFrom(int x, int y, int width, int height, HDC source,
                         int source_x, int source_y, int source_width,
                         int source_height, uint8_t alpha = 255) = 0;
  // Nine-grid drawing of |source_rect| of |bitmap| into |dest_rect|, limited
  // to pieces that meet |paint_rect|. |corners| are the widths of the left,
  // top, right and bottom borders; corners are copied at their size, edges
  // stretched along their length, the middle stretched or tiled. A piece is
  // blended (|fade| as constant alpha) when the context is transparent, the
  // image has alpha, |fade| is below 255 or the piece is not scaled; otherwise
  // it is copied.
  virtual void DrawImage(const platform::RECT& paint_rect, IBitmap* bitmap,
                         bool has_alpha_channel, const platform::RECT& dest_rect,
                         const platform::RECT& source_rect,
                         const platform::RECT& corners, uint8_t fade = 255,
                         bool tile_x = false, bool tile_y = false) = 0;
  // Fills with the named colour (SharedResources::TextColor); nothing for an
  // empty name.
  virtual void FillColor(const platform::RECT& rect, const std::wstring& color_name,
                         uint8_t fade = 255) = 0;
  // Vertical gradient; |fade| scales the top colour's alpha only.
  virtual void FillGradient(const platform::RECT& rect, uint32_t top_color,
                            uint32_t bottom_color, uint8_t fade = 255) = 0;
  // Below 255, |fade| scales the colour's alpha: alpha * fade / 255.
  virtual void FillColor(const platform::RECT& rect, uint32_t color,
                         uint8_t fade = 255) = 0;
  virtual void DrawLine(const IPen* pen, int x1, int y1, int x2, int y2) = 0;
  // From the rectangle's top-left to its bottom-right corner; not anti-aliased.
  virtual void DrawLine(const platform::RECT& rect, int width, uint32_t color) = 0;
  virtual void DrawBezier(const IPen* pen, int x1, int y1, int x2, int y2,
                          int x3, int y3, int x4, int y4) = 0;
  // Outline; not anti-aliased.
  virtual void DrawRect(const platform::RECT& rect, int width, uint32_t color) = 0;
  virtual void DrawRoundRect(const platform::RECT& rect,
                             const platform::SIZE& round_size, int width,
                             uint32_t color) = 0;
  // |font_id| names a registered font (SharedResources::FindFont; empty means
  // the default font); an unknown id draws with a built-in font. |style| holds
  // DT_* flags. Text alpha is alpha(color) * fade / 255, 255 drawn as 254.
  virtual void DrawText(const platform::RECT& rect, const std::wstring& text,
                        uint32_t color, const std::wstring& font_id,
                        uint32_t style, uint8_t fade = 255,
                        bool line_limit = false) = 0;
  virtual void DrawEllipse(const platform::RECT& rect, int width, uint32_t color) = 0;
  virtual void FillEllipse(const platform::RECT& rect, uint32_t color) = 0;
  // Extent of |text|, with right and bottom one past the measured size; |width|
  // -1 measures unbounded.
  virtual platform::RECT MeasureText(const std::wstring& text,
                                     const std::wstring& font_id, uint32_t style,
                                     int width = -1) = 0;
  virtual void DrawPath(const IPath* path, const IPen* pen) = 0;
  virtual void FillPath(const IPath* path, const IBrush* brush) = 0;
};

// Creates every drawing object.
class IRenderFactory {
 public:
  // Virtual so that an owner may delete the factory through this interface.
  virtual ~IRenderFactory() = default;

  virtual std::unique_ptr<IPen> CreatePen(uint32_t color, int width = 1) = 0;
  // A texture brush over a copy of the bitmap's pixels; null for no bitmap.
  virtual std::unique_ptr<IBrush> CreateBrush(HBITMAP bitmap) = 0;
  virtual std::unique_ptr<IBrush> CreateBrush(uint32_t color) = 0;
  virtual std::unique_ptr<IMatrix> CreateMatrix() = 0;
  virtual std::unique_ptr<IPath> CreatePath() = 0;
  // Empty (0 x 0).
  virtual std::unique_ptr<IBitmap> CreateBitmap() = 0;
  // Empty: Resize gives it a surface.
  virtual std::unique_ptr<IRenderContext> CreateRenderContext() = 0;
  // Lets go of the big copies that drawing prepared on this thread (pictures
  // stretched over a window), for windows that stay unchanged a while; they
  // are prepared again when drawn.
  virtual void ReleaseBigCopies() {}
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_RENDER_INTERFACES_H_
