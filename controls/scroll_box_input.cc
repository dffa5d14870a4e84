// How a scrollable box moves: line, page and edge steps, and the input that
// asks for them (wheel, keys, dragging).
#include <algorithm>
#include <cstdlib>

#include "controls/scroll_box.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"

namespace ui {

// --- Steps -----------------------------------------------------------------

int ScrollableBox::LineStep(int unit, int delta) const {
  // A unit of 0 falls back to 20. A delta of -1 means the whole unit, and a smaller delta replaces
  // it. With unit 30, a wheel delta of 120 gives 30 and a delta of 10 gives 10.
  const int step = unit == 0 ? 20 : unit;
  return delta != -1 && delta < step ? delta : step;
}

void ScrollableBox::LineUp(int delta, bool animate) {
  const platform::SIZE p = GetScrollPos();
  // Already at the top, so there is nothing to do.
  if (p.cy < 1)
    return;
  const int step = LineStep(vertical_unit_, delta);
  if (!animate) {
    SetScrollPos({p.cx, std::max(p.cy - step, 0)});
    return;
  }
  int target = p.cy - step;
  // A running step that is also heading up is extended from its end, so quick notches add up. The
  // target is not clamped here, because SetScrollPos clamps each frame and stops at the edge.
  if (scroll_animation_.IsPlaying() && scroll_animation_.GetEndValue() <= p.cy)
    target = scroll_animation_.GetEndValue() - step;
  AnimateScrollY(p.cy, target);
}

void ScrollableBox::LineDown(int delta, bool animate) {
  const platform::SIZE p = GetScrollPos();
  // Already at the end of the range, so there is nothing to do.
  if (p.cy >= GetScrollRange().cy)
    return;
  const int step = LineStep(vertical_unit_, delta);
  if (!animate) {
    SetScrollPos({p.cx, std::max(p.cy + step, 0)});
    return;
  }
  int target = p.cy + step;
  // From position 0, a first notch aims at 30, and a second one while that is still playing aims
  // at 60.
  if (scroll_animation_.IsPlaying() && scroll_animation_.GetEndValue() >= p.cy)
    target = scroll_animation_.GetEndValue() + step;
  AnimateScrollY(p.cy, target);
}

void ScrollableBox::AnimateScrollY(int from, int to) {
  // Full speed at once, easing out over the second half; the player picks
  // the time from the distance.
  scroll_animation_.Init();
  scroll_animation_.SetStartValue(from);
  scroll_animation_.SetEndValue(to);
  scroll_animation_.SetSpeedUpRatio(0);
  scroll_animation_.SetSpeedDownRatio(0.5);
  scroll_animation_.SetDecelerationFactor(-0.012);
  // Each frame goes through SetScrollPosY, so the clamping and the stop at the edges apply to
  // every value.
  scroll_animation_.SetCallback(MakeWeakCallback([this](int value) { SetScrollPosY(value); }));
  scroll_animation_.Start();
}

void ScrollableBox::LineLeft(int delta) {
  const platform::SIZE p = GetScrollPos();
  if (p.cx < 1)
    return;
  // Only the lower end is clamped here, and there is no animation horizontally.
  SetScrollPos({std::max(p.cx - LineStep(horizontal_unit_, delta), 0), p.cy});
}

void ScrollableBox::LineRight(int delta) {
  const platform::SIZE p = GetScrollPos();
  if (p.cx >= GetScrollRange().cx)
    return;
  SetScrollPos({std::max(p.cx + LineStep(horizontal_unit_, delta), 0), p.cy});
}

int ScrollableBox::PageHeight() const {
  const platform::RECT padding = layout_->GetPadding();
  // The padded height less a horizontal bar that has a range. For a box 200 high with no padding,
  // a page is 200.
  int page = pos_.bottom - pos_.top - padding.top - padding.bottom;
  if (horizontal_ && horizontal_->GetScrollRange() > 0)
    page -= horizontal_->GetFixedHeight();
  return page;
}

int ScrollableBox::PageWidth() const {
  const platform::RECT padding = layout_->GetPadding();
  // Only the padding is removed; the vertical bar's width is not.
  return pos_.right - pos_.left - padding.left - padding.right;
}

void ScrollableBox::PageUp() {
  const platform::SIZE p = GetScrollPos();
  // Not clamped here: SetScrollPos keeps the result in [0, range]. Paging down twice from 0 in a
  // range of 400 ends at 400.
  SetScrollPos({p.cx, p.cy - PageHeight()});
}

void ScrollableBox::PageDown() {
  const platform::SIZE p = GetScrollPos();
  SetScrollPos({p.cx, p.cy + PageHeight()});
}

void ScrollableBox::PageLeft() {
  const platform::SIZE p = GetScrollPos();
  SetScrollPos({std::max(p.cx - PageWidth(), 0), p.cy});
}

void ScrollableBox::PageRight() {
  const platform::SIZE p = GetScrollPos();
  SetScrollPos({p.cx + PageWidth(), p.cy});
}

void ScrollableBox::ScrollToTop() { SetScrollPos({GetScrollPos().cx, 0}); }

void ScrollableBox::ScrollToLeftEdge() { SetScrollPos({0, GetScrollPos().cy}); }

void ScrollableBox::ScrollToRightEdge() { SetScrollPos({GetScrollRange().cx, GetScrollPos().cy}); }

void ScrollableBox::ScrollToBottom(bool arrange, bool animate) {
  // Lays the box out again first, so the range reflects the current content.
  if (arrange)
    SetPos(pos_);
  const platform::SIZE range = GetScrollRange();
  if (animate && range.cy > 0) {
    // The distance still to cover, less any render offset already in place. For example, range 400
    // at position 0 with no offset gives 400, and the animation starts at -400.
    const int d = range.cy - GetScrollPos().cy - render_offset_.y;
    if (d > 0) {
      // Painting shifts by minus the render offset: the content starts where
      // it was and glides up to the end.
      offset_animation_.Init();
      offset_animation_.SetStartValue(-d);
      offset_animation_.SetEndValue(0);
      offset_animation_.SetAccelerationFactor(0.003);
      offset_animation_.SetSpeedUpRatio(0.3);
      offset_animation_.SetSpeedDownRatio(0.7);
      offset_animation_.SetMaxTotalMillSeconds(650);
      offset_animation_.SetCallback(MakeWeakCallback([this](int value) { SetRenderOffsetY(value); }));
      offset_animation_.Start();
    }
  }
  // The position jumps to the end at once, and only the painted offset glides.
  SetScrollPos({GetScrollPos().cx, range.cy});
}

void ScrollableBox::DragScrollUp(int delta) {
  const platform::SIZE p = GetScrollPos();
  // The guards skip calls at the edges, and SetScrollPos clamps any overshoot.
  if (p.cy > 0)
    SetScrollPos({p.cx, p.cy - delta});
}

void ScrollableBox::DragScrollDown(int delta) {
  const platform::SIZE p = GetScrollPos();
  if (p.cy < GetScrollRange().cy)
    SetScrollPos({p.cx, p.cy + delta});
}

// --- Input -----------------------------------------------------------------

void ScrollableBox::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // With the mouse disabled, mouse events go to the parent and this box ignores them.
  if (!mouse_enabled_ && IsMouseEvent(type)) {
    if (parent_)
      parent_->DispatchEvent(args);
    return;
  }
  // The vertical bar takes the input while it can scroll. The horizontal one gets it only
  // otherwise.
  if (vertical_ && vertical_->GetScrollRange() > 0 && vertical_->IsEnabled()) {
    switch (type) {
      case kEventKeyDown:
        switch (args->key_char) {
          case platform::VK_PRIOR: PageUp(); return;
          case platform::VK_NEXT: PageDown(); return;
          case platform::VK_END: ScrollToBottom(true, true); return;
          case platform::VK_HOME: ScrollToTop(); return;
          case platform::VK_UP: LineUp(); return;
          case platform::VK_DOWN: LineDown(); return;
          default: break;
        }
        // Other keys fall through to Box::HandleEvent.
        break;
      case kEventMouseScrollWheel: {
        const int delta = static_cast<int>(static_cast<intptr_t>(args->w_param));
        // A positive value scrolls up. Zero counts as down, and it moves nothing because the step
        // becomes 0. For example, -120 calls LineDown(120), which steps one unit.
        if (delta <= 0)
          LineDown(std::abs(delta));
        else
          LineUp(delta);
        return;
      }
      case kEventTouchDown:
      case kEventPointDown:
        if (IsEnabled()) {
          SetMousePressed(true);
          last_drag_point_ = args->mouse_point;
        }
        return;
      case kEventTouchMove:
      case kEventPointMove: {
        if (!IsMousePressed())
          return;
        // The drag is measured from the last event, not from the press.
        const int dy = args->mouse_point.y - last_drag_point_.y;
        if (dy == 0)
          return;
        last_drag_point_ = args->mouse_point;
        // Content follows the finger: moving up from y 150 to 130 gives dy = -20 and scrolls down
        // by 20.
        if (dy < 0)
          DragScrollDown(-dy);
        else
          DragScrollUp(dy);
        return;
      }
      case kEventTouchUp:
      case kEventPointUp:
        if (IsMousePressed()) {
          SetMousePressed(false);
          last_drag_point_ = args->mouse_point;
        }
        return;
      default:
        break;
    }
  } else if (horizontal_ && horizontal_->GetScrollRange() > 0 && horizontal_->IsEnabled()) {
    switch (type) {
      case kEventKeyDown:
        switch (args->key_char) {
          case platform::VK_PRIOR: PageLeft(); return;
          case platform::VK_NEXT: PageRight(); return;
          case platform::VK_END: ScrollToRightEdge(); return;
          case platform::VK_HOME: ScrollToLeftEdge(); return;
          case platform::VK_UP: LineLeft(); return;
          case platform::VK_DOWN: LineRight(); return;
          default: break;
        }
        break;
      // Horizontally, only keys and the wheel scroll.
      case kEventMouseScrollWheel: {
        const int delta = static_cast<int>(static_cast<intptr_t>(args->w_param));
        if (delta <= 0)
          LineRight(std::abs(delta));
        else
          LineLeft(delta);
        return;
      }
      default:
        break;
    }
  }
  // Events not handled above go to the box's default handling.
  Box::HandleEvent(args);
}

bool ScrollableBox::OnMouseEnter(EventArgs* args) {
  const bool result = Box::OnMouseEnter(args);
  for (ScrollBar* bar : {vertical_.get(), horizontal_.get()}) {
    // Only auto-hiding bars that can scroll and are enabled fade in.
    if (bar && bar->GetScrollRange() > 0 && bar->IsEnabled() && bar->IsAutoHide())
      bar->SetFadeVisible(true);
  }
  return result;
}

bool ScrollableBox::OnMouseLeave(EventArgs* args) {
  const bool result = Box::OnMouseLeave(args);
  for (ScrollBar* bar : {vertical_.get(), horizontal_.get()}) {
    if (bar && bar->GetScrollRange() > 0 && bar->IsEnabled() && bar->IsAutoHide() &&
        bar->GetThumbState() == ControlState::kNormal)
      bar->SetFadeVisible(false);
  }
  return result;
}

}  // namespace ui
