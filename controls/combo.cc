/*
 * Implements a combo box whose items live in a ListBox owned by the combo and shown in a popup
 * window. The first OpenDropDown creates the popup and lends the list to the popup's root box;
 * later openings only move and show it. A choice in the list comes back through the select handler
 * to OnListSelect, then SelectItem, which updates the text and notifies, and then CloseDropDown.
 * The selecting_ flag stops SelectItem's own list update from re-entering that path.
 */
#include "controls/combo.h"

#include <algorithm>

#include "controls/family_attributes.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"

namespace ui {

// The drop-down: a popup window owned by the combo's window, whose root is a
// box lending the combo's list (it never owns it).
class ComboPopup : public Window {
 public:
  explicit ComboPopup(Combo* owner) : owner_(owner) {}
  ~ComboPopup() override {
    if (GetHWND())
      platform::DestroyWindow(GetHWND());
  }

  std::wstring WindowClassName() const override { return L"DskmComboPopup"; }

  platform::LRESULT OnWindowMessage(platform::UINT message, platform::WPARAM wparam,
                                    platform::LPARAM lparam) override {
    // Losing activation closes the drop-down but the message still reaches the base window. Escape
    // is consumed with 0.
    if (message == platform::WM_ACTIVATE && (wparam & 0xFFFF) == platform::WA_INACTIVE)
      owner_->CloseDropDown();
    if (message == platform::WM_KEYDOWN && wparam == platform::VK_ESCAPE) {
      owner_->CloseDropDown();
      return 0;
    }
    return Window::OnWindowMessage(message, wparam, lparam);
  }

  Box* wrapper = nullptr;

 private:
  // Not owned; the combo owns the popup, so it outlives it.
  Combo* owner_;
};

Combo::Combo() {
  owned_list_ = std::make_unique<ListBox>(std::make_unique<VLayout>());
  list_ = owned_list_.get();
  list_->SetAttribute(L"vscrollbar", L"true");
  // Only the list's own select is taken, with its new index in w_param. The handler returns true
  // for every select.
  list_->AddEventHandler(kEventSelect, [this](EventArgs* args) {
    if (args->sender == list_)
      OnListSelect(static_cast<int>(args->w_param));
    return true;
  });
  text_style_ = kLabelTextStyle | DT_VCENTER;
}

Combo::~Combo() {
  // The list leaves the popup's root and drops its window and parent before the popup is
  // destroyed. This keeps the popup's teardown away from the list, which owned_list_ frees
  // afterwards.
  if (popup_ && popup_->wrapper) {
    popup_->wrapper->Remove(list_);
    list_->SetWindowAndParent(nullptr, nullptr, false);
  }
  popup_.reset();
}

void Combo::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // "selectedid" selects without raising select.
  if (name == L"dropboxsize")
    drop_size_ = attr::Size(value);
  else if (name == L"dropboxattr")
    list_->ApplyAttributeText(value);
  else if (name == L"selectedid")
    SelectItem(attr::Int(value), false);
  else
    ButtonTemplate<Box>::SetAttribute(name, value);
}

bool Combo::Add(std::unique_ptr<Control> control) {
  // Null or non-item controls go to the box as ordinary children.
  if (control && control->IsListItem())
    return AddItem(std::move(control));
  return ButtonTemplate<Box>::Add(std::move(control));
}

bool Combo::AddItem(std::unique_ptr<Control> item) {
  if (!item)
    return false;
  // Items stretch to the list's width; a null item is refused.
  item->SetFixedWidth(kLengthStretch, true, false);
  return list_->Add(std::move(item));
}

size_t Combo::GetItemCount() const { return list_->GetCount(); }

Control* Combo::GetItem(size_t index) const {
  return index < list_->GetCount() ? list_->GetItemAt(index) : nullptr;
}

// Out of range, including -1, returns false and changes nothing. Going from 2 to 3 notifies with
// w_param 3 and l_param 2. Reselecting the current index updates the text but raises nothing.
bool Combo::SelectItem(int index, bool trigger) {
  if (index < 0 || index >= static_cast<int>(list_->GetCount()))
    return false;
  const int old = current_;
  current_ = index;
  selecting_ = true;
  list_->SelectItem(index, false);
  selecting_ = false;
  // The text follows the item only when it is a label over a box; otherwise the old text stays.
  if (auto* label = dynamic_cast<LabelTemplate<Box>*>(list_->GetItemAt(index)))
    SetText(label->GetText());
  if (trigger && old != index && window_)
    window_->NotifyControl(this, kEventSelect, static_cast<platform::WPARAM>(index),
                           static_cast<platform::LPARAM>(old));
  return true;
}

void Combo::OnListSelect(int index) {
  if (selecting_)
    return;
  // Select handlers may destroy the combo, so the drop-down is closed only if it still exists.
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  SelectItem(index, true);
  if (!alive.expired())
    CloseDropDown();
}

void Combo::Activate() {
  if (!IsActivatable() || !window_)
    return;
  if (IsDropDownOpen())
    CloseDropDown();
  else
    OpenDropDown();
}

void Combo::HandleEvent(EventArgs* args) {
  if (args->type == kEventKeyDown && IsEnabled()) {
    const int count = static_cast<int>(list_->GetCount());
    // Up and Down step one item without opening the popup. At either end the key falls through to
    // the button, where Down from -1 selects item 0.
    if (args->key_char == platform::VK_DOWN && current_ + 1 < count) {
      SelectItem(current_ + 1, true);
      return;
    }
    if (args->key_char == platform::VK_UP && current_ > 0) {
      SelectItem(current_ - 1, true);
      return;
    }
  }
  ButtonTemplate<Box>::HandleEvent(args);
}

bool Combo::IsDropDownOpen() const {
  return popup_ && popup_->GetHWND() && platform::IsWindowVisible(popup_->GetHWND());
}

platform::HWND Combo::GetDropDownWindow() const { return popup_ ? popup_->GetHWND() : nullptr; }

void Combo::OpenDropDown() {
  if (!window_ || !window_->GetHWND())
    return;
  // The popup opens under the combo's bottom-left corner, in screen coordinates.
  platform::POINT corner{pos_.left, pos_.bottom};
  platform::ClientToScreen(window_->GetHWND(), &corner);
  const int width = drop_size_.cx > 0 ? drop_size_.cx : pos_.right - pos_.left;
  int height = drop_size_.cy;
  // With no set height, items add their fixed heights, with 24 for a non-positive one, and the sum
  // is clamped to 24..150. Eight 24-pixel items give 192, which becomes 150; an empty list gives
  // 24.
  if (height <= 0) {
    int content = 0;
    for (size_t i = 0; i < list_->GetCount(); ++i) {
      const int h = list_->GetItemAt(i)->GetFixedHeight();
      content += h > 0 ? h : 24;
    }
    height = std::clamp(content, 24, 150);
  }
  const platform::RECT rect{corner.x, corner.y, corner.x + width, corner.y + height};
  if (!popup_) {
    auto popup = std::make_unique<ComboPopup>(this);
    // If creation fails, popup_ stays null and the next opening tries again.
    if (!popup->Create(window_->GetHWND(), L"", platform::WS_POPUP, platform::WS_EX_TOOLWINDOW,
                       false, rect))
      return;
    if (!popup->GetRenderContext())
      popup->AttachNativeWindow(popup->GetHWND());
    auto wrapper = std::make_unique<VBox>();
    // The wrapper is made non-owning before the list goes in, since owned_list_ keeps ownership.
    wrapper->SetOwnsChildren(false);
    wrapper->ApplyAttributeText(L"bkcolor=\"white\"");
    wrapper->Add(std::unique_ptr<Control>(list_));
    popup->wrapper = wrapper.get();
    popup->AttachRoot(wrapper.release());
    popup_ = std::move(popup);
  } else {
    // A reused popup is moved and resized without changing Z order or taking activation.
    platform::SetWindowPos(popup_->GetHWND(), nullptr, rect.left, rect.top, width, height,
                           platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
  }
  platform::ShowWindow(popup_->GetHWND(), platform::SW_SHOW);
  list_->EnsureVisible(current_);
}

// Closing only hides; the popup and its list stay for the next opening.
void Combo::CloseDropDown() {
  if (IsDropDownOpen())
    platform::ShowWindow(popup_->GetHWND(), platform::SW_HIDE);
}

}  // namespace ui
