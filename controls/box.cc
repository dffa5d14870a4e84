/*
 * Implements the container control: children are kept as raw pointers in items_, which the box
 * owns while auto destroy is on, and measuring and placing are handed to the Layout inside the
 * padding. Window and parent, visibility, enabled state and image calls are passed down to every
 * child. The measured size is cached in estimated_size_ and measured again only while re_estimate_
 * is set. FindControl tests the children against the inner rect, with scrolling applied, in list
 * order or reversed. Every removal goes through DisposeChild, which deletes the child at once or
 * hands it to the window's cleanup queue.
 */
#include "controls/box.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/rect.h"
#include "ui_foundation/window/window.h"

namespace ui {

// The box always has a layout, and the layout knows its owner.
Box::Box(std::unique_ptr<Layout> layout)
    : layout_(layout ? std::move(layout) : std::make_unique<Layout>()) {
  layout_->SetOwner(this);
}

// Clearing deferred destroy makes DisposeChild delete at once, since the box will not outlive the
// message loop's cleanup. The swap leaves items_ empty while the children are destroyed. With auto
// destroy off, the children are only dropped from the list.
Box::~Box() {
  // Children go with the box, at once; no layout is requested of a tree that
  // is being torn down.
  delayed_destroy_ = false;
  std::vector<Control*> children;
  children.swap(items_);
  for (Control* child : children)
    DisposeChild(child);
}

HBox::HBox() : Box(std::make_unique<HLayout>()) {}
VBox::VBox() : Box(std::make_unique<VLayout>()) {}
TileBox::TileBox() : Box(std::make_unique<TileLayout>()) {}

void Box::SetWindowAndParent(Window* window, Box* parent, bool init) {
  // Children first, then the box itself.
  for (Control* child : items_)
    child->SetWindowAndParent(window, this, init);
  Control::SetWindowAndParent(window, parent, init);
}

// Both sizes fixed: the layout is not consulted. Otherwise the cached estimate is returned until
// re_estimate_ is set again. For example, available {100, 50} with padding {2, 3, 4, 5} lets the
// children measure in {94, 42}.
platform::SIZE Box::MeasureSize(platform::SIZE available) {
  if (fixed_width_ != kLengthAuto && fixed_height_ != kLengthAuto)
    return {fixed_width_, fixed_height_};
  if (!re_estimate_)
    return estimated_size_;
  const platform::RECT padding = layout_->GetPadding();
  const platform::SIZE s = layout_->MeasureChildren(
      items_, {available.cx - padding.left - padding.right,
               available.cy - padding.top - padding.bottom});
  re_estimate_ = false;
  platform::SIZE result{fixed_width_ == kLengthAuto ? s.cx : fixed_width_,
                        fixed_height_ == kLengthAuto ? s.cy : fixed_height_};
  // re_estimate_ stays set while any visible child with an auto dimension still asks to be
  // estimated again, so the next call measures anew rather than returning the cache.
  for (Control* child : items_) {
    if (!child->IsVisible())
      continue;
    if ((child->GetFixedWidth() == kLengthAuto || child->GetFixedHeight() == kLengthAuto) &&
        child->IsReEstimateSize()) {
      re_estimate_ = true;
      break;
    }
  }
  estimated_size_ = result;
  return result;
}

void Box::SetPos(platform::RECT rect) {
  // The control's SetPos runs first so that pos_ already holds the new rect when the inner rect is
  // derived from it.
  Control::SetPos(rect);
  if (items_.empty())
    return;
  const platform::RECT padding = layout_->GetPadding();
  const platform::RECT inner{pos_.left + padding.left, pos_.top + padding.top,
                             pos_.right - padding.right, pos_.bottom - padding.bottom};
  layout_->PlaceChildren(items_, inner);
}

// Children get the box's resulting visibility, not the argument, so a box that stays hidden keeps
// them hidden.
void Box::SetInnerVisible(bool visible) {
  Control::SetInnerVisible(visible);
  for (Control* child : items_)
    child->SetInnerVisible(IsVisible());
}

void Box::SetVisible(bool visible) {
  Control::SetVisible(visible);
  for (Control* child : items_)
    child->SetInnerVisible(IsVisible());
}

// An unchanged state returns early: no child is touched and nothing is invalidated.
void Box::SetEnabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  Control::SetEnabled(enabled);
  for (Control* child : items_)
    child->SetEnabled(enabled);
  Invalidate();
}

// The flags are checked first: a hidden or disabled box fails the whole subtree. In a hit test the
// point must lie in pos_; with mouse child off only the box itself is tested. With me first, the
// box is tried before its children; if it fails and no child matches, the result is null without
// trying the box again.
Control* Box::FindControl(const FindControlTest& test, void* data, uint32_t flags,
                          platform::POINT scroll_pos) {
  if ((flags & kFindVisible) && !IsVisible())
    return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled())
    return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  const platform::POINT* point = static_cast<const platform::POINT*>(data);
  if (hit_test) {
    if (!point || !platform::PtInRect(pos_, *point))
      return nullptr;
    if (!mouse_child_)
      return Control::FindControl(test, data, flags, scroll_pos);
  }
  const bool me_first = (flags & kFindMeFirst) != 0;
  if (me_first) {
    if (Control* found = Control::FindControl(test, data, flags, scroll_pos))
      return found;
  }
  const platform::RECT padding = layout_->GetPadding();
  const platform::RECT inner{pos_.left + padding.left, pos_.top + padding.top,
                             pos_.right - padding.right, pos_.bottom - padding.bottom};
  // In a hit test the point is shifted by the scroll position before a child sees it: {15, 15}
  // with scroll {0, 30} is tested at {15, 45}. A hit is kept only for a floating child or when the
  // unshifted point is inside the padding.
  auto try_child = [&](Control* child) -> Control* {
    if (!hit_test)
      return child->FindControl(test, data, flags, {0, 0});
    platform::POINT shifted{point->x + scroll_pos.x, point->y + scroll_pos.y};
    Control* found = child->FindControl(test, &shifted, flags, {0, 0});
    if (!found)
      return nullptr;
    if (found->IsFloat() || platform::PtInRect(inner, *point))
      return found;
    return nullptr;
  };
  // A copy: a test may change the tree.
  const std::vector<Control*> children = items_;
  // Top first walks backwards, so the child painted last (over the others) is found first.
  if (flags & kFindTopFirst) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (Control* found = try_child(*it))
        return found;
    }
  } else {
    for (Control* child : children) {
      if (Control* found = try_child(child))
        return found;
    }
  }
  if (me_first)
    return nullptr;
  return Control::FindControl(test, data, flags, scroll_pos);
}

// Returns false as soon as the box's own handlers do. When they leave *result false, the layout's
// bubbled handlers are skipped; otherwise those handlers decide the outcome.
bool Box::RunBubbledHandlers(EventArgs* args, bool* result) {
  if (!RunHandlers(bubbled_handlers_, args, result))
    return false;
  return !*result || RunHandlers(layout_bubbled_handlers_, args, result);
}

void Box::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (layout_->SetAttribute(name, value))
    return;
  // Only the exact text "true" turns it on; any other value turns it off.
  if (name == L"mousechild")
    SetMouseChildEnabled(value == L"true");
  else
    Control::SetAttribute(name, value);
}

void Box::PaintChildren(IRenderContext* context, const platform::RECT& dirty) {
  platform::RECT unused;
  // Nothing is painted when the dirty rect misses the box.
  if (!platform::IntersectRect(&unused, dirty, pos_))
    return;
  for (Control* child : items_) {
    if (child->IsVisible())
      child->Paint(context, dirty);
  }
}

void Box::LoadImageFromCache() {
  Control::LoadImageFromCache();
  for (Control* child : items_)
    child->LoadImageFromCache();
}

void Box::UnloadImage() {
  Control::UnloadImage();
  for (Control* child : items_)
    child->UnloadImage();
}

void Box::ClearImages() {
  Control::ClearImages();
  for (Control* child : items_)
    child->ClearImages();
}

int Box::NearestSelectable(int index, bool forward) {
  const int count = static_cast<int>(items_.size());
  if (count == 0)
    return -1;
  // An index past either end is clamped: 10 with four items starts at 3.
  const int start = std::clamp(index, 0, count - 1);
  auto selectable = [this](int i) {
    Control* c = items_[i];
    return c->IsListItem() && c->IsVisible() && c->IsEnabled();
  };
  if (forward) {
    for (int i = start; i < count; ++i) {
      if (selectable(i))
        return i;
    }
    return -1;
  }
  // Backwards searches start..0, and when that finds nothing it falls back to a forward search
  // from 0, which may return an index after |index|. With only item 3 selectable, index 1
  // backwards gives 3.
  for (int i = start; i >= 0; --i) {
    if (selectable(i))
      return i;
  }
  return NearestSelectable(0, true);
}

Control* Box::GetItemAt(size_t index) const {
  return index < items_.size() ? items_[index] : nullptr;
}

int Box::GetItemIndex(Control* control) const {
  auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// |index| is the final position after removal: moving a in [a, b, c] to 2 gives [b, c, a]. It must
// be below the count.
bool Box::SetItemIndex(Control* control, size_t index) {
  const int current = GetItemIndex(control);
  if (current < 0 || index >= items_.size())
    return false;
  items_.erase(items_.begin() + current);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), control);
  RequestLayout();
  return true;
}

bool Box::Add(std::unique_ptr<Control> control) {
  return AddAt(std::move(control), items_.size());
}

// |index| may equal the count, which appends. After the release the box holds the child only as a
// raw pointer in items_.
bool Box::AddAt(std::unique_ptr<Control> control, size_t index) {
  assert(thread_checker_.CalledOnValidThread());
  if (!control || index > items_.size())
    return false;
  Control* child = control.release();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), child);
  // With a window the window adopts the child; without one only the parent is set.
  if (window_)
    window_->AdoptControls(child, this);
  else
    child->SetWindowAndParent(nullptr, this, false);
  // A visible box asks for layout; a hidden one only hides the child's inner visibility.
  if (IsVisible())
    RequestLayout();
  else
    child->SetInnerVisible(false);
  return true;
}

void Box::DisposeChild(Control* control) {
  // With auto destroy off, the caller keeps the child; nothing is done to it.
  if (!auto_destroy_)
    return;
  // Deferred destroy needs a window; without one the child is deleted at once even when deferred
  // is on.
  if (delayed_destroy_ && window_) {
    // Detached now, destroyed from the message loop: it may be running a
    // handler of its own.
    control->SetWindowAndParent(window_, nullptr, false);
    window_->QueueForCleanup(control);
  } else {
    delete control;
  }
}

bool Box::Remove(Control* control) {
  assert(thread_checker_.CalledOnValidThread());
  // A null or unlisted control gives -1 and is refused; AddAt never lists null.
  const int index = GetItemIndex(control);
  if (!control || index < 0)
    return false;
  RequestLayout();
  items_.erase(items_.begin() + index);
  DisposeChild(control);
  return true;
}

bool Box::RemoveAt(size_t index) {
  Control* control = GetItemAt(index);
  return control ? Remove(control) : false;
}

void Box::RemoveAll() {
  // items_ is emptied before any child is disposed, then layout is requested once for all of them.
  std::vector<Control*> children;
  children.swap(items_);
  for (Control* child : children)
    DisposeChild(child);
  RequestLayout();
}

void Box::ResetLayout(std::unique_ptr<Layout> layout) {
  // A null layout keeps the current one; otherwise the old layout is destroyed and replaced.
  if (!layout)
    return;
  layout_ = std::move(layout);
  layout_->SetOwner(this);
}

platform::RECT Box::GetContentRect() const {
  const platform::RECT padding = layout_->GetPadding();
  const platform::RECT pos = GetPos(true);
  return {pos.left + padding.left, pos.top + padding.top, pos.right - padding.right,
          pos.bottom - padding.bottom};
}

void Box::AddBubbledHandler(EventType type, EventCallback callback) {
  // Handlers accumulate per event type in the order added.
  bubbled_handlers_[type].push_back(std::move(callback));
}

void Box::AddLayoutBubbledHandler(EventType type, EventCallback callback) {
  layout_bubbled_handlers_[type].push_back(std::move(callback));
}

}  // namespace ui
