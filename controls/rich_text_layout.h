// A block of plain text laid out in one font and wrapped at a width: what a
// read-only rich-edit box shows. It answers where each character lies (for
// selecting with the mouse), how tall the text is at a width, and paints the
// text with a selection. Characters are indices into the wide string; the
// layout behind it is Pango's, which never leaves the .cc file. UI thread only.
#ifndef CONTROLS_RICH_TEXT_LAYOUT_H_
#define CONTROLS_RICH_TEXT_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace ui {

class IRenderContext;

class RichTextLayout {
 public:
  RichTextLayout();
  RichTextLayout(const RichTextLayout&) = delete;
  RichTextLayout& operator=(const RichTextLayout&) = delete;
  ~RichTextLayout();

  void SetText(const std::wstring& text);
  const std::wstring& text() const { return text_; }
  // A registered font id (empty: the default font; unknown: the fallback font).
  void SetFont(const std::wstring& font_id);
  // Lines wrap at |width| pixels (at word ends, within a word only when it is
  // wider than the line); 0 or less: only at line breaks in the text.
  void SetWidth(int width);
  // Extra pixels between lines.
  void SetLineSpacing(int pixels);

  // Height in whole pixels of all lines (0 for an empty text), and the width
  // of the widest line.
  int Height();
  int Width();
  int LineCount();

  // The character boundary nearest to (x, y), relative to the text's top-left
  // corner: 0 to text().size(). Points above the text give 0, below it the end.
  size_t IndexAt(int x, int y);
  // The rectangles, relative to the text's top-left corner, covering the
  // characters [begin, end): one per line touched.
  std::vector<platform::RECT> SelectionRects(size_t begin, size_t end);
  // The word around character |index| (letters and digits, or a run of one
  // other character), as [begin, end).
  void WordAt(size_t index, size_t* begin, size_t* end);

  // Paints the text with its top-left corner at (x, y) in |context|'s
  // coordinates (clip and origin apply). Characters [selection_begin,
  // selection_end) get |selection_back| behind them and |selection_text| as
  // their colour. Colours are 0xAARRGGBB.
  void Paint(IRenderContext* context, int x, int y, uint32_t color, size_t selection_begin,
             size_t selection_end, uint32_t selection_text, uint32_t selection_back);

 private:
  struct Pango;
  void Ensure();

  std::wstring text_;
  std::wstring font_id_;
  int width_ = 0;
  int line_spacing_ = 0;
  bool dirty_ = true;
  // Byte offset in the UTF-8 text of each character boundary (size + 1).
  std::vector<int> byte_of_char_;
  std::unique_ptr<Pango> pango_;
};

}  // namespace ui

#endif  // CONTROLS_RICH_TEXT_LAYOUT_H_
