// Clickable text: ButtonTemplate<T> raises click when activated (a button-up
// inside it, or Space or Enter while it may take keys) and is a tab stop.
// Button stands on Control, ButtonBox on Box. UI thread only.
#ifndef CONTROLS_BUTTON_H_
#define CONTROLS_BUTTON_H_

#include "controls/label.h"
#include "platform/window.h"

namespace ui {

template <typename T>
class ButtonTemplate : public LabelTemplate<T> {
 public:
  ButtonTemplate() { this->text_style_ = kButtonTextStyle; }

  bool IsTabStop() const override { return this->IsKeyboardEnabled() && this->IsEnabled(); }

  void Activate() override {
    if (!this->IsActivatable() || !this->window_)
      return;
    this->SendEvent(kEventClick);
  }

  void HandleEvent(EventArgs* args) override {
    if (!this->IsMouseEnabled() && IsMouseEvent(args->type)) {
      if (this->parent_)
        this->parent_->DispatchEvent(args);
      else
        T::HandleEvent(args);
      return;
    }
    if (args->type == kEventKeyDown) {
      if (this->IsKeyboardEnabled() &&
          (args->key_char == platform::VK_SPACE || args->key_char == platform::VK_RETURN)) {
        Activate();
        return;
      }
    } else if (args->type == kEventInternalMenu) {
      // Unlike other controls, a button answers a menu request even while
      // disabled, and keeps one it has no menu for.
      if (this->IsContextMenuEnabled())
        this->SendEvent(kEventMouseMenu, args->w_param, args->l_param);
      return;
    }
    T::HandleEvent(args);
  }
};

using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

}  // namespace ui

#endif  // CONTROLS_BUTTON_H_
