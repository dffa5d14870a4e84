// Text drawing and measuring through Pango, with the DT_* flags.
#include <algorithm>
#include <cmath>

#include "platform/rect.h"
#include "platform/utf8.h"
#include "ui_foundation/font.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/render_context_cairo.h"
#include "ui_foundation/render/text_layout_cache.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

const FontEntry& FontFor(const std::wstring& font_id) {
  const FontEntry* font = SharedResources::FindFont(font_id);
  return font ? *font : FallbackFont();
}

// Height of the lines that fit entirely within |limit| pixels.
double WholeLinesHeight(const TextBlock& block, double limit) {
  double height = 0;
  for (double bottom : block.line_bottoms) {
    if (bottom > limit + 1e-6)
      break;
    height = bottom;
  }
  return height;
}

}  // namespace

void RenderContext_Cairo::DrawText(const platform::RECT& rect, const std::wstring& text,
                                   uint32_t color, const std::wstring& font_id,
                                   uint32_t style, uint8_t fade, bool line_limit) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (text.empty() || !dc_->cr)
    return;
  const FontEntry& font = FontFor(font_id);
  const int width = platform::RectWidth(rect);
  const int height = platform::RectHeight(rect);
  const bool single_line = style & DT_SINGLELINE;
  if ((width <= 0 || height <= 0) && !(style & DT_NOCLIP))
    return;  // Clipped away entirely.

  TextLayoutRequest request;
  request.alignment = (style & DT_CENTER)  ? PANGO_ALIGN_CENTER
                      : (style & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                           : PANGO_ALIGN_LEFT;
  if (width >= 0) {
    request.width = width;
    request.wrap = !single_line;
    request.ellipsize = style & DT_END_ELLIPSIS;
    request.ellipsize_height = single_line ? -1 : std::max(height, 0);
  }
  if (!request.wrap && !request.ellipsize)
    request.width = -1;  // Unwrapped lines are aligned below, not by Pango.
  const TextBlock& block = text_->Get(platform::WideToUtf8(text), font, request);

  double text_height = block.height;
  if (line_limit && !single_line)
    text_height = WholeLinesHeight(block, height);
  if (text_height <= 0)
    return;

  double x = rect.left;
  if (request.width < 0) {
    if (style & DT_CENTER)
      x += (width - block.width) / 2.0 - block.x;
    else if (style & DT_RIGHT)
      x += width - block.width - block.x;
    else
      x -= block.x;
  }
  double y = rect.top;
  if (style & DT_VCENTER) {
    y += (height - text_height) / 2.0;
    if (font.face == L"新宋体" && height >= font.size + 2)
      y += 1;
  } else if (style & DT_BOTTOM) {
    y += height - text_height;
  }

  uint32_t alpha = ((color >> 24) & 0xFF) * fade / 255;
  // Full opacity is drawn at 254: window code reads 255 as "drawn by a call
  // that does not write alpha" when it repairs a layered surface.
  if (alpha == 255)
    alpha = 254;

  // Whole pixels keep glyphs crisp and their cached renderings reusable.
  x = std::round(x);
  y = std::round(y);
  cairo_t* cr = dc_->cr.get();
  cairo_save(cr);
  if (!(style & DT_NOCLIP)) {
    cairo_rectangle(cr, rect.left, rect.top, width, height);
    cairo_clip(cr);
  }
  if (line_limit && !single_line) {
    // Only the whole lines, in a band wider than both rectangle and text.
    const double left = std::min<double>(rect.left, x + block.x) - 1;
    const double right = std::max<double>(rect.right, x + block.x + block.width) + 1;
    cairo_rectangle(cr, left, y, right - left, text_height);
    cairo_clip(cr);
  }
  SetSourceColor(cr, (alpha << 24) | (color & 0x00FFFFFF));
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, block.layout);
  cairo_restore(cr);
}

platform::RECT RenderContext_Cairo::MeasureText(const std::wstring& text,
                                                const std::wstring& font_id,
                                                uint32_t style, int width) {
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (text.empty())
    return {0, 0, 1, 1};  // Nothing measures 0 x 0.
  const FontEntry& font = FontFor(font_id);
  const bool single_line = style & DT_SINGLELINE;
  TextLayoutRequest request;
  if (width >= 0 && !single_line) {
    request.width = width;
    request.wrap = true;
  }
  const TextBlock& block = text_->Get(platform::WideToUtf8(text), font, request);
  double measured_width = block.width;
  double measured_height = block.height;
  const double x = block.x, y = block.y;
  if (width >= 0) {
    measured_width = std::min(measured_width, static_cast<double>(width));
    if (single_line) {
      // The area is one line high: the height of "测试" in this font.
      TextLayoutRequest probe;
      const double line_height = text_->Get("测试", font, probe).height;
      measured_height = std::min(measured_height, line_height);
    }
  }
  return {static_cast<int32_t>(x), static_cast<int32_t>(y),
          static_cast<int32_t>(x + measured_width + 1),
          static_cast<int32_t>(y + measured_height + 1)};
}

}  // namespace ui
