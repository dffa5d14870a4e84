// The window's built-in reactions to native messages: input routed to
// controls, focus, capture, hover and tooltips, and the delayed clean-up.
#include <algorithm>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "ui_foundation/window/control_table.h"
#include "ui_foundation/window/window.h"

namespace ui {

using namespace platform;

namespace {

// Each half of the packed value is cast to a signed 16-bit number, so points left of or above the
// client area come out negative. For example, 0xFFFF in the low half gives x = -1.
POINT PointFromLParam(LPARAM lparam) {
  return POINT{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT kReflect = 0x2000;
// Hover delay, in milliseconds, passed to TrackMouseEvent.
constexpr WPARAM kDefaultHoverMs = 400;

}  // namespace

// Filters see each message first. A filter that claims a message ends dispatch, except for
// WM_MOUSEMOVE, which goes on so that hover state stays current. Cases that leave handled false
// let the caller apply its default handling.
LRESULT Window::DoHandleMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  // A filter may detach itself (or others) while it runs.
  for (IUIMessageFilter* filter : std::vector<IUIMessageFilter*>(filters_)) {
    // Loops over a copy, so this check skips any filter that an earlier filter removed.
    if (std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) continue;
    bool filtered = false;
    const LRESULT result = filter->FilterMessage(message, wparam, lparam, filtered);
    if (filtered && message != WM_MOUSEMOVE) {
      handled = true;
      return result;
    }
  }

  switch (message) {
    case WM_SIZE: {
      if (focus_) SendTo(focus_, kEventWindowSize);
      if (root_) root_->RequestOwnLayout();
      if (wparam == SIZE_MAXIMIZED) MaximizedOrRestored(true);
      else if (wparam == SIZE_RESTORED) MaximizedOrRestored(false);
      handled = true;
      return 0;
    }
    case WM_PAINT:
      Paint();
      handled = true;
      return 0;
    case WM_ERASEBKGND:
      handled = true;
      // Reports the background as erased, so the system does not clear it before Paint draws.
      return 1;
    // Ends hover and every held press, so no control stays pressed after the window closes.
    // Because handled stays false, the default close still runs.
    case WM_CLOSE: {
      if (hover_) SendTo(hover_, kEventMouseLeave);
      if (click_) SendTo(click_, kEventMouseButtonUp);
      if (touch_) SendTo(touch_, kEventMouseButtonUp);
      if (pointer_) SendTo(pointer_, kEventMouseButtonUp);
      ReleaseCapture();
      SetFocusControl(nullptr);
      if (HWND owner = GetWindow(hwnd_, GW_OWNER)) platform::SetFocus(owner);
      return 0;
    }
    case WM_SETCURSOR: {
      if ((lparam & 0xFFFF) != HTCLIENT) return 0;
      // While a press is held, the cursor the pressed control chose is kept; returning 1 stops the
      // default from resetting it.
      if (click_ || touch_ || pointer_) {
        handled = true;
        return 1;
      }
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd_, &p);
      last_mouse_pos_ = p;
      if (Control* c = FindControlAt(p)) {
        SendTo(c, kEventSetCursor, wparam, lparam);
        handled = true;
        return 1;
      }
      return 0;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      // Native child windows are not used on this platform: nothing to reflect to.
      (void)kReflect;
      return 0;
    }
    case WM_KILLFOCUS: {
      last_mouse_pos_ = PointFromLParam(lparam);
      // A pointer press comes first, then a touch press, then a mouse click.
      Control* holder = pointer_ ? pointer_ : touch_ ? touch_ : click_;
      // Only controls that opt in get a button-up when focus is lost, and all three press slots
      // are cleared together.
      if (holder && holder->IsButtonUpOnFocusLoss()) {
        ReleaseCapture();
        SendTo(holder, kEventMouseButtonUp);
        click_ = touch_ = pointer_ = nullptr;
      }
      return 0;
    }
    case WM_CONTEXTMENU: {
      POINT p = PointFromLParam(lparam);
      if (hwnd_) ScreenToClient(hwnd_, &p);
      last_mouse_pos_ = p;
      // The menu event goes only to a control holding a mouse press. Its LPARAM carries the
      // control itself.
      if (Control* c = click_) {
        ReleaseCapture();
        click_ = nullptr;
        SendTo(c, kEventInternalMenu, wparam, reinterpret_cast<LPARAM>(c));
      }
      return 0;
    }
    case WM_KEYDOWN: {
      if (!focus_) return 0;
      if (wparam == static_cast<WPARAM>(VK_TAB)) {
        if (focus_->IsVisible() && focus_->IsEnabled() && WantsTab(focus_)) return 0;
        // The high bit of the key state means Shift is down, which moves focus backwards.
        MoveFocusByTab((GetKeyState(VK_SHIFT) & 0x8000) == 0);
        return 0;
      }
      // Remembers the target, so the key-up reaches the control that got the key-down even if
      // focus moves in between.
      key_ = focus_;
      SendTo(focus_, kEventKeyDown, wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    }
    case WM_KEYUP: {
      if (!key_) return 0;
      Control* c = key_;
      // Cleared before sending, so a handler that re-enters sees no stale target.
      key_ = nullptr;
      SendTo(c, kEventKeyUp, wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    }
    case WM_CHAR:
      if (focus_) SendTo(focus_, kEventChar, wparam, lparam, static_cast<wchar_t>(wparam));
      return 0;
    case WM_IME_STARTCOMPOSITION:
      if (focus_) SendTo(focus_, kEventImeStartComposition, wparam, lparam);
      return 0;
    case WM_IME_ENDCOMPOSITION:
      if (focus_) SendTo(focus_, kEventImeEndComposition, wparam, lparam);
      return 0;
    case WM_MOUSEMOVE: {
      if (touch_ || pointer_) return 0;
      // Tracking is re-armed on the next move. The hover and leave handlers both clear the flag.
      if (!mouse_tracking_ && hwnd_) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = hwnd_;
        track.dwHoverTime = kDefaultHoverMs;
        TrackMouseEvent(&track);
        mouse_tracking_ = true;
      }
      const POINT p = PointFromLParam(lparam);
      last_mouse_pos_ = p;
      // False when the control under the pointer belongs to another window; no move is sent then.
      if (!HandleMouseEnterLeave(p, wparam, lparam)) return 0;
      // A pressed control keeps getting moves while dragging, even off its bounds.
      if (click_) SendTo(click_, kEventMouseMove, wparam, lparam);
      else if (new_hover_) SendTo(new_hover_, kEventMouseMove, wparam, lparam);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (touch_ || pointer_) return 0;
      if (hwnd_) platform::SetFocus(hwnd_);
      const POINT p = PointFromLParam(lparam);
      last_mouse_pos_ = p;
      Control* c = FindControlAt(p);
      if (!c || c->GetWindow() != this) return 0;
      click_ = c;
      // SetFocus may run handlers that destroy c; the weak flag tells, and then no capture or
      // event follows.
      std::weak_ptr<nbase::WeakFlag> alive = c->AcquireWeakFlag();
      c->SetFocus();
      if (alive.expired()) return 0;
      SetCapture();
      const EventType type = message == WM_LBUTTONDOWN   ? kEventMouseButtonDown
                             : message == WM_RBUTTONDOWN ? kEventMouseRightButtonDown
                                                         : kEventInternalDoubleClick;
      SendTo(c, type, wparam, lparam);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      last_mouse_pos_ = PointFromLParam(lparam);
      // Capture is released even when no press was recorded.
      ReleaseCapture();
      if (!click_) return 0;
      Control* c = click_;
      // Only the left button ends the press; after a right-up, click_ stays set.
      if (message == WM_LBUTTONUP) {
        click_ = nullptr;
        SendTo(c, kEventMouseButtonUp, wparam, lparam);
      } else {
        SendTo(c, kEventMouseRightButtonUp, wparam, lparam);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      POINT p = PointFromLParam(lparam);
      if (hwnd_) ScreenToClient(hwnd_, &p);
      last_mouse_pos_ = p;
      if (Control* c = FindControlAt(p)) {
        // The wheel delta is the signed high word. It is widened through intptr_t so a negative
        // step such as -120 keeps its sign inside WPARAM.
        const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        SendTo(c, kEventMouseScrollWheel, static_cast<WPARAM>(static_cast<intptr_t>(delta)), lparam);
      }
      return 0;
    }
    case WM_MOUSEHOVER: {
      mouse_tracking_ = false;
      const POINT p = PointFromLParam(lparam);
      Control* c = FindControlAt(p);
      if (!c) return 0;
      // The hover event goes to hover_, while the tooltip comes from the control found at the
      // point.
      if (hover_) SendTo(hover_, kEventMouseHover, wparam, lparam);
      UpdateToolTip(c);
      handled = true;
      return 0;
    }
    case WM_MOUSELEAVE: {
      HideToolTip();
      // A hover ends tracking, yet the pointer may leave with no move in
      // between: the hover control still needs its leave.
      if (mouse_tracking_ || hover_) {
        mouse_tracking_ = false;
        // 0xFFFFFFFF unpacks to (-1, -1), above and left of the client area. This lets
        // HandleMouseEnterLeave send hover_ its leave.
        SendMessageW(hwnd_, WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFFFFFF));
      }
      // The synthetic move re-armed tracking; it is cleared again because the pointer has left.
      mouse_tracking_ = false;
      return 0;
    }
    case kCleanupMessage:
      // Deletes the controls queued for clean-up here, once the queue reaches this message.
      DeleteCleanupControls();
      handled = true;
      return 0;
    default:
      return 0;
  }
}

bool Window::HandleMouseEnterLeave(const POINT& point, WPARAM wparam, LPARAM lparam) {
  Control* found = FindControlAt(point);
  // Recorded even when the method returns false, so the move handler can use it.
  new_hover_ = found;
  if (found && found->GetWindow() != this) return false;
  if (hover_ != found && hover_) {
    Control* old = hover_;
    // Cleared before sending, so a handler that re-enters sees no stale hover. The leave always
    // precedes the new control's enter.
    hover_ = nullptr;
    SendTo(old, kEventMouseLeave, wparam, lparam);
    HideToolTip();
  }
  if (found && found != hover_) {
    hover_ = found;
    SendTo(found, kEventMouseEnter, wparam, lparam);
  }
  return true;
}

void Window::UpdateToolTip(Control* control) {
  const std::wstring text = control->GetToolTipText();
  // An empty tooltip text hides any tooltip already shown.
  if (text.empty() || !hwnd_) {
    HideToolTip();
    return;
  }
  // Below the pointer, as system tooltips sit.
  POINT at = last_mouse_pos_;
  // last_mouse_pos_ is in client coordinates; the tooltip needs screen ones. The tooltip is then
  // placed 20 pixels lower.
  ClientToScreen(hwnd_, &at);
  at.y += 20;
  ShowTooltip(hwnd_, text, at, control->GetToolTipWidth());
  // Lets HideToolTip skip the platform call when nothing is shown.
  tooltip_shown_ = true;
}

void Window::HideToolTip() {
  if (hwnd_ && tooltip_shown_) HideTooltip(hwnd_);
  tooltip_shown_ = false;
}

}  // namespace ui
