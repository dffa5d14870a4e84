/*
 * Shows a provider's rows through a small pool of controls, sized from the box's height and the
 * fixed item height. rows_ records which row each control shows, with -1 meaning it must be
 * refilled. SetPos sizes the pool, sets the scroll range from the full row count and calls
 * ArrangeElements. ArrangeElements maps the scroll offset to the first row and refills only
 * controls whose row changed. Selection is a row index in current_, not a control.
 */
#include "controls/virtual_list_box.h"

#include <algorithm>

#include "controls/family_attributes.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

bool VirtualLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"itemheight") {
    SetItemHeight(SharedResources::ScaleInt(attr::Int(value)));
    return true;
  }
  return VLayout::SetAttribute(name, value);
}

// The minimum of 1 keeps every division by the item height away from zero.
void VirtualLayout::SetItemHeight(int height) { item_height_ = std::max(height, 1); }

VirtualListBox::VirtualListBox() : ListBox(std::make_unique<VirtualLayout>()) {}

VirtualListBox::~VirtualListBox() = default;

void VirtualListBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"itemheight") {
    layout()->SetAttribute(name, value);
    RequestLayout();
    return;
  }
  ListBox::SetAttribute(name, value);
}

void VirtualListBox::SetDataProvider(VirtualListProvider* provider) {
  provider_ = provider;
  // The controls came from the previous provider, so they are dropped, and rows_ is cleared to
  // stay one entry per control.
  RemoveAll();
  rows_.clear();
  current_ = -1;
  Refresh();
}

void VirtualListBox::Refresh() {
  if (provider_ && current_ >= static_cast<int>(provider_->GetElementCount()))
    current_ = -1;
  if (pos_.right <= pos_.left || pos_.bottom <= pos_.top) {
    RequestLayout();  // Not placed yet: the first layout makes the rows.
    return;
  }
  // Re-placing at the same rectangle reruns the pool size, the scroll range and the refill.
  SetPos(pos_);
  Invalidate();
}

void VirtualListBox::EnsureElements() {
  const int h = layout()->GetItemHeight();
  const size_t rows = provider_ ? provider_->GetElementCount() : 0;
  const size_t wanted =
      std::min(rows, static_cast<size_t>(std::max(pos_.bottom - pos_.top, 0) / h + 2));
  while (GetCount() > wanted) {
    rows_.pop_back();
    ScrollableBox::RemoveAt(GetCount() - 1);
  }
  while (GetCount() < wanted) {
    std::unique_ptr<Control> element = provider_->CreateElement();
    // If the provider returns null, the pool stops growing and stays smaller.
    if (!element)
      break;
    element->SetFixedHeight(h, false);
    rows_.push_back(-1);
    ScrollableBox::Add(std::move(element));
  }
}

void VirtualListBox::SetPos(platform::RECT rect) {
  Control::SetPos(rect);
  EnsureElements();
  const platform::RECT padding = layout_->GetPadding();
  const int64_t rows = provider_ ? static_cast<int64_t>(provider_->GetElementCount()) : 0;
  // The content height counts every row and is computed in 64 bits.
  FitVerticalBar(pos_, rows * layout()->GetItemHeight() + padding.top + padding.bottom);
  ArrangeElements();
}

void VirtualListBox::ArrangeElements() {
  const int h = layout()->GetItemHeight();
  const platform::RECT area = ContentArea();
  int right = area.right;
  ScrollBar* bar = GetVerticalScrollBar();
  if (bar && bar->GetScrollRange() > 0 && bar->IsVisible())
    right -= bar->GetFixedWidth();
  // Control i shows row first + i. For example, scroll 50 with item height 24 gives first 2.
  const int first = GetScrollPos().cy / h;
  const int rows = provider_ ? static_cast<int>(provider_->GetElementCount()) : 0;
  for (size_t i = 0; i < GetCount(); ++i) {
    Control* element = GetItemAt(i);
    const int row = first + static_cast<int>(i);
    if (row >= rows) {
      rows_[i] = -1;
      element->SetVisible(false);
      continue;
    }
    element->SetVisible(true);
    // A scroll smaller than one row keeps the same rows and refills nothing.
    if (rows_[i] != row) {
      rows_[i] = row;
      provider_->FillElement(element, static_cast<size_t>(row));
    }
    if (auto* selectable = dynamic_cast<SelectableItem*>(element))
      selectable->Selected(row == current_, false);
    // Rows sit where they would in the full list: painting shifts by the
    // scroll position as for any scrolled child.
    element->SetPos({area.left, area.top + row * h, right, area.top + (row + 1) * h});
  }
}

void VirtualListBox::SetScrollPos(platform::SIZE position) {
  const platform::SIZE old = GetScrollPos();
  ListBox::SetScrollPos(position);
  if (GetScrollPos().cy != old.cy)
    ArrangeElements();
}

void VirtualListBox::HandleEvent(EventArgs* args) {
  if (args->type == kEventKeyDown && provider_) {
    const int count = static_cast<int>(provider_->GetElementCount());
    // -2 marks a key that is not for navigation. With no selection, Up and Down both land on row
    // 0; with no rows, the key is consumed and nothing is selected.
    int next = -2;
    switch (args->key_char) {
      case platform::VK_UP:
      case platform::VK_LEFT: next = std::max(current_ - 1, 0); break;
      case platform::VK_DOWN:
      case platform::VK_RIGHT: next = std::min(current_ + 1, count - 1); break;
      case platform::VK_HOME: next = 0; break;
      case platform::VK_END: next = count - 1; break;
      default: break;
    }
    if (next != -2) {
      if (count > 0)
        SelectItem(next);
      return;
    }
  }
  ListBox::HandleEvent(args);
}

int VirtualListBox::RowOf(const Control* element) const {
  for (size_t i = 0; i < GetCount(); ++i) {
    if (GetItemAt(i) == element)
      return rows_[i];
  }
  return -1;
}

int VirtualListBox::IndexOfItem(Control* item) const { return RowOf(item); }

bool VirtualListBox::SelectItem(int index, bool trigger) {
  if (!provider_ || index < 0 || index >= static_cast<int>(provider_->GetElementCount()))
    return false;
  const int old = current_;
  current_ = index;
  EnsureVisible(index);
  ArrangeElements();
  Invalidate();
  // The notification carries the new and the old row, and is sent only when the row changed.
  if (trigger && old != index && window_)
    window_->NotifyControl(this, kEventSelect, static_cast<platform::WPARAM>(index),
                           static_cast<platform::LPARAM>(old));
  return true;
}

void VirtualListBox::EnsureVisible(int index) {
  const int h = layout()->GetItemHeight();
  const platform::RECT area = ContentArea();
  const int view = area.bottom - area.top;
  const int top = index * h;
  const int y = GetScrollPos().cy;
  // Scrolls as little as possible. With item height 24 and a view of 100, row 5 (top 120) below
  // the view sets the scroll to 44.
  if (top < y)
    SetScrollPosY(top);
  else if (top + h > y + view)
    SetScrollPosY(top + h - view);
}

}  // namespace ui
