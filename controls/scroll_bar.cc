/*
 * Implements the scroll bar control on top of Control: range and position live here, and the part
 * rectangles come from ComputeScrollBarParts, recomputed on every SetPos, which is why the range,
 * position and button setters call SetPos with the current rectangle. A press on a button or the
 * rail steps at once and starts a repeating timer; OnRepeatTick then repeats the step after a
 * delay, or applies the thumb drag that mouse moves measured. With an owner box set, steps,
 * positions, focus and unhandled events go to that box; without one the bar moves its own
 * position. Painting picks each part's picture by state, falling back to hot and normal.
 */
#include "controls/scroll_bar.h"

#include <algorithm>
#include <cstdio>

#include "controls/family_attributes.h"
#include "controls/scroll_box.h"
#include "controls/timer_manager.h"
#include "platform/rect.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/window.h"

namespace ui {

namespace {

// Zero or negative width or height counts as empty, so the all-zero thumb of a bar too short for
// one is empty.
bool Empty(const platform::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Defaults are those of a vertical bar: fixed width 16 and fixed height 0, the pair SetHorizontal
// swaps.
ScrollBar::ScrollBar() {
  fixed_width_ = 16;
  fixed_height_ = 0;
  float_ = true;
  button_up_on_focus_loss_ = true;
}

ScrollBar::~ScrollBar() = default;

ScrollBarGeometry ScrollBar::Geometry() const {
  ScrollBarGeometry g;
  g.bar = pos_;
  g.horizontal = horizontal_;
  // Thickness is the fixed size across the bar, so a vertical bar's buttons are squares of
  // fixed_width_.
  g.thickness = horizontal_ ? fixed_height_ : fixed_width_;
  g.show_button1 = show_button1_;
  g.show_button2 = show_button2_;
  g.range = range_;
  g.position = position_;
  g.thumb_min_length = thumb_min_length_;
  return g;
}

void ScrollBar::SetPos(platform::RECT rect) {
  Control::SetPos(rect);
  // Parts come from the new rectangle with the current range and position; setters that change
  // only those pass pos_ back in to refresh them.
  parts_ = ComputeScrollBarParts(Geometry());
}

void ScrollBar::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  // Visibility as IsVisible reports it is compared before and after, so layout is requested only
  // when it actually flips.
  const bool was_visible = IsVisible();
  visible_ = visible;
  if (!visible && window_ && window_->FocusControl() == this)
    window_->SetFocusControl(nullptr);
  // A bar lies over its box: only its own place changes.
  if (was_visible != IsVisible())
    RequestOwnLayout();
  Invalidate();
}

void ScrollBar::SetEnabled(bool enabled) {
  Control::SetEnabled(enabled);
  // Enabling sets every part to normal, dropping any hot state until the next mouse enter.
  SetPartStates(enabled ? ControlState::kNormal : ControlState::kDisabled);
}

void ScrollBar::SetFocus() {
  // The owner box takes focus in place of its bar.
  if (owner_)
    owner_->SetFocus();
  else
    Control::SetFocus();
}

void ScrollBar::SetPartStates(ControlState state) {
  button1_state_ = button2_state_ = thumb_state_ = state;
}

void ScrollBar::SetScrollRange(int64_t range) {
  // Example: range 100 with position 80 set to 50 lowers the position to 50; a negative range
  // becomes 0 and hides the bar. A non-zero range fades the bar in only when it is not auto-hidden
  // and currently hidden.
  range = std::max<int64_t>(range, 0);
  if (range == range_)
    return;
  range_ = range;
  position_ = std::min(position_, range_);
  if (range_ == 0)
    SetVisible(false);
  else if (!auto_hide_ && !IsVisible())
    SetFadeVisible(true);
  SetPos(pos_);
}

void ScrollBar::SetScrollPos(int64_t position) {
  // Example: with range 300, -5 becomes 0 and 400 becomes 300; an unchanged value skips the
  // relayout and repaint.
  position = std::clamp<int64_t>(position, 0, range_);
  if (position == position_)
    return;
  position_ = position;
  SetPos(pos_);
  Invalidate();
}

void ScrollBar::SetHorizontal(bool horizontal) {
  if (horizontal == horizontal_)
    return;
  horizontal_ = horizontal;
  // The fixed size moves to the other axis only when the new axis has none, so a vertical 16 by 0
  // bar becomes 0 by 16; a fixed height already set is kept.
  if (horizontal_ && fixed_height_ == 0) {
    fixed_width_ = 0;
    fixed_height_ = 16;
  } else if (!horizontal_ && fixed_width_ == 0) {
    fixed_width_ = 16;
    fixed_height_ = 0;
  }
  // The owner box lays out its bars itself; a standalone bar asks its ancestors.
  if (owner_)
    owner_->RequestLayout();
  else
    RequestAncestorLayout();
}

void ScrollBar::SetShowButton1(bool show) {
  show_button1_ = show;
  SetPos(pos_);
}

void ScrollBar::SetShowButton2(bool show) {
  show_button2_ = show;
  SetPos(pos_);
}

void ScrollBar::SetAttribute(const std::wstring& name, const std::wstring& value) {
  static const struct {
    const wchar_t* prefix;
    Part part;
  } kParts[] = {{L"button1", Part::kButton1}, {L"button2", Part::kButton2},
                {L"thumb", Part::kThumb},     {L"rail", Part::kRail},
                {L"bk", Part::kBackground}};
  static const struct {
    const wchar_t* name;
    ControlState state;
  } kStates[] = {{L"normal", ControlState::kNormal},
                 {L"hot", ControlState::kHot},
                 {L"pushed", ControlState::kPushed},
                 {L"disabled", ControlState::kDisabled}};
  for (const auto& p : kParts) {
    for (const auto& s : kStates) {
      // Image attributes are prefix, state and 'image', such as 'thumbhotimage' or
      // 'bkdisabledimage': five parts by four states.
      if (name == std::wstring(p.prefix) + s.name + L"image") {
        images_[p.part][s.state].SetImageString(value);
        Invalidate();
        return;
      }
    }
  }
  if (name == L"hor") {
    SetHorizontal(attr::Bool(value));
  } else if (name == L"linesize") {
    // Line size and minimum thumb length are given unscaled and pass through
    // SharedResources::ScaleInt.
    line_size_ = SharedResources::ScaleInt(attr::Int(value));
  } else if (name == L"thumbminlength") {
    thumb_min_length_ = SharedResources::ScaleInt(attr::Int(value));
  } else if (name == L"range") {
    // Range and value go through their setters, so a value is clamped to the range in force when
    // it is read: with the default range of 100, a value of 150 read before a range of 300 ends up
    // as 100.
    SetScrollRange(attr::Int(value));
  } else if (name == L"value") {
    SetScrollPos(attr::Int(value));
  } else if (name == L"showbutton1") {
    SetShowButton1(attr::Bool(value));
  } else if (name == L"showbutton2") {
    SetShowButton2(attr::Bool(value));
  } else if (name == L"autohidescroll") {
    auto_hide_ = attr::Bool(value);
  } else {
    Control::SetAttribute(name, value);
  }
}

void ScrollBar::ClearImages() {
  Control::ClearImages();
  // Only the loaded pictures are released; the records stay in the map.
  for (auto& [part, states] : images_) {
    for (auto& [state, record] : states)
      record.set_picture(nullptr);
  }
}

void ScrollBar::LineStep(bool forward) {
  // With an owner the box decides the step size; alone, the bar moves by line_size_ and
  // SetScrollPos clamps the result to [0, range].
  if (owner_) {
    if (horizontal_)
      forward ? owner_->LineRight() : owner_->LineLeft();
    else
      forward ? owner_->LineDown() : owner_->LineUp();
  } else {
    SetScrollPos(position_ + (forward ? line_size_ : -line_size_));
  }
}

void ScrollBar::PageStep(bool forward) {
  if (owner_) {
    if (horizontal_)
      forward ? owner_->PageRight() : owner_->PageLeft();
    else
      forward ? owner_->PageDown() : owner_->PageUp();
  } else {
    // A page is the bar's own length along its axis: a vertical bar 200 pixels tall pages by 200.
    const int page = horizontal_ ? pos_.right - pos_.left : pos_.bottom - pos_.top;
    SetScrollPos(position_ + (forward ? page : -page));
  }
}

void ScrollBar::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // With mouse input turned off, mouse events pass straight to the owner box and the bar itself
  // does nothing with them.
  if (!mouse_enabled_ && IsMouseEvent(type)) {
    if (owner_)
      owner_->DispatchEvent(args);
    return;
  }
  const platform::POINT p = args->mouse_point;
  switch (type) {
    case kEventMouseButtonDown:
    case kEventInternalDoubleClick:
    case kEventPointDown: {
      if (!IsEnabled())
        return;
      // Any earlier repeat is cancelled before a new timer is scheduled on the same flag, so one
      // repeat timer runs per press; button up cancels it through that flag.
      repeat_count_ = 0;
      drag_offset_ = 0;
      repeat_flag_.Cancel();
      TimerManager::GetInstance()->ScheduleTimer(
          repeat_flag_.AcquireWeakFlag(), [this] { OnRepeatTick(); }, kRepeatMs, -1);
      // A step can reach the owner box and run code that destroys this bar; the weak flag shows
      // whether the bar still exists before OnButtonDown runs.
      std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
      if (platform::PtInRect(parts_.button1, p)) {
        button1_state_ = ControlState::kPushed;
        LineStep(false);
      } else if (platform::PtInRect(parts_.button2, p)) {
        button2_state_ = ControlState::kPushed;
        LineStep(true);
      } else if (platform::PtInRect(parts_.thumb, p)) {
        thumb_state_ = ControlState::kPushed;
        SetMousePressed(true);
        drag_start_point_ = p;
        drag_start_position_ = position_;
      } else if (!Empty(parts_.thumb) || range_ > 0) {
        const bool before = horizontal_ ? p.x < parts_.thumb.left : p.y < parts_.thumb.top;
        PageStep(!before);
      }
      if (!alive.expired())
        OnButtonDown(args);
      return;
    }
    case kEventMouseMove:
    case kEventPointMove: {
      // Moves only record the drag offset; the position is applied on the next repeat tick.
      if (!IsMousePressed() || thumb_state_ != ControlState::kPushed)
        return;
      const ScrollBarGeometry g = Geometry();
      const int track = ScrollBarTrack(g, parts_);
      if (track != 0) {
        const int64_t moved = horizontal_ ? p.x - drag_start_point_.x : p.y - drag_start_point_.y;
        // Pixels scale by range over track: with track 101 and range 300, a 10 pixel drag gives 10
        // * 300 / 101 = 29. A zero track keeps the last offset.
        drag_offset_ = moved * range_ / track;
      }
      return;
    }
    case kEventMouseButtonUp:
    case kEventPointUp: {
      // Release ends any repeat and drag; a released thumb turns hot when the pointer is still
      // over the bar, and only the first pushed part found is reset.
      repeat_count_ = 0;
      drag_offset_ = 0;
      repeat_flag_.Cancel();
      if (thumb_state_ == ControlState::kPushed) {
        thumb_state_ = platform::PtInRect(pos_, p) ? ControlState::kHot : ControlState::kNormal;
        Invalidate();
      } else if (button1_state_ == ControlState::kPushed) {
        button1_state_ = ControlState::kNormal;
        Invalidate();
      } else if (button2_state_ == ControlState::kPushed) {
        button2_state_ = ControlState::kNormal;
        Invalidate();
      }
      OnButtonUp(args);
      return;
    }
    case kEventMouseEnter:
    case kEventMouseLeave: {
      // The owner sees enter and leave after the bar, unless handling them destroyed the bar.
      std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
      if (type == kEventMouseEnter)
        OnMouseEnter(args);
      else
        OnMouseLeave(args);
      if (!alive.expired() && owner_)
        owner_->DispatchEvent(args);
      return;
    }
    // Cursor handling stays with the base control; every other unlisted event goes to the owner
    // box.
    case kEventSetCursor:
      Control::HandleEvent(args);
      return;
    default:
      if (owner_)
        owner_->DispatchEvent(args);
      return;
  }
}

// During a thumb drag each tick sets the position to the drag start plus the offset, with no
// delay. Held buttons and the rail wait: ticks 1 to 5 do nothing, so the first repeat comes on
// tick 6, about 300 ms after the press, which already stepped once.
void ScrollBar::OnRepeatTick() {
  ++repeat_count_;
  if (thumb_state_ == ControlState::kPushed) {
    const int64_t target = drag_start_position_ + drag_offset_;
    if (owner_) {
      if (horizontal_)
        owner_->SetScrollPosX(target);
      else
        owner_->SetScrollPosY(target);
    } else {
      SetScrollPos(target);
    }
    return;
  }
  if (repeat_count_ <= kRepeatDelayTicks)
    return;
  if (button1_state_ == ControlState::kPushed) {
    LineStep(false);
  } else if (button2_state_ == ControlState::kPushed) {
    LineStep(true);
  } else if (window_) {
    // The rail: page towards the pointer until the thumb reaches it.
    const platform::POINT p = window_->LastMousePos();
    const int at = horizontal_ ? p.x : p.y;
    const int start = horizontal_ ? parts_.thumb.left : parts_.thumb.top;
    const int end = horizontal_ ? parts_.thumb.right : parts_.thumb.bottom;
    // Paging stops once the pointer lies within the thumb.
    if (at < start)
      PageStep(false);
    else if (at >= end)
      PageStep(true);
  }
}

// Parts turn hot on entry and normal on leave, but not during a thumb drag, which keeps its pushed
// look.
bool ScrollBar::OnMouseEnter(EventArgs* args) {
  const bool changed = Control::OnMouseEnter(args);
  if (IsEnabled() && thumb_state_ != ControlState::kPushed)
    SetPartStates(ControlState::kHot);
  Invalidate();
  return changed;
}

bool ScrollBar::OnMouseLeave(EventArgs* args) {
  const bool changed = Control::OnMouseLeave(args);
  if (IsEnabled() && thumb_state_ != ControlState::kPushed)
    SetPartStates(ControlState::kNormal);
  Invalidate();
  return changed;
}

bool ScrollBar::OnButtonUp(EventArgs* args) {
  const bool result = Control::OnButtonUp(args);
  // With auto-hide, the bar fades out when released outside its owner box.
  if (auto_hide_ && owner_ && !platform::PtInRect(owner_->GetPos(), args->mouse_point))
    SetFadeVisible(false);
  return result;
}

// Image destinations are relative to the bar: with the bar at (100, 50), a thumb at {100, 116,
// 116, 183} gives dest='0,66,16,133'.
std::wstring ScrollBar::DestString(const platform::RECT& r) const {
  wchar_t buffer[96];
  std::swprintf(buffer, 96, L"destscale='false' dest='%d,%d,%d,%d'", r.left - pos_.left,
                r.top - pos_.top, r.right - pos_.left, r.bottom - pos_.top);
  return buffer;
}

bool ScrollBar::DrawPartImage(IRenderContext* context, Part part, ControlState state,
                              const platform::RECT& where) {
  // False when the part has no picture for this state or its file is empty; otherwise whatever
  // DrawImage returns.
  auto p = images_.find(part);
  if (p == images_.end())
    return false;
  auto s = p->second.find(state);
  if (s == p->second.end() || s->second.image_spec().file.empty())
    return false;
  return DrawImage(context, &s->second, DestString(where));
}

bool ScrollBar::PaintPart(IRenderContext* context, Part part, ControlState state,
                          const platform::RECT& where) {
  // Pictures are tried in order: disabled then normal; pushed, hot, normal; hot then normal. While
  // the thumb is dragged, parts in normal state also draw hot.
  if (state == ControlState::kDisabled) {
    return DrawPartImage(context, part, ControlState::kDisabled, where) ||
           DrawPartImage(context, part, ControlState::kNormal, where);
  }
  if (state == ControlState::kPushed) {
    return DrawPartImage(context, part, ControlState::kPushed, where) ||
           DrawPartImage(context, part, ControlState::kHot, where) ||
           DrawPartImage(context, part, ControlState::kNormal, where);
  }
  if (state == ControlState::kHot || thumb_state_ == ControlState::kPushed) {
    return DrawPartImage(context, part, ControlState::kHot, where) ||
           DrawPartImage(context, part, ControlState::kNormal, where);
  }
  return DrawPartImage(context, part, ControlState::kNormal, where);
}

void ScrollBar::PaintLayers(IRenderContext* context, const platform::RECT& dirty) {
  // Nothing paints unless the dirty rectangle meets the bar; paint_rect_ keeps the overlap.
  if (!platform::IntersectRect(&paint_rect_, dirty, pos_))
    return;
  // Background by the bar's own state, with the hot fade of the base.
  if (images_.count(Part::kBackground)) {
    auto& bk = images_[Part::kBackground];
    ControlState s = state_;
    // A missing pushed picture falls back to hot, then any missing non-normal picture to normal.
    if (s == ControlState::kPushed && bk[s].image_spec().file.empty())
      s = ControlState::kHot;
    if (s != ControlState::kNormal && bk[s].image_spec().file.empty())
      s = ControlState::kNormal;
    if (!bk[s].image_spec().file.empty())
      DrawImage(context, &bk[s]);
  }
  if (show_button1_)
    PaintPart(context, Part::kButton1, button1_state_, parts_.button1);
  if (show_button2_)
    PaintPart(context, Part::kButton2, button2_state_, parts_.button2);
  // A bar too short for a thumb paints only its background and buttons.
  if (Empty(parts_.thumb))
    return;
  ControlState thumb = thumb_state_;
  // A pushed thumb without a pushed picture falls back to hot, then normal; a drawn pushed picture
  // ends the thumb.
  if (thumb == ControlState::kPushed && !DrawPartImage(context, Part::kThumb, thumb, parts_.thumb))
    thumb = ControlState::kHot;
  if (thumb != ControlState::kPushed) {
    if (!DrawPartImage(context, Part::kThumb, thumb, parts_.thumb))
      DrawPartImage(context, Part::kThumb, ControlState::kNormal, parts_.thumb);
  }
  // The grip: a square of the bar's thickness on the middle of the thumb.
  platform::RECT rail = parts_.thumb;
  if (horizontal_) {
    const int side = rail.bottom - rail.top;
    rail.left = (parts_.thumb.left + parts_.thumb.right) / 2 - side / 2;
    rail.right = rail.left + side;
  } else {
    const int side = rail.right - rail.left;
    // For a thumb from 66 to 133 on a 16-wide bar: top = 99 - 8 = 91, bottom 107.
    rail.top = (parts_.thumb.top + parts_.thumb.bottom) / 2 - side / 2;
    rail.bottom = rail.top + side;
  }
  // The grip follows the thumb's state through PaintPart's fallbacks.
  PaintPart(context, Part::kRail, thumb_state_, rail);
}

}  // namespace ui
