// A button with a selected state: CheckBoxTemplate<T> toggles on activation
// and, while selected, paints with its own colours, images and text colour.
// CheckBox stands on Control, CheckBoxBox on Box. UI thread only.
#ifndef CONTROLS_CHECK_BOX_H_
#define CONTROLS_CHECK_BOX_H_

#include <memory>
#include <string>

#include "controls/button.h"
#include "controls/state_tables.h"

namespace ui {

// What option groups and list boxes need of an item that can be selected,
// whatever base it stands on.
class SelectableItem {
 public:
  // A virtual destructor lets an item be deleted through a SelectableItem pointer.
  virtual ~SelectableItem() = default;
  virtual bool IsSelected() const = 0;
  // |trigger| false selects without raising select or unselect (where the
  // item allows that).
  virtual void Selected(bool selected, bool trigger) = 0;
};

// Adds a selected flag to a button. The flag chooses which colours, images and text colour the
// paint overrides use.
template <typename T>
class CheckBoxTemplate : public ButtonTemplate<T>, public SelectableItem {
 public:
  // The selected colour table is bound to this control, which is what it invalidates and fades.
  CheckBoxTemplate() : selected_colors_(this) {}

  bool IsSelected() const override { return selected_; }

  // Setting the current value again does nothing, with no event and no repaint. Select or unselect
  // is raised only when the control has a window and trigger is true. A handler may destroy the
  // control, so the weak flag is checked before Invalidate touches it.
  void Selected(bool selected, bool trigger) override {
    if (selected == selected_)
      return;
    selected_ = selected;
    if (this->window_ && trigger) {
      std::weak_ptr<nbase::WeakFlag> alive = this->AcquireWeakFlag();
      this->window_->NotifyControl(this, selected ? kEventSelect : kEventUnSelect);
      if (alive.expired())
        return;
    }
    this->Invalidate();
  }

  // Toggles, and raises the matching event through Selected. Unlike the plain button, it does not
  // require a window: without one the state still flips, only silently.
  void Activate() override {
    if (this->IsActivatable())
      Selected(!selected_, true);
  }

  // Chooses the image Control::MeasureSize sizes from. The order is the background image, then the
  // plain state images, then the first selected background set among normal, hot, pushed and
  // disabled.
  ImageRecord* GetSizingImage() override {
    if (!this->bk_image_.image_spec().file.empty())
      return &this->bk_image_;
    if (ImageRecord* image = this->state_images_.SizingImage())
      return image;
    StateImages& selected = this->state_images_.Of(StateImageKind::kSelectedBackground);
    for (ControlState s : {ControlState::kNormal, ControlState::kHot, ControlState::kPushed,
                           ControlState::kDisabled}) {
      if (!selected.Get(s).image_spec().file.empty())
        return &selected.Get(s);
    }
    return nullptr;
  }

  bool HasHotState() override {
    return selected_colors_.HasHotColor() || LabelTemplate<T>::HasHotState();
  }

  const std::wstring& GetSelectedTextColor() const { return selected_text_color_; }
  void SetSelectedTextColor(const std::wstring& color) {
    selected_text_color_ = color;
    this->Invalidate();
  }
  std::wstring GetSelectedStateColor(ControlState state) const {
    return selected_colors_.Get(state);
  }
  void SetSelectedStateColor(ControlState state, const std::wstring& color) {
    if (selected_colors_.Get(state) == color)
      return;
    // Setting a hot colour turns on hot fading, the same as the base state colours do.
    if (state == ControlState::kHot)
      this->animations_.SetFadeHot(true);
    selected_colors_.Set(state, color);
    this->Invalidate();
  }
  void SetSelectedStateImage(StateImageKind kind, ControlState state, const std::wstring& image) {
    if (state == ControlState::kHot)
      this->animations_.SetFadeHot(true);
    this->state_images_.SetImage(kind, state, image);
    // Only the selected background takes part in sizing, so only it needs relayout when an axis is
    // auto sized. Fore images just repaint.
    if (kind == StateImageKind::kSelectedBackground &&
        (this->fixed_width_ == kLengthAuto || this->fixed_height_ == kLengthAuto))
      this->RequestAncestorLayout();
    else
      this->Invalidate();
  }

  // Names are built from the four state words. For example, "selectedhotcolor" calls
  // SetSelectedStateColor(kHot) and "selectedforepushedimage" sets the pushed selected fore image.
  // "selected" raises the event, and unmatched names go to the button.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override {
    static const struct {
      const wchar_t* state;
      ControlState value;
    } kStates[] = {{L"normal", ControlState::kNormal},
                   {L"hot", ControlState::kHot},
                   {L"pushed", ControlState::kPushed},
                   {L"disabled", ControlState::kDisabled}};
    if (name == L"selected") {
      Selected(attr::Bool(value), true);
      return;
    }
    if (name == L"selectedtextcolor") {
      SetSelectedTextColor(value);
      return;
    }
    for (const auto& s : kStates) {
      const std::wstring state = s.state;
      if (name == L"selected" + state + L"image") {
        SetSelectedStateImage(StateImageKind::kSelectedBackground, s.value, value);
        return;
      }
      if (name == L"selected" + state + L"color") {
        SetSelectedStateColor(s.value, value);
        return;
      }
      if (name == L"selectedfore" + state + L"image") {
        SetSelectedStateImage(StateImageKind::kSelectedFore, s.value, value);
        return;
      }
    }
    ButtonTemplate<T>::SetAttribute(name, value);
  }

  void PaintStateColors(IRenderContext* context) override {
    if (!selected_) {
      T::PaintStateColors(context);
      return;
    }
    // While selected, the table paints instead of the base state colours, using the current state.
    selected_colors_.Paint(context, this->state_);
  }

  void PaintStateImages(IRenderContext* context) override {
    if (!selected_) {
      T::PaintStateImages(context);
      return;
    }
    this->state_images_.Paint(context, StateImageKind::kSelectedBackground, this->state_);
    this->state_images_.Paint(context, StateImageKind::kSelectedFore, this->state_);
  }

  void PaintText(IRenderContext* context) override {
    if (!selected_) {
      LabelTemplate<T>::PaintText(context);
      return;
    }
    const std::wstring text = this->GetText();
    if (text.empty())
      return;
    std::wstring color;
    if (this->IsEnabled()) {
      // An enabled control uses the selected text colour, falling back to the normal state's
      // colour when it is empty. A disabled one always uses the disabled colour.
      color = selected_text_color_.empty() ? this->GetStateTextColor(ControlState::kNormal)
                                           : selected_text_color_;
    } else {
      color = this->GetStateTextColor(ControlState::kDisabled);
    }
    this->SyncSingleLine();
    this->DrawTextIn(context, this->TextRect(), text, color, 255);
  }

 protected:
  // Starts unselected; only Selected changes it.
  bool selected_ = false;
  std::wstring selected_text_color_;
  StateColorTable selected_colors_;
};

using CheckBox = CheckBoxTemplate<Control>;
using CheckBoxBox = CheckBoxTemplate<Box>;

}  // namespace ui

#endif  // CONTROLS_CHECK_BOX_H_
