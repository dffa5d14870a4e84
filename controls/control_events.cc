// The control's side of event routing: its handlers, the default reaction to
// input, and what it passes on to its parent.
#include <cassert>
#include <memory>
#include <utility>

#include "controls/box.h"
#include "controls/control.h"
#include "platform/message_queue.h"
#include "platform/rect.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"

namespace ui {

// --- Control: events ------------------------------------------------------

void Control::AddEventHandler(EventType type, EventCallback callback) {
  // Handlers for one type pile up in the order they are added; adding never replaces an earlier
  // one, and there is no matching removal here.
  handlers_[type].push_back(std::move(callback));
}

// Layout handlers run in DispatchEvent only after the ordinary handlers for the same event, and
// only if those left the result true.
void Control::AddLayoutEventHandler(EventType type, EventCallback callback) {
  layout_handlers_[type].push_back(std::move(callback));
}

// The key picks which end to report; PlayBkAnimation runs the handlers under key 1 once a
// background picture has finished its play count.
void Control::AddAnimationEndHandler(int key, EventCallback callback) {
  animation_end_handlers_[key].push_back(std::move(callback));
}

// Builds the arguments with this control as sender, so DispatchEvent runs its own handlers and not
// the bubbled ones. A mouse point of exactly (0, 0) counts as unset and is swapped for the
// window's last mouse position, so a real click at the origin is reported at that position too.
void Control::SendEvent(EventType type, platform::WPARAM w_param, platform::LPARAM l_param,
                        wchar_t key_char, float pressure, platform::POINT mouse_point) {
  EventArgs args;
  args.type = type;
  args.sender = this;
  args.timestamp = platform::GetTickCount();
  args.key_char = key_char;
  args.w_param = w_param;
  args.l_param = l_param;
  args.pressure = pressure;
  args.mouse_point = mouse_point;
  if (mouse_point.x == 0 && mouse_point.y == 0 && window_)
    args.mouse_point = window_->LastMousePos();
  DispatchEvent(&args);
}

// The handlers for the exact type run first, then those for kEventAll. Each list overwrites
// |result|, so when both exist the kEventAll list decides. An empty map returns true and leaves
// |result| as it was. A false return means a handler destroyed this control, and the caller must
// not touch any member after that.
bool Control::RunHandlers(const EventMap& map, EventArgs* args, bool* result) {
  if (map.empty())
    return true;
  std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
  for (EventType key : {args->type, kEventAll}) {
    auto it = map.find(key);
    if (it == map.end())
      continue;
    // A copy: a handler may attach handlers or destroy this control.
    const EventCallbackList list = it->second;
    *result = RunEventCallbacks(list, args);
    if (alive.expired())
      return false;
  }
  return true;
}

// Types up to kEventInternalKillFocus skip every handler and go straight to the default reaction,
// so this relies on the order of the enum. Own and layout handlers run only when this control is
// the sender. Events arriving from a child keep the child as sender and reach only the bubbled
// handlers. The default reaction runs only while the result is still true.
void Control::DispatchEvent(EventArgs* args) {
  assert(thread_checker_.CalledOnValidThread());
  if (args->type <= kEventInternalKillFocus) {
    HandleEvent(args);
    return;
  }
  bool result = true;
  if (args->sender == this) {
    if (!RunHandlers(handlers_, args, &result))
      return;
    if (result && !RunHandlers(layout_handlers_, args, &result))
      return;
  }
  // A false return ends dispatch here, before the default reaction.
  if (!RunBubbledHandlers(args, &result))
    return;
  if (result)
    HandleEvent(args);
}

// Anything this control does not consume goes to the parent's DispatchEvent with the original
// sender kept. That is why the parent treats it as bubbled and skips its own handlers.
void Control::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  auto to_parent = [this, args] {
    if (parent_)
      parent_->DispatchEvent(args);
  };
  // With the mouse disabled, mouse events pass through untouched, as if this control were not
  // there.
  if (!mouse_enabled_ && IsMouseEvent(type)) {
    to_parent();
    return;
  }
  switch (type) {
    // A disabled hand cursor falls back to the arrow. A cursor type not listed leaves the shape at
    // 0, and the parent chooses instead.
    case kEventSetCursor: {
      int shape = 0;
      switch (cursor_type_) {
        case CursorType::kHand:
          shape = IsEnabled() ? platform::IDC_HAND : platform::IDC_ARROW;
          break;
        case CursorType::kArrow:
          shape = platform::IDC_ARROW;
          break;
        case CursorType::kIBeam:
          shape = platform::IDC_IBEAM;
          break;
      }
      if (shape == 0) {
        to_parent();
        return;
      }
      platform::SetCursor(platform::LoadCursorW(nullptr, shape));
      return;
    }
    case kEventInternalSetFocus:
      SetHotAlpha(255);
      SetState(ControlState::kHot);
      focused_ = true;
      Invalidate();
      return;
    case kEventInternalKillFocus:
      SetHotAlpha(0);
      SetState(ControlState::kNormal);
      focused_ = false;
      Invalidate();
      return;
    // A menu is raised only for an enabled control that has a context menu and a window. Otherwise
    // the request climbs to the parent.
    case kEventInternalMenu:
      if (IsEnabled() && context_menu_ && window_) {
        window_->NotifyControl(this, kEventMouseMenu, args->w_param, args->l_param);
        return;
      }
      to_parent();
      return;
    // An enter bubbled from a child counts only if the new hover control is this control or lies
    // beneath it, found by walking up its parents. Without a hover control the event is dropped.
    // The parent is told only if OnMouseEnter did not destroy this control.
    case kEventMouseEnter: {
      if (args->sender != this && window_) {
        Control* hover = window_->NewHoverControl();
        if (!hover)
          return;
        bool inside = false;
        for (Control* c = hover; c; c = c->GetParent()) {
          if (c == this) {
            inside = true;
            break;
          }
        }
        if (!inside)
          return;
      }
      std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
      OnMouseEnter(args);
      if (!alive.expired())
        to_parent();
      return;
    }
    // A leave bubbled from a child is ignored while the pointer is still over this control or a
    // descendant. Unlike enter, a missing hover control counts as having left.
    case kEventMouseLeave: {
      if (args->sender != this && window_) {
        for (Control* c = window_->NewHoverControl(); c; c = c->GetParent()) {
          if (c == this)
            return;  // Still inside.
        }
      }
      std::weak_ptr<nbase::WeakFlag> alive = AcquireWeakFlag();
      OnMouseLeave(args);
      if (!alive.expired())
        to_parent();
      return;
    }
    // A double click is handled exactly like a press.
    case kEventMouseButtonDown:
    case kEventInternalDoubleClick:
      OnButtonDown(args);
      return;
    case kEventMouseButtonUp:
      OnButtonUp(args);
      return;
    // Pointer events act as button presses only when receive_pointer_ is set; otherwise the parent
    // gets them.
    case kEventPointDown:
    case kEventPointUp:
      if (receive_pointer_) {
        if (type == kEventPointDown)
          OnButtonDown(args);
        else
          OnButtonUp(args);
        return;
      }
      to_parent();
      return;
    default:
      to_parent();
      return;
  }
}

// Only a Normal state turns Hot, so a pushed or disabled control keeps its state. The hot
// animation and repaint happen only when there is a hot colour or image to show.
bool Control::OnMouseEnter(EventArgs*) {
  if (!IsEnabled() || state_ != ControlState::kNormal)
    return false;
  state_ = ControlState::kHot;
  if (HasHotState()) {
    animations_.MouseEnter();
    Invalidate();
  }
  return true;
}

// The mirror of OnMouseEnter: only Hot returns to Normal.
bool Control::OnMouseLeave(EventArgs*) {
  if (!IsEnabled() || state_ != ControlState::kHot)
    return false;
  state_ = ControlState::kNormal;
  if (HasHotState()) {
    animations_.MouseLeave();
    Invalidate();
  }
  return true;
}

// Any enabled state becomes Pushed. mouse_pressed_ lets OnButtonUp ignore a release with no
// matching press.
bool Control::OnButtonDown(EventArgs*) {
  if (!IsEnabled())
    return false;
  state_ = ControlState::kPushed;
  mouse_pressed_ = true;
  Invalidate();
  return true;
}

// The hot fade is stopped before the new alpha is set. A release outside the control resets it to
// Normal with no activation. A release inside activates it, ending Normal after a pointer-up but
// Hot at full alpha after a mouse-up.
bool Control::OnButtonUp(EventArgs* args) {
  if (!mouse_pressed_)
    return false;
  mouse_pressed_ = false;
  if (AnimationPlayer* hot = animations_.Find(AnimationKind::kHot))
    hot->Stop();
  Invalidate();
  if (!IsPointInScrolled(args->mouse_point)) {
    state_ = ControlState::kNormal;
    hot_alpha_ = 0;
    return false;
  }
  if (args->type == kEventPointUp) {
    state_ = ControlState::kNormal;
    hot_alpha_ = 0;
  } else {
    state_ = ControlState::kHot;
    hot_alpha_ = 255;
  }
  Activate();
  return true;
}

bool Control::HasHotState() {
  return state_colors_.HasHotColor() || state_images_.HasHotImage();
}

}  // namespace ui
