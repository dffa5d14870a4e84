/*
 * Implements list rows and the list box that selects among them. A row's activation asks its
 * owning list to select it by index, and keys the row does not take are passed up to the list. The
 * list keeps the selected index in current_, unselects the previous row before selecting the new
 * one, scrolls the new one into view and only then notifies the window. The removal methods adjust
 * current_ so it keeps naming the same row or becomes -1. Weak flags are checked after each call
 * that can run handlers, because those handlers may destroy the row or the list.
 */
#include "controls/list_box.h"

#include <algorithm>

#include "controls/family_attributes.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"

namespace ui {

// --- ListContainerElement ----------------------------------------------------

ListContainerElement::ListContainerElement() {
  // Rows fill their list's width and size to their content's height.
  fixed_height_ = 24;
  text_style_ = kLabelTextStyle | DT_VCENTER;
}

ListBox* ListContainerElement::GetOwner() const { return dynamic_cast<ListBox*>(parent_); }

void ListContainerElement::Activate() {
  // Taken before the base activation because click handlers may destroy this row; once the flag
  // has expired, no member is touched.
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  ButtonTemplate<Box>::Activate();
  if (alive.expired() || !IsActivatable())
    return;
  // Selection goes through the list so that the previous row is unselected and the list raises its
  // own select; a row without a list only marks itself.
  if (ListBox* owner = GetOwner())
    owner->SelectItem(owner->IndexOfItem(this));
  else
    Selected(true, true);
}

void ListContainerElement::HandleEvent(EventArgs* args) {
  // Keys the row does not take itself move the selection of its list.
  if (args->type == kEventKeyDown && args->key_char != platform::VK_SPACE &&
      args->key_char != platform::VK_RETURN) {
    // Arrows, Home and End reach ListBox::HandleEvent this way; Space and Enter stay with the
    // check box handling, which activates the row.
    if (parent_)
      parent_->DispatchEvent(args);
    return;
  }
  CheckBoxTemplate<Box>::HandleEvent(args);
}

// --- ListBox -----------------------------------------------------------------

ListBox::ListBox(std::unique_ptr<Layout> layout) : ScrollableBox(std::move(layout)) {}

ListBox::~ListBox() = default;

void ListBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // "selectedid" selects without raising events and is bounded by the current child count, so it
  // has no effect if it is set before the rows are added.
  if (name == L"scrollselect")
    scroll_select_ = attr::Bool(value);
  else if (name == L"selectedid")
    SelectItem(attr::Int(value), false);
  else
    ScrollableBox::SetAttribute(name, value);
}

bool ListBox::SelectItem(int index, bool trigger) {
  if (index < 0 || index >= static_cast<int>(GetCount()))
    return false;
  Control* item = GetItemAt(static_cast<size_t>(index));
  if (!item->IsListItem() || !item->IsVisible() || !item->IsEnabled())
    return false;
  const int old = current_;
  // Taken because the Selected calls below may run handlers that destroy the list; the method then
  // returns false without touching members.
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  if (old != index && old >= 0 && old < static_cast<int>(GetCount())) {
    if (auto* previous = dynamic_cast<SelectableItem*>(GetItemAt(static_cast<size_t>(old))))
      previous->Selected(false, trigger);
    if (alive.expired())
      return false;
  }
  // This is set even for a list item that is not a SelectableItem, and reselecting the current
  // index still selects it again and scrolls it into view.
  current_ = index;
  if (auto* selectable = dynamic_cast<SelectableItem*>(item))
    selectable->Selected(true, trigger);
  if (alive.expired())
    return false;
  EnsureVisible(index);
  // The window is notified only when the index changed, after the new row is already selected and
  // visible, so handlers see the final state.
  if (trigger && old != index && window_)
    window_->NotifyControl(this, kEventSelect, static_cast<platform::WPARAM>(index),
                           static_cast<platform::LPARAM>(old));
  return true;
}

void ListBox::ClearSelection(bool trigger) {
  if (current_ >= 0 && current_ < static_cast<int>(GetCount())) {
    if (auto* item = dynamic_cast<SelectableItem*>(GetItemAt(static_cast<size_t>(current_))))
      item->Selected(false, trigger);
  }
  current_ = -1;
}

void ListBox::EnsureVisible(int index) {
  if (index < 0 || index >= static_cast<int>(GetCount()))
    return;
  const platform::RECT item = GetItemAt(static_cast<size_t>(index))->GetPos();
  const platform::RECT view = ContentArea();
  const platform::SIZE scroll = GetScrollPos();
  int y = scroll.cy, x = scroll.cx;
  // Item and view share content coordinates; with the view spanning 0 to 200 and a row spanning
  // 570 to 600 at scroll 0, y becomes 600 - 200 = 400. The top is tested first, so a row taller
  // than the view aligns its top.
  if (item.top - y < view.top)
    y = item.top - view.top;
  else if (item.bottom - y > view.bottom)
    y = item.bottom - view.bottom;
  if (item.left - x < view.left)
    x = item.left - view.left;
  else if (item.right - x > view.right)
    x = item.right - view.right;
  if (x != scroll.cx || y != scroll.cy)
    SetScrollPos({x, y});
}

void ListBox::HandleEvent(EventArgs* args) {
  if (args->type == kEventKeyDown) {
    const int count = static_cast<int>(GetCount());
    switch (args->key_char) {
      case platform::VK_UP:
      case platform::VK_LEFT: {
        // With no selection (current_ -1), Up starts searching at -2 and Down at 0; a negative
        // result leaves the selection alone, and the key is consumed either way.
        const int next = NearestSelectable(current_ - 1, false);
        if (next >= 0)
          SelectItem(next);
        return;
      }
      case platform::VK_DOWN:
      case platform::VK_RIGHT: {
        const int next = NearestSelectable(current_ + 1, true);
        if (next >= 0)
          SelectItem(next);
        return;
      }
      case platform::VK_HOME: {
        const int next = NearestSelectable(0, true);
        if (next >= 0)
          SelectItem(next);
        return;
      }
      case platform::VK_END: {
        const int next = NearestSelectable(count - 1, false);
        if (next >= 0)
          SelectItem(next);
        return;
      }
      default:
        break;
    }
  }
  // Without scrollselect the wheel falls through and scrolls the box. A positive delta steps back
  // and anything else steps forward.
  if (args->type == kEventMouseScrollWheel && scroll_select_) {
    const int delta = static_cast<int>(static_cast<intptr_t>(args->w_param));
    const int next = delta > 0 ? NearestSelectable(current_ - 1, false)
                               : NearestSelectable(current_ + 1, true);
    if (next >= 0)
      SelectItem(next);
    return;
  }
  ScrollableBox::HandleEvent(args);
}

bool ListBox::Remove(Control* control) {
  // The index is read before the base removal while the child is still present. For example, with
  // row 5 selected, removing row 1 makes it 4. Removing the selected row drops the selection
  // without raising unselect.
  const int index = GetItemIndex(control);
  if (index >= 0 && index == current_)
    current_ = -1;
  else if (index >= 0 && index < current_)
    --current_;
  return ScrollableBox::Remove(control);
}

bool ListBox::RemoveAt(size_t index) {
  return index < GetCount() && Remove(GetItemAt(index));
}

void ListBox::RemoveAll() {
  current_ = -1;
  ScrollableBox::RemoveAll();
}

}  // namespace ui
