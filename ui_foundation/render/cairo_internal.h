// Internals shared by the Cairo drawing objects. Only their .cc files include
// this header; nothing of Cairo or Pango leaves ui_foundation/render.
#ifndef UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_
#define UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_

#include <cairo.h>

#include <cstdint>
#include <list>
#include <string>

#include "platform/win32_types.h"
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

  // Most recently used first; bounded by kDerivedBudget bytes.
  DerivedSurface* FindDerived(const std::string& key);
  DerivedSurface* AddDerived(std::string key, cairo_surface_t* surface, bool opaque);

 private:
  std::list<DerivedSurface> derived_;
  size_t derived_bytes_ = 0;
  std::string opaque_key_;
  bool opaque_value_ = false;
};

// Makes a record of a new zeroed surface; null on a bad size or failure.
BitmapRecord* NewBitmapRecord(int width, int height);

// The drawing state of a render context. |cr| draws into |bitmap|'s surface;
// its transform is a translation by minus the origin and nothing else, so the
// origin is saved and restored with the clip, as with a Win32 device context.
struct DrawingContextRecord {
  BitmapRecord* bitmap = nullptr;  // Not owned.
  cairo_t* cr = nullptr;           // Owned.
  int save_depth = 0;              // cairo_save calls not yet restored.
  // The origin while there is no |cr|; kept across a change of surface.
  platform::POINT detached_origin;

  platform::POINT Origin() const;
  void SetOrigin(int x, int y);
  // Pushes the state; returns the depth reached.
  int Save();
  // Pops one state; false when none is saved.
  bool Restore();
};

// Premultiplied components of an 0xAARRGGBB colour, as Cairo wants them.
void SetSourceColor(cairo_t* cr, uint32_t color);

// Alpha after the fade rule: alpha * fade / 255 below 255, unchanged at 255.
uint32_t FadeColor(uint32_t color, uint8_t fade);

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_CAIRO_INTERNAL_H_
