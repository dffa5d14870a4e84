// Text of the port's own small windows (tooltips, the message box), drawn with
// Pango so that any script shows, not only what core X fonts cover.
#ifndef PLATFORM_X11_X11_TEXT_H_
#define PLATFORM_X11_X11_TEXT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace platform::x11 {

// A premultiplied BGRA picture, rows of `width` pixels.
struct TextPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Pixel size of `text` laid out in the port's UI font, wrapped at `wrap_width`
// pixels (no wrapping when not positive).
SIZE MeasureText(const std::wstring& text, int wrap_width);

// Draws `text` (colour 0xAARRGGBB) with its top-left at (x, y) into `picture`.
void DrawText(TextPicture* picture, const std::wstring& text, int x, int y, int wrap_width,
              uint32_t colour);

// Fills a rectangle, and outlines one with a one-pixel line.
void FillRect(TextPicture* picture, RECT r, uint32_t colour);
void FrameRect(TextPicture* picture, RECT r, uint32_t colour);

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_TEXT_H_
