/*
 * Keeps a read-only text box's text in a RichTextLayout and re-lays it out whenever the text, the
 * width, the padding or the vertical bar changes. Sizing lays the text out at a trial width, reads
 * the height, then calls Relayout to restore the box's own width, so painting and hit tests stay
 * at the real width. The selection is a pair of character indices, anchor_ and caret_: a mouse
 * press sets both, moves and the release move the caret, a double click picks a word, and
 * Ctrl+A/Ctrl+C select all and copy. Painting hands the indices and the resolved colours to the
 * layout.
 */
#include "controls/rich_edit.h"

#include <algorithm>

#include "controls/family_attributes.h"
#include "platform/clipboard.h"
#include "platform/rect.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// Selection colours when the skin names none: the usual white on blue.
constexpr uint32_t kSelectionBack = 0xFF3875D7;
constexpr uint32_t kSelectionText = 0xFFFFFFFF;

// An empty name skips the shared-resource lookup and gives the built-in colour.
uint32_t ColourOr(const std::wstring& name, uint32_t fallback) {
  return name.empty() ? fallback : SharedResources::TextColor(name);
}

}  // namespace

// Colours are kept as names and resolved only at paint time, so a colour registered again under
// the same name takes effect on the next paint.
RichEdit::RichEdit() : ScrollableBox(std::make_unique<VLayout>()) {
  text_color_ = SharedResources::DefaultTextColorName();
  disabled_text_color_ = SharedResources::DefaultDisabledTextColorName();
}

RichEdit::~RichEdit() = default;

// text_ wins: the language text for text_id_ is used only while text_ is empty.
std::wstring RichEdit::GetText() const {
  if (text_.empty() && !text_id_.empty())
    return SharedResources::LanguageText(text_id_);
  return text_;
}

std::string RichEdit::GetTextUtf8() const { return platform::WideToUtf8(GetText()); }

// The selection goes back to 0 because old indices may lie past the end of the new text. An
// auto-sized box changes size with its text, so its ancestor must lay out again; a fixed box only
// lays out its own content.
void RichEdit::SetText(const std::wstring& text) {
  if (text == text_)
    return;
  text_ = text;
  anchor_ = caret_ = 0;
  Relayout();
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto)
    RequestAncestorLayout();
  else
    RequestLayout();
  Invalidate();
}

void RichEdit::SetTextUtf8(const std::string& text) { SetText(platform::Utf8ToWide(text)); }

void RichEdit::SetTextId(const std::wstring& id) {
  if (id == text_id_)
    return;
  text_id_ = id;
  Relayout();
  RequestLayout();
  Invalidate();
}

void RichEdit::SetFont(const std::wstring& font_id) {
  layout_.SetFont(font_id);
  RequestLayout();
  Invalidate();
}

void RichEdit::SetTextColor(const std::wstring& color) {
  text_color_ = color;
  Invalidate();
}

void RichEdit::SetTextPadding(platform::RECT padding) {
  text_padding_ = SharedResources::ScaleRect(padding);
  RequestLayout();
}

void RichEdit::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"text")
    SetText(value);
  else if (name == L"textid")
    SetTextId(value);
  else if (name == L"font")
    SetFont(value);
  else if (name == L"normaltextcolor" || name == L"textcolor")
    SetTextColor(value);
  else if (name == L"disabledtextcolor")
    disabled_text_color_ = value;
  else if (name == L"textpadding")
    SetTextPadding(attr::Rect(value));
  else if (name == L"selbkcolor")
    selection_back_ = value;
  else if (name == L"seltextcolor")
    selection_text_ = value;
  else if (name == L"linespacing")
    layout_.SetLineSpacing(attr::Int(value));
  else if (name == L"multiline")
    multi_line_ = attr::Bool(value);
  else if (name == L"wanttab")
    want_tab_ = attr::Bool(value);
  else if (name == L"readonly")
    ;  // Always read-only.
  else
    ScrollableBox::SetAttribute(name, value);
}

// Example: a 200 px box with padding 4 left and 6 right gives 190; if the bar has a scroll range
// and is 16 wide, 174. Single-line returns 0, which the layout treats as no wrapping; the minimum
// of 1 keeps a very narrow box wrapping.
int RichEdit::TextWidthFor(int box_width) const {
  int width = box_width - text_padding_.left - text_padding_.right;
  const ScrollBar* bar = GetVerticalScrollBar();
  if (bar && bar->GetScrollRange() > 0)
    width -= bar->GetFixedWidth();
  return multi_line_ ? std::max(width, 1) : 0;
}

void RichEdit::Relayout() {
  layout_.SetText(GetText());
  layout_.SetWidth(TextWidthFor(pos_.right - pos_.left));
}

// Unlike TextWidthFor, no bar width is taken off. With padding "4,5,6,7" and width 200 the text is
// laid out 190 wide and 5 + 7 is added to its height.
int RichEdit::GetTextNeededHeight(int width) {
  layout_.SetText(GetText());
  layout_.SetWidth(multi_line_ ? std::max(width - text_padding_.left - text_padding_.right, 1) : 0);
  const int height = layout_.Height() + text_padding_.top + text_padding_.bottom;
  Relayout();
  return height;
}

// An auto width is the unwrapped text width plus padding, capped at the available width (a
// negative one counts as 0). An auto height is measured at the fixed width, else that computed
// width, else the available width.
platform::SIZE RichEdit::MeasureSize(platform::SIZE available) {
  if (fixed_width_ != kLengthAuto && fixed_height_ != kLengthAuto)
    return {fixed_width_, fixed_height_};
  platform::SIZE size{fixed_width_, fixed_height_};
  layout_.SetText(GetText());
  if (fixed_width_ == kLengthAuto) {
    layout_.SetWidth(0);
    size.cx = std::min(layout_.Width() + text_padding_.left + text_padding_.right,
                       std::max<int>(available.cx, 0));
  }
  if (fixed_height_ == kLengthAuto) {
    const int width = fixed_width_ > 0 ? fixed_width_ : size.cx > 0 ? size.cx : available.cx;
    size.cy = GetTextNeededHeight(width);
  }
  Relayout();
  return size;
}

// The first Relayout measures the text at the new width, so FitVerticalBar can decide on the bar.
// The second is needed because TextWidthFor takes off the bar's width once the bar has a range,
// which narrows the wrap.
void RichEdit::SetPos(platform::RECT rect) {
  Control::SetPos(rect);
  Relayout();
  // The text is the content: the bar comes when it is taller than the box.
  FitVerticalBar(pos_, layout_.Height() + text_padding_.top + text_padding_.bottom);
  Relayout();
}

// The scroll position is subtracted, so scrolling down moves the text up.
platform::POINT RichEdit::TextOrigin() const {
  const platform::SIZE scroll = GetScrollPos();
  return {pos_.left + text_padding_.left - scroll.cx, pos_.top + text_padding_.top - scroll.cy};
}

void RichEdit::PaintText(IRenderContext* context) {
  if (layout_.text().empty())
    return;
  const platform::POINT origin = TextOrigin();
  const std::wstring& color = IsEnabled() ? text_color_ : disabled_text_color_;
  layout_.Paint(context, origin.x, origin.y, SharedResources::TextColor(color),
                GetSelectionBegin(), GetSelectionEnd(), ColourOr(selection_text_, kSelectionText),
                ColourOr(selection_back_, kSelectionBack));
}

size_t RichEdit::IndexAtPoint(platform::POINT p) {
  const platform::POINT offset = GetScrollOffset();
  const platform::POINT origin = TextOrigin();
  return layout_.IndexAt(p.x + offset.x - origin.x, p.y + offset.y - origin.y);
}

// Both ends are clamped to the text length, so GetSelectedText's substr stays in range; begin may
// be after end, since the getters order them.
void RichEdit::SetSelection(size_t begin, size_t end) {
  const size_t size = layout_.text().size();
  anchor_ = std::min(begin, size);
  caret_ = std::min(end, size);
  Invalidate();
}

std::wstring RichEdit::GetSelectedText() const {
  const size_t begin = GetSelectionBegin(), end = GetSelectionEnd();
  return layout_.text().substr(begin, end - begin);
}

// With nothing selected the clipboard is never touched.
bool RichEdit::Copy() {
  const std::wstring selected = GetSelectedText();
  return !selected.empty() && platform::SetClipboardText(selected);
}

// A press focuses the box, collapses the selection at the pressed point and then goes on to the
// base. Moves while selecting are consumed here. The release only ends the drag and still reaches
// the base. A double click selects the word and is not passed on.
void RichEdit::HandleEvent(EventArgs* args) {
  switch (args->type) {
    case kEventMouseButtonDown:
    case kEventPointDown:
      if (!IsEnabled())
        break;
      SetFocus();
      anchor_ = caret_ = IndexAtPoint(args->mouse_point);
      selecting_ = true;
      Invalidate();
      break;  // On to the base: the pressed state and the capture.
    case kEventMouseMove:
    case kEventPointMove:
      if (selecting_) {
        caret_ = IndexAtPoint(args->mouse_point);
        Invalidate();
        return;
      }
      break;
    case kEventMouseButtonUp:
    case kEventPointUp:
      if (selecting_) {
        caret_ = IndexAtPoint(args->mouse_point);
        selecting_ = false;
        Invalidate();
      }
      break;
    case kEventMouseDoubleClick:
    case kEventInternalDoubleClick: {
      size_t begin, end;
      layout_.WordAt(IndexAtPoint(args->mouse_point), &begin, &end);
      SetSelection(begin, end);
      selecting_ = false;
      return;
    }
    case kEventKeyDown:
      // The high bit of the key state is set while Ctrl is held down.
      if (platform::GetKeyState(platform::VK_CONTROL) & 0x8000) {
        if (args->key_char == L'C' || args->key_char == platform::VK_INSERT) {
          Copy();
          return;
        }
        if (args->key_char == L'A') {
          SelectAll();
          return;
        }
      }
      break;
    // Losing focus ends a drag, so later moves no longer extend the selection.
    case kEventInternalKillFocus:
      selecting_ = false;
      break;
    default:
      break;
  }
  ScrollableBox::HandleEvent(args);
}

}  // namespace ui
