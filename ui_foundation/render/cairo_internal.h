// Internals shared by the Cairo drawing objects. Only their .cc files include
// this header; nothing of Cairo or Pango leaves ui_foundation/render.
#ifndef UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_
#define UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_

#include <cairo.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/win32_types.h"
#include "ui_foundation/render/cairo_handles.h"
#include "ui_foundation/render/render_interfaces.h"

namespace ui {

// A prepared copy of part of a bitmap: a piece scaled to its destination size,
// or a whole nine-grid composed at its destination size.
struct DerivedSurface {
  std::string key;
  cairo_surface_t* surface = nullptr;  // Owned.
  bool opaque = false;                 // Every pixel has alpha 255.
  size_t bytes = 0;
};

// One block of pixels (an image surface, ARGB32, stride = width * 4) and the
// copies derived from it for drawing, which a change of pixels drops.
struct BitmapRecord {
  BitmapRecord() = default;
  BitmapRecord(const BitmapRecord&) = delete;
  BitmapRecord& operator=(const BitmapRecord&) = delete;
  ~BitmapRecord();

  // Null or a surface in the success state.
  cairo_surface_t* surface = nullptr;

  int Width() const;
  int Height() const;
  uint8_t* Pixels() const;

  // Drops derived copies; call after the pixels changed.
  void Invalidate();
  // Whether every pixel of |rect| (clipped) has alpha 255; cached.
  bool IsOpaque(const platform::RECT& rect);
  // Whether every pixel of |rect| (clipped) has alpha 0; cached.
  bool IsClear(const platform::RECT& rect);

  // Most recently used first; bounded by kDerivedBudget bytes.
  DerivedSurface* FindDerived(const std::string& key);
  DerivedSurface* AddDerived(std::string key, cairo_surface_t* surface, bool opaque);
  size_t DerivedBytes() const { return derived_bytes_; }
  // Drops the derived copies bigger than kBigDerivedBytes.
  void DropBigDerived();

 private:
  std::list<DerivedSurface> derived_;
  size_t derived_bytes_ = 0;
  platform::RECT Inside(const platform::RECT& rect) const;
  bool EveryAlphaIs(const platform::RECT& inside, uint8_t alpha) const;

  // The last rectangle IsOpaque was asked about (packed) and its answer.
  bool opaque_known_ = false;
  uint64_t opaque_key_ = 0;
  bool opaque_value_ = false;
  // Rectangles IsClear was asked about (packed) and their answers.
  std::vector<std::pair<uint64_t, bool>> clear_;
};

// A derived copy above this size (a picture stretched over a window) is let
// go by ReleaseBigDerivedCopies.
constexpr size_t kBigDerivedBytes = 256u << 10;
// Drops the big derived copies of every record that this thread made them for.
void ReleaseBigDerivedCopies();

// Makes a record of a new zeroed surface; null on a bad size or failure. With
// `present_to`, the pixels are in the port's surface memory for that window
// where it has such memory.
BitmapRecord* NewBitmapRecord(int width, int height, platform::HWND present_to = nullptr);

// The drawing state of a render context, kept the way a Win32 device context
// keeps its own: origin, clips and saved states belong to the record and
// survive a change of surface. |cr| draws into |bitmap|'s surface and mirrors
// that state; its transform is a translation by minus the origin and nothing
// else.
struct DrawingContextRecord {
  DrawingContextRecord() = default;
  DrawingContextRecord(const DrawingContextRecord&) = delete;
  DrawingContextRecord& operator=(const DrawingContextRecord&) = delete;

  BitmapRecord* bitmap = nullptr;  // Not owned.
  CairoPtr cr;                     // Null while there is no surface.

  // Draws into |record| from now on (null: nowhere), with the state carried
  // over to it.
  void Attach(BitmapRecord* record);

  platform::POINT Origin() const { return origin_; }
  void SetOrigin(int x, int y);
  // Pushes the state; returns the depth reached.
  int Save();
  // Pops one state; false when none is saved.
  bool Restore();
  int SaveDepth() const { return static_cast<int>(saved_origins_.size()); }
  // Narrows the clip to |rect| (origin coordinates), with corner ellipses of
  // corner_width x corner_height when |round|.
  void Clip(const platform::RECT& rect, bool round, int corner_width, int corner_height);

 private:
  struct ClipShape {
    platform::RECT rect;  // Surface coordinates.
    bool round;
    int corner_width;
    int corner_height;
    int level;  // The save depth it was set at.
  };
  void ApplyClip(const ClipShape& shape);

  platform::POINT origin_{};
  // The origin each Save pushed, oldest first.
  std::vector<platform::POINT> saved_origins_;
  // Every clip in force, in the order set, so by level.
  std::vector<ClipShape> clips_;
};

// Premultiplied components of an 0xAARRGGBB colour, as Cairo wants them.
void SetSourceColor(cairo_t* cr, uint32_t color);

// Alpha after the fade rule: alpha * fade / 255 below 255, unchanged at 255.
uint32_t FadeColor(uint32_t color, uint8_t fade);

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_
