/*
 * Wraps a Pango layout for text that the controls index by wide character. The setters only record
 * text, font, width and spacing and mark the layout dirty. Ensure rebuilds it on the next query
 * and fills byte_of_char_, the UTF-8 byte offset of each character plus one entry for the end.
 * That table turns the callers' character indices into Pango's byte indices and back. Queries on
 * empty text return 0 or nothing without building. Paint draws the selection background, the text,
 * then the selected glyphs again in their own colours.
 */
#include "controls/rich_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cwctype>

#include "platform/utf8.h"
#include "ui_foundation/font.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/font_internal.h"
#include "ui_foundation/render/glib_handles.h"
#include "ui_foundation/render/pango_setup.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

// The layout is made from the context, so the context must be declared first to be constructed
// first.
struct RichTextLayout::Pango {
  GObjectPtr<PangoContext> context{NewTextContext()};
  GObjectPtr<PangoLayout> layout{pango_layout_new(context.get())};
};

RichTextLayout::RichTextLayout() : pango_(std::make_unique<Pango>()) {}
RichTextLayout::~RichTextLayout() = default;

void RichTextLayout::SetText(const std::wstring& text) {
  if (text == text_)
    return;
  text_ = text;
  dirty_ = true;
}

void RichTextLayout::SetFont(const std::wstring& font_id) {
  font_id_ = font_id;
  dirty_ = true;
}

// A negative width counts as 0, which means no wrapping. An unchanged width keeps the cached
// layout.
void RichTextLayout::SetWidth(int width) {
  width = std::max(width, 0);
  if (width == width_)
    return;
  width_ = width;
  dirty_ = true;
}

void RichTextLayout::SetLineSpacing(int pixels) {
  line_spacing_ = std::max(pixels, 0);
  dirty_ = true;
}

void RichTextLayout::Ensure() {
  if (!dirty_)
    return;
  dirty_ = false;
  PangoLayout* layout = pango_->layout.get();
  // The font is looked up each time: fonts may be registered again.
  const FontEntry* font = SharedResources::FindFont(font_id_);
  pango_layout_set_font_description(layout, PangoDescriptionOf(font ? *font : FallbackFont()));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // Pango widths are in Pango units; -1 turns wrapping off.
  pango_layout_set_width(layout, width_ > 0 ? width_ * PANGO_SCALE : -1);
  pango_layout_set_spacing(layout, line_spacing_ * PANGO_SCALE);
  std::string utf8;
  byte_of_char_.clear();
  // One entry per character plus one for the end.
  byte_of_char_.reserve(text_.size() + 1);
  for (wchar_t c : text_) {
    byte_of_char_.push_back(static_cast<int>(utf8.size()));
    // One character at a time, so that an invalid one (a lone surrogate)
    // still takes exactly one place: it becomes U+FFFD.
    utf8 += platform::WideToUtf8(std::wstring_view(&c, 1));
  }
  // The end entry is the full byte length, so index text_.size() also maps to a byte.
  byte_of_char_.push_back(static_cast<int>(utf8.size()));
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
}

int RichTextLayout::Height() {
  if (text_.empty())
    return 0;
  Ensure();
  PangoRectangle logical;
  pango_layout_get_pixel_extents(pango_->layout.get(), nullptr, &logical);
  return logical.y + logical.height;
}

int RichTextLayout::Width() {
  if (text_.empty())
    return 0;
  Ensure();
  PangoRectangle logical;
  pango_layout_get_pixel_extents(pango_->layout.get(), nullptr, &logical);
  return logical.x + logical.width;
}

int RichTextLayout::LineCount() {
  if (text_.empty())
    return 0;
  Ensure();
  return pango_layout_get_line_count(pango_->layout.get());
}

// A point above the text gives 0 and one below it gives the end. Otherwise Pango's byte is looked
// up in the table. Example: for "aé" the table is {0, 1, 3}, so byte 1 gives index 1.
size_t RichTextLayout::IndexAt(int x, int y) {
  if (text_.empty())
    return 0;
  Ensure();
  if (y < 0)
    return 0;
  if (y >= Height())
    return text_.size();
  int byte = 0, trailing = 0;
  pango_layout_xy_to_index(pango_->layout.get(), x * PANGO_SCALE, y * PANGO_SCALE, &byte,
                           &trailing);
  auto it = std::lower_bound(byte_of_char_.begin(), byte_of_char_.end(), byte);
  size_t index = static_cast<size_t>(it - byte_of_char_.begin());
  // |trailing| counts grapheme positions past the character: the point lies in
  // its right half, so the boundary after it is nearer.
  index += static_cast<size_t>(trailing);
  return std::min(index, text_.size());
}

// Lines wholly before or after the byte range are skipped, as is a non-empty line that ends
// exactly where the selection begins. The range is cut to each line, and its x ranges, in Pango
// units, give the leftmost left and the rightmost right. Rects are in layout pixels, floored at
// the top-left and rounded up at the bottom-right.
std::vector<platform::RECT> RichTextLayout::SelectionRects(size_t begin, size_t end) {
  std::vector<platform::RECT> rects;
  end = std::min(end, text_.size());
  if (begin >= end)
    return rects;
  Ensure();
  const int begin_byte = byte_of_char_[begin];
  const int end_byte = byte_of_char_[end];
  PangoLayoutIter* iter = pango_layout_get_iter(pango_->layout.get());
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    const int line_begin = line->start_index;
    const int line_end = line->start_index + line->length;
    if (line_end < begin_byte || line_begin > end_byte ||
        (line_end == begin_byte && line->length > 0))
      continue;
    int y0, y1;
    pango_layout_iter_get_line_yrange(iter, &y0, &y1);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    int* ranges = nullptr;
    int count = 0;
    pango_layout_line_get_x_ranges(line, std::max(begin_byte, line_begin),
                                   std::min(end_byte, line_end), &ranges, &count);
    int left = 0, right = 0;
    for (int i = 0; i < count; ++i) {
      if (i == 0 || ranges[2 * i] < left)
        left = ranges[2 * i];
      right = std::max(right, ranges[2 * i + 1]);
    }
    g_free(ranges);
    // A selection running past a line end shows the line break as a little
    // space, as text editors do.
    if (end_byte > line_end && line_end < byte_of_char_.back())
      right = std::max(right, logical.x + logical.width) + PANGO_SCALE * 4;
    // A line with no selected glyphs and no line-break extension gives no rect.
    if (count == 0 && right == 0)
      continue;
    rects.push_back(platform::RECT{PANGO_PIXELS_FLOOR(left), PANGO_PIXELS_FLOOR(y0),
                                   PANGO_PIXELS_CEIL(right), PANGO_PIXELS_CEIL(y1)});
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return rects;
}

// An index at the end steps back one, so a click past the last character picks the last word. A
// non-word character is selected alone. Example: in "ab cd", index 1 gives [0, 2) and index 2, the
// space, gives [2, 3).
void RichTextLayout::WordAt(size_t index, size_t* begin, size_t* end) {
  *begin = *end = std::min(index, text_.size());
  if (text_.empty())
    return;
  if (*begin == text_.size())
    --*begin;
  auto word = [](wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == L'_'; };
  if (!word(text_[*begin])) {
    *end = *begin + 1;
    return;
  }
  while (*begin > 0 && word(text_[*begin - 1]))
    --*begin;
  *end = *begin;
  while (*end < text_.size() && word(text_[*end]))
    ++*end;
}

// The text is drawn twice, the second time clipped to the selection over a fresh background, so
// selected glyphs show only the selection colour. cairo_save/cairo_restore drop the clip and the
// path afterwards.
void RichTextLayout::Paint(IRenderContext* context, int x, int y, uint32_t color,
                           size_t selection_begin, size_t selection_end,
                           uint32_t selection_text, uint32_t selection_back) {
  if (text_.empty() || !context || !context->DeviceContext())
    return;
  cairo_t* cr = context->DeviceContext()->cr.get();
  if (!cr)
    return;
  Ensure();
  std::vector<platform::RECT> selected = SelectionRects(selection_begin, selection_end);
  cairo_save(cr);
  for (const auto& r : selected) {
    cairo_rectangle(cr, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top);
  }
  // With no rects the path is empty, and the fill is skipped.
  if (!selected.empty()) {
    SetSourceColor(cr, selection_back);
    cairo_fill(cr);
  }
  cairo_move_to(cr, x, y);
  SetSourceColor(cr, color);
  pango_cairo_show_layout(cr, pango_->layout.get());
  if (!selected.empty()) {
    // The selected characters again, in their own colour, cut to the selection.
    for (const auto& r : selected)
      cairo_rectangle(cr, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    SetSourceColor(cr, selection_back);
    cairo_paint(cr);
    cairo_move_to(cr, x, y);
    SetSourceColor(cr, selection_text);
    pango_cairo_show_layout(cr, pango_->layout.get());
  }
  cairo_restore(cr);
}

}  // namespace ui
