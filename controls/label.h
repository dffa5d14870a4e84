// Text on a control or a box: LabelTemplate<T> adds a text (or a language id
// for one), a font, a text colour per state, alignment, padding and sizing to
// the text. Label stands on Control, LabelBox on Box (a container with a plain
// layout that also shows a text). The button family builds on it (button.h).
// UI thread only.
#ifndef CONTROLS_LABEL_H_
#define CONTROLS_LABEL_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/family_attributes.h"
#include "platform/utf8.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

// Text style flags of labels (DT_* values).
constexpr uint32_t kLabelTextStyle = DT_END_ELLIPSIS | DT_NOCLIP | DT_SINGLELINE;
// kButtonTextStyle is the label style with centring on both axes.
constexpr uint32_t kButtonTextStyle = kLabelTextStyle | DT_CENTER | DT_VCENTER;

// The text style after the words of an "align" value: each word found
// anywhere in the value (in this order) changes some bits; "vcenter" contains
// "center" and so also centres horizontally.
uint32_t ApplyAlignWords(uint32_t style, const std::wstring& value);

// A render context to measure text with while a control has no window.
IRenderContext* MeasuringContext();

// T must derive from Control, which the static_assert checks. The text, colours and style kept
// here drive both MeasureTextSize and PaintText.
template <typename T>
class LabelTemplate : public T {
  static_assert(std::is_base_of_v<Control, T>);

 public:
  // A plain control sizes to its text in both dimensions. A Box base keeps its own sizing. Only
  // the normal and disabled colours get defaults; the others stay empty, and PaintText falls back
  // from them.
  LabelTemplate() {
    if constexpr (!std::is_base_of_v<Box, T>) {
      this->fixed_width_ = kLengthAuto;
      this->fixed_height_ = kLengthAuto;
    }
    text_colors_[ControlState::kNormal] = SharedResources::DefaultTextColorName();
    text_colors_[ControlState::kDisabled] = SharedResources::DefaultDisabledTextColorName();
  }

  // A set text wins over the id. The id is looked up on every call, so a change of language shows
  // at the next measure or paint.
  std::wstring GetText() const {
    if (text_.empty() && !text_id_.empty())
      return SharedResources::LanguageText(text_id_);
    return text_;
  }
  std::string GetTextUtf8() const { return platform::WideToUtf8(GetText()); }
  // An unchanged text returns early without a layout request or a repaint.
  virtual void SetText(const std::wstring& text) {
    if (text == text_)
      return;
    text_ = text;
    TextChanged();
  }
  void SetTextUtf8(const std::string& text) { SetText(platform::Utf8ToWide(text)); }
  // While a text is set, a new id changes nothing that GetText returns, yet it still calls
  // TextChanged.
  virtual void SetTextId(const std::wstring& id) {
    if (id == text_id_)
      return;
    text_id_ = id;
    TextChanged();
  }
  void SetTextIdUtf8(const std::string& id) { SetTextId(platform::Utf8ToWide(id)); }

  const std::wstring& GetFont() const { return font_; }
  // Only repaints; no layout is requested, even for a label that sizes to its text.
  void SetFont(const std::wstring& font_id) {
    font_ = font_id;
    this->Invalidate();
  }
  uint32_t GetTextStyle() const { return text_style_; }
  void SetTextStyle(uint32_t style) {
    text_style_ = style;
    this->Invalidate();
  }
  std::wstring GetStateTextColor(ControlState state) const {
    auto it = text_colors_.find(state);
    return it == text_colors_.end() ? std::wstring() : it->second;
  }
  // A hot colour also turns on the hot fade animation that PaintText blends with.
  void SetStateTextColor(ControlState state, const std::wstring& color) {
    if (state == ControlState::kHot)
      this->animations_.SetFadeHot(true);
    text_colors_[state] = color;
    this->Invalidate();
  }
  platform::RECT GetTextPadding() const { return text_padding_; }
  void SetTextPadding(platform::RECT padding) {
    // The padding is DPI-scaled when stored, so GetTextPadding returns scaled values.
    text_padding_ = SharedResources::ScaleRect(padding);
    TextChanged();
  }
  bool IsSingleLine() const { return single_line_; }
  // single_line_ is kept apart from the DT_SINGLELINE bit; SyncSingleLine writes it into
  // text_style_ before each measure and paint, over any bit set by "align".
  void SetSingleLine(bool single) {
    if (single_line_ == single)
      return;
    single_line_ = single;
    this->Invalidate();
  }
  bool IsLineLimit() const { return line_limit_; }
  void SetLineLimit(bool limit) {
    if (line_limit_ == limit)
      return;
    line_limit_ = limit;
    this->Invalidate();
  }

  bool HasHotState() override {
    return !GetStateTextColor(ControlState::kHot).empty() || T::HasHotState();
  }

  // "align" and "endellipsis" change text_style_ directly, with no repaint. Names not listed here
  // go to the base T.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override {
    if (name == L"align") {
      text_style_ = ApplyAlignWords(text_style_, value);
    } else if (name == L"endellipsis") {
      if (attr::Bool(value))
        text_style_ |= DT_END_ELLIPSIS;
      else
        text_style_ &= ~DT_END_ELLIPSIS;
    } else if (name == L"linelimit") {
      SetLineLimit(attr::Bool(value));
    } else if (name == L"singleline") {
      SetSingleLine(attr::Bool(value));
    } else if (name == L"text") {
      SetText(value);
    } else if (name == L"textid") {
      SetTextId(value);
    } else if (name == L"font") {
      SetFont(value);
    } else if (name == L"normaltextcolor") {
      SetStateTextColor(ControlState::kNormal, value);
    } else if (name == L"hottextcolor") {
      SetStateTextColor(ControlState::kHot, value);
    } else if (name == L"pushedtextcolor") {
      SetStateTextColor(ControlState::kPushed, value);
    } else if (name == L"disabledtextcolor") {
      SetStateTextColor(ControlState::kDisabled, value);
    } else if (name == L"textpadding") {
      SetTextPadding(attr::Rect(value));
    } else {
      T::SetAttribute(name, value);
    }
  }

  // Measures the text unwrapped, or at the fixed width when it is positive. The result is the text
  // plus padding. A fixed height returns cy 0 with cx set to the fixed width, or to text plus
  // padding when the width is auto.
  platform::SIZE MeasureTextSize(platform::SIZE available, bool* re_estimate) override {
    SyncSingleLine();
    const std::wstring text = GetText();
    if (text.empty())
      return {0, 0};
    IRenderContext* context = RenderContextForText();
    if (!context)
      return {0, 0};
    const int32_t fixed_width = this->fixed_width_;
    // Auto and stretch widths are negative; they are measured without a width limit (-1).
    const int width = fixed_width < 0 ? 0 : fixed_width;
    platform::RECT measured =
        context->MeasureText(text, font_, text_style_, width > 0 ? width : -1);
    int text_width = measured.right - measured.left;
    int text_height = measured.bottom - measured.top;
    const platform::RECT& pad = text_padding_;
    platform::SIZE result{fixed_width, 0};
    if (fixed_width == kLengthAuto)
      result.cx = pad.left + pad.right + text_width;
    if (this->fixed_height_ != kLengthAuto) {
      result.cy = 0;
      return result;
    }
    // A multi-line label with auto width and no max width wraps to the offered width. For example,
    // available 120, zero padding and text 400 wide lead to a new measure at 120 and width 120,
    // with the taller height of the wrapped lines.
    if (!single_line_ && fixed_width == kLengthAuto && this->max_width_ == -1) {
      *re_estimate = true;
      const int inner = available.cx - pad.left - pad.right;
      if (inner < text_width) {
        // Clamped to at least 1 so that a zero or negative inner width still gives a wrapping
        // measure.
        measured = context->MeasureText(text, font_, text_style_, std::max(inner, 1));
        text_width = inner;
        text_height = measured.bottom - measured.top;
      }
    }
    return {pad.left + pad.right + text_width, pad.top + pad.bottom + text_height};
  }

  // Colour fallback: pushed falls to hot, then hot falls to normal; disabled falls to normal. For
  // example, a pushed label with no pushed and no hot colour paints in the normal colour.
  void PaintText(IRenderContext* context) override {
    const std::wstring text = GetText();
    if (text.empty())
      return;
    ControlState state = this->state_;
    if (state == ControlState::kPushed && GetStateTextColor(state).empty())
      state = ControlState::kHot;
    if (state == ControlState::kHot && GetStateTextColor(state).empty())
      state = ControlState::kNormal;
    if (state == ControlState::kDisabled && GetStateTextColor(state).empty())
      state = ControlState::kNormal;
    SyncSingleLine();
    const platform::RECT rect = TextRect();
    const std::wstring hot = GetStateTextColor(ControlState::kHot);
    // While the hot animation runs, the normal colour is drawn opaque and the hot colour over it
    // at hot_alpha_, capped at 255. An alpha below 1 skips the hot layer.
    if (this->animations_.Find(AnimationKind::kHot) &&
        (state == ControlState::kNormal || state == ControlState::kHot) && !hot.empty()) {
      const std::wstring normal = GetStateTextColor(ControlState::kNormal);
      if (!normal.empty())
        DrawTextIn(context, rect, text, normal, 255);
      const int hot_alpha = this->hot_alpha_;
      if (hot_alpha >= 1)
        DrawTextIn(context, rect, text, hot, static_cast<uint8_t>(std::min(hot_alpha, 255)));
      return;
    }
    DrawTextIn(context, rect, text, GetStateTextColor(state), 255);
  }

 protected:
  void SyncSingleLine() {
    if (single_line_)
      text_style_ |= DT_SINGLELINE;
    else
      text_style_ &= ~DT_SINGLELINE;
  }
  platform::RECT TextRect() const {
    platform::RECT r = this->pos_;
    r.left += text_padding_.left;
    r.top += text_padding_.top;
    r.right -= text_padding_.right;
    r.bottom -= text_padding_.bottom;
    return r;
  }
  void DrawTextIn(IRenderContext* context, const platform::RECT& rect, const std::wstring& text,
                  const std::wstring& color, uint8_t alpha) {
    context->DrawText(rect, text, SharedResources::TextColor(color), font_, text_style_, alpha,
                      line_limit_);
  }
  // Uses the window's context when there is one, otherwise the thread's measuring context.
  IRenderContext* RenderContextForText() const {
    IRenderContext* context = this->window_ ? this->window_->GetRenderContext() : nullptr;
    return context ? context : MeasuringContext();
  }
  // A label sized to its text in either dimension asks its ancestors to lay out again; a fully
  // fixed one only repaints.
  void TextChanged() {
    if (this->fixed_width_ == kLengthAuto || this->fixed_height_ == kLengthAuto)
      this->RequestAncestorLayout();
    else
      this->Invalidate();
  }

  std::wstring font_;
  uint32_t text_style_ = kLabelTextStyle;
  bool single_line_ = true;
  bool line_limit_ = false;
  platform::RECT text_padding_{0, 0, 0, 0};
  std::wstring text_;
  std::wstring text_id_;
  std::map<ControlState, std::wstring> text_colors_;
};

using Label = LabelTemplate<Control>;
using LabelBox = LabelTemplate<Box>;

}  // namespace ui

#endif  // CONTROLS_LABEL_H_
