// A read-only, multi-line text box: the text wraps at the box's width, scrolls
// vertically when it is taller than the box ("vscrollbar"), and can be
// selected with the mouse (drag, double click for a word, Ctrl+A) and copied
// to the clipboard with Ctrl+C. It reports the height its text needs at a
// given width, so that a window can size itself to a message. Editing is not
// supported: "readonly" is accepted and always in force.
//
// Attributes: "text", "textid", "font", "normaltextcolor" (or "textcolor"),
// "disabledtextcolor", "textpadding", "selbkcolor", "seltextcolor",
// "linespacing", "multiline" (false keeps the text on one line), "wanttab",
// "readonly", and those of the scrollable box. UI thread only.
#ifndef CONTROLS_RICH_EDIT_H_
#define CONTROLS_RICH_EDIT_H_

#include <cstddef>
#include <string>

#include "controls/rich_text_layout.h"
#include "controls/scroll_box.h"

namespace ui {

class RichEdit : public ScrollableBox {
 public:
  RichEdit();
  ~RichEdit() override;

  void SetPos(platform::RECT rect) override;
  platform::SIZE MeasureSize(platform::SIZE available) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(IRenderContext* context) override;
  void HandleEvent(EventArgs* args) override;
  bool IsTabStop() const override { return IsEnabled(); }
  CursorType GetCursorType() const override { return CursorType::kIBeam; }

  std::wstring GetText() const;
  std::string GetTextUtf8() const;
  void SetText(const std::wstring& text);
  void SetTextUtf8(const std::string& text);
  void SetTextId(const std::wstring& id);
  void SetFont(const std::wstring& font_id);
  void SetTextColor(const std::wstring& color);
  void SetTextPadding(platform::RECT padding);
  bool IsWantTab() const { return want_tab_; }
  bool IsReadOnly() const { return true; }

  // The height the text needs when the box is |width| pixels wide (padding
  // included, scroll bar excluded).
  int GetTextNeededHeight(int width);

  // The selection as character indices [begin, end); begin == end for none.
  size_t GetSelectionBegin() const { return std::min(anchor_, caret_); }
  size_t GetSelectionEnd() const { return std::max(anchor_, caret_); }
  void SetSelection(size_t begin, size_t end);
  void SelectAll() { SetSelection(0, layout_.text().size()); }
  std::wstring GetSelectedText() const;
  // Puts the selected text on the clipboard; false when nothing is selected
  // or the clipboard could not be taken.
  bool Copy();

 private:
  // The text's top-left corner in window coordinates.
  platform::POINT TextOrigin() const;
  // Lays the text out at the box's current width.
  void Relayout();
  size_t IndexAtPoint(platform::POINT window_point);
  int TextWidthFor(int box_width) const;

  RichTextLayout layout_;
  std::wstring text_;
  std::wstring text_id_;
  std::wstring text_color_;
  std::wstring disabled_text_color_;
  std::wstring selection_back_ = L"";
  std::wstring selection_text_ = L"";
  platform::RECT text_padding_{0, 0, 0, 0};
  bool multi_line_ = true;
  bool want_tab_ = false;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  bool selecting_ = false;
};

}  // namespace ui

#endif  // CONTROLS_RICH_EDIT_H_
