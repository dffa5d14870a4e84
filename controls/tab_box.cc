/*
 * TabBox keeps current_, the index of its one visible child, and corrects it on every insertion
 * and removal so that the same child stays shown. ChildBox loads another layout into itself on its
 * first Init after it has a window, and at most once.
 */
#include "controls/tab_box.h"

#include "controls/family_attributes.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

// --- TabBox ------------------------------------------------------------------

TabBox::TabBox(std::unique_ptr<Layout> layout) : Box(std::move(layout)) {}

void TabBox::ShowOnly(int index) {
  for (size_t i = 0; i < items_.size(); ++i)
    items_[i]->SetVisible(static_cast<int>(i) == index);
}

bool TabBox::SelectItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()))
    return false;
  // Re-selecting the current index still re-shows the child and relayouts, but raises no select
  // event, and none is raised before the box has a window.
  const int old = current_;
  current_ = index;
  ShowOnly(index);
  RequestLayout();
  Invalidate();
  if (old != index && window_)
    window_->NotifyControl(this, kEventSelect, static_cast<platform::WPARAM>(index),
                           static_cast<platform::LPARAM>(old));
  return true;
}

void TabBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selectedid") {
    // Children may come after the attribute: keep the index for them.
    current_ = attr::Int(value);
    ShowOnly(current_);
    return;
  }
  Box::SetAttribute(name, value);
}

bool TabBox::Add(std::unique_ptr<Control> control) {
  // The child is appended, so items_.size() is the index it will take; it is visible only if that
  // index is current_.
  if (control)
    control->SetVisible(static_cast<int>(items_.size()) == current_);
  return Box::Add(std::move(control));
}

bool TabBox::AddAt(std::unique_ptr<Control> control, size_t index) {
  if (!Box::AddAt(std::move(control), index))
    return false;
  // Inserting at 0 while current_ is 1 moves the shown child to 2, so current_ follows it.
  if (static_cast<int>(index) <= current_ && current_ + 1 < static_cast<int>(items_.size()))
    ++current_;  // The shown child stays the shown child.
  ShowOnly(current_);
  return true;
}

bool TabBox::Remove(Control* control) {
  // Looked up before removal, while the child can still be found.
  const int index = GetItemIndex(control);
  if (!Box::Remove(control))
    return false;
  if (index < current_)
    --current_;
  // Removing the last child while it is shown moves the selection to the new last child; an
  // emptied box is left at -1.
  if (current_ >= static_cast<int>(items_.size()))
    current_ = static_cast<int>(items_.size()) - 1;
  ShowOnly(current_);
  return true;
}

bool TabBox::RemoveAt(size_t index) {
  return index < items_.size() && Remove(items_[index]);
}

void TabBox::RemoveAll() {
  Box::RemoveAll();
  current_ = 0;
}

// --- ChildBox ----------------------------------------------------------------

ChildBox::ChildBox() = default;

void ChildBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"xmlfile") {
    xml_file_ = value;
    return;
  }
  Box::SetAttribute(name, value);
}

void ChildBox::Init() {
  Box::Init();
  // loaded_ keeps the load to one attempt, even when no layout is returned.
  if (loaded_ || xml_file_.empty() || !window_)
    return;
  loaded_ = true;
  std::wstring file = xml_file_;
  // A bare name with no '/' is taken relative to the window's resource folder.
  if (!window_->WindowResourceFolder().empty() && file.find(L'/') == std::wstring::npos)
    file = window_->WindowResourceFolder() + file;
  Control* root = SharedResources::InstantiateLayout(file, nullptr);
  if (root)
    Add(std::unique_ptr<Control>(root));
}

}  // namespace ui
