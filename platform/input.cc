/*
 * Simulated desktop input state and the Win32-style input calls built on it. Backends report raw
 * events (pointer motion, buttons, wheel, keys, modifiers, activation) to the On* functions. These
 * update one Desktop record (focus, active window, capture, pointer-over window, key states, click
 * and drag state) and queue the matching messages on each window's queue. DefaultInput turns some
 * of those messages back into actions such as drags, maximizing and context menus. The public
 * calls read and change the same record. D() checks that each access comes from one thread; only
 * the cursor position is kept in an atomic, usable from any thread.
 */
#include "platform/input.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/desktop_policy.h"
#include "platform/native_backend.h"
#include "platform/rect.h"
#include "platform/thread_checker.h"
#include "platform/thread_queue.h"
#include "platform/window_table.h"

namespace platform {

using internal::CallProc;
using internal::CurrentBackend;
using internal::FindWindow;
using internal::Window;

namespace internal {

namespace {

// The one timer id used on a window for hover detection; SetTimer and KillTimer both use it.
constexpr UINT_PTR kHoverTimerId = 0xFFFF0001u;
// A second press counts as a double click only within 500 ms and 2 pixels on each axis of the
// first.
constexpr DWORD kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;  // Pixels either way, as SM_CXDOUBLECLK / 2.
constexpr int kHoverSlop = 2;
// Values for the non-client right-button messages, defined here.
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;

// Any thread: x in the high half, y in the low one.
std::atomic<uint64_t> g_cursor{0};

struct Desktop {
  ThreadChecker checker;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND over = nullptr;
  std::array<uint8_t, 256> keys{};  // 0x80 down, 0x01 toggled.
  int cursor_shape = IDC_ARROW;
  struct {
    HWND hwnd = nullptr;
    Button button = Button::kLeft;
    bool client = true;
    DWORD time = 0;
    // The press that the next press is compared with; a null hwnd means no sequence is open.
    POINT pt;
  } last_click;
  struct {
    HWND hwnd = nullptr;
    LRESULT hit = 0;
    POINT start;
    RECT start_rect;
  } drag;
  // Text of recent key presses, by the slot stored in the key message's scan
  // code bits, for TranslateMessage.
  std::array<std::wstring, 256> key_text;
  // A uint8_t, so it wraps from 255 to 0 and reuses slots in turn.
  uint8_t next_key_slot = 0;
};

// Created on first use and never freed; the thread check runs on every access.
Desktop& D() {
  static auto* desktop = new Desktop();
  DSKM_DCHECK_CALLED_ON_VALID_THREAD(desktop->checker);
  return *desktop;
}

// Builds MK_* flags from the key states. Alt has no flag here.
WPARAM MouseKeys() {
  const auto& k = D().keys;
  WPARAM mk = 0;
  if (k[VK_LBUTTON] & 0x80)
    mk |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80)
    mk |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80)
    mk |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80)
    mk |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80)
    mk |= MK_CONTROL;
  return mk;
}

// The message goes to the window's own queue as input, carrying the screen point and time.
void Queue(const std::shared_ptr<Window>& w, UINT message, WPARAM wparam, LPARAM lparam,
           POINT screen, DWORD time) {
  MSG msg;
  msg.hwnd = w->hwnd;
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  msg.time = time;
  msg.pt = screen;
  w->queue->QueueInput(msg);
}

bool Accepts(const std::shared_ptr<Window>& w) {
  return w && w->visible && !w->minimized && !(w->style & WS_DISABLED);
}

// Acts only when TME_LEAVE was requested. Leave and hover tracking both end, so the window must
// call TrackMouseEvent again.
void PostLeave(HWND hwnd) {
  auto w = FindWindow(hwnd);
  if (!w || !(w->track_flags & TME_LEAVE))
    return;
  w->track_flags &= ~(TME_LEAVE | TME_HOVER);
  KillTimer(hwnd, kHoverTimerId);
  PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

// Fires once. WM_MOUSEHOVER is posted only while hover is still tracked and the pointer is still
// over the window, with coordinates relative to the window rect.
void HoverTimer(HWND hwnd, UINT, UINT_PTR, DWORD) {
  KillTimer(hwnd, kHoverTimerId);
  auto w = FindWindow(hwnd);
  if (!w || !(w->track_flags & TME_HOVER) || D().over != hwnd)
    return;
  w->track_flags &= ~TME_HOVER;
  POINT p = CursorPosition();
  PostMessageW(hwnd, WM_MOUSEHOVER, MouseKeys(),
               MakeLParam(p.x - w->rect.left, p.y - w->rect.top));
}

void RestartHover(const std::shared_ptr<Window>& w, POINT screen) {
  w->hover_origin = screen;
  SetTimer(w->hwnd, kHoverTimerId, w->hover_ms, HoverTimer);
}

// Limits come from WM_GETMINMAXINFO, starting from 1x1 up to twice the virtual screen. A caption
// drag moves the rect by the delta. An edge drag moves that edge and keeps the opposite one,
// clamped to the limits. Example: left edge, start_rect {100, 100, 400, 300}, dx 250, min width
// 100: the width would be 50, so it becomes 100 and left = 300.
void DragTo(POINT p) {
  auto& drag = D().drag;
  auto w = FindWindow(drag.hwnd);
  if (!w)
    return;
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = {1, 1};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN) * 2,
                        GetSystemMetrics(SM_CYVIRTUALSCREEN) * 2};
  CallProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  int dx = p.x - drag.start.x;
  int dy = p.y - drag.start.y;
  RECT r = drag.start_rect;
  LRESULT hit = drag.hit;
  if (hit == HTCAPTION) {
    OffsetRect(&r, dx, dy);
  } else {
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    int min_w = mmi.ptMinTrackSize.x, max_w = mmi.ptMaxTrackSize.x;
    int min_h = mmi.ptMinTrackSize.y, max_h = mmi.ptMaxTrackSize.y;
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
      r.left = r.right - clamp(r.right - (r.left + dx), min_w, max_w);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
      r.right = r.left + clamp(r.right + dx - r.left, min_w, max_w);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
      r.top = r.bottom - clamp(r.bottom - (r.top + dy), min_h, max_h);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
      r.bottom = r.top + clamp(r.bottom + dy - r.top, min_h, max_h);
  }
  SetWindowPos(w->hwnd, nullptr, r.left, r.top, RectWidth(r), RectHeight(r),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The drag is cleared before ReleaseCapture and WM_EXITSIZEMOVE, so their handlers see no drag
// running.
void EndDrag() {
  HWND hwnd = D().drag.hwnd;
  D().drag.hwnd = nullptr;
  if (D().capture == hwnd)
    ReleaseCapture();
  if (auto w = FindWindow(hwnd))
    CallProc(w, WM_EXITSIZEMOVE, 0, 0);
}

// The new focus is stored before any message goes out. WM_SETFOCUS is sent only if focus is still
// `hwnd` after the WM_KILLFOCUS handler ran.
void SetFocusTo(HWND hwnd) {
  HWND old = D().focus;
  if (old == hwnd)
    return;
  D().focus = hwnd;
  if (auto w = FindWindow(old))
    CallProc(w, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (auto w = FindWindow(hwnd)) {
    if (D().focus == hwnd) {
      CurrentBackend()->Focus(w.get());
      CallProc(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
  }
}

}  // namespace

POINT CursorPosition() {
  uint64_t packed = g_cursor.load(std::memory_order_relaxed);
  // The casts through int32_t restore negative values. Example: x = -5 is stored as 0xFFFFFFFB in
  // the high half and read back as -5.
  return POINT{static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)),
               static_cast<int32_t>(static_cast<uint32_t>(packed))};
}

void SetCursorPosition(POINT p) {
  g_cursor.store((static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) |
                     static_cast<uint32_t>(p.y),
                 std::memory_order_relaxed);
}

// WM_NCACTIVATE and WM_ACTIVATE go to the old window first, then to the new one if it is still
// active after the old window's handlers. A null window clears focus. Otherwise focus moves to the
// window itself unless it already has it.
void SetActive(const std::shared_ptr<Window>& w, WPARAM how) {
  HWND hwnd = w ? w->hwnd : nullptr;
  HWND old = D().active;
  if (old != hwnd) {
    D().active = hwnd;
    if (auto o = FindWindow(old)) {
      CallProc(o, WM_NCACTIVATE, 0, 0);
      CallProc(o, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    if (w && D().active == hwnd) {
      CallProc(w, WM_NCACTIVATE, 1, 0);
      CallProc(w, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
    }
  }
  if (!w) {
    SetFocusTo(nullptr);
    return;
  }
  if (D().active == hwnd && D().focus != hwnd)
    SetFocusTo(hwnd);
}

// Clears every Desktop reference to the window: drag, capture (releasing the backend grab),
// pointer-over, click sequence, focus and active. Its tooltip is hidden when it has a native side.
void ForgetWindowInput(Window* window) {
  // Message-only windows (every loop thread has one) never take input.
  if (window->message_only)
    return;
  HWND hwnd = window->hwnd;
  auto& d = D();
  if (d.drag.hwnd == hwnd)
    d.drag.hwnd = nullptr;
  if (d.capture == hwnd) {
    d.capture = nullptr;
    CurrentBackend()->GrabPointer(nullptr);
  }
  if (d.over == hwnd)
    d.over = nullptr;
  if (d.last_click.hwnd == hwnd)
    d.last_click.hwnd = nullptr;
  if (d.focus == hwnd)
    d.focus = nullptr;
  if (d.active == hwnd) {
    d.active = nullptr;
    // Activation passes to the owner, as when an owned dialog closes.
    auto owner = FindWindow(window->parent);
    if (owner && owner->visible && !owner->minimized && !(owner->style & WS_DISABLED) &&
        !owner->message_only)
      SetActive(owner, WA_ACTIVE);
  }
  if (window->native)
    CurrentBackend()->HideTooltip(window);
}

// During a drag, every motion goes to DragTo. With capture, the captured window gets HTCLIENT
// without a hit test, and the over window is not changed. Otherwise a change of over window posts
// a leave to the old one. IsWindow is checked again because the WM_NCHITTEST handler may destroy
// the window.
void OnPointerMotion(HWND under, POINT screen, DWORD time) {
  SetCursorPosition(screen);
  auto& d = D();
  if (d.drag.hwnd) {
    DragTo(screen);
    return;
  }
  HWND target = d.capture ? d.capture : under;
  if (!d.capture && d.over != target) {
    PostLeave(d.over);
    d.over = target;
  }
  auto w = FindWindow(target);
  if (!Accepts(w))
    return;
  LRESULT hit = d.capture ? HTCLIENT : CallProc(w, WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y));
  if (!IsWindow(target))
    return;
  CallProc(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MakeLParam(static_cast<int>(hit), WM_MOUSEMOVE));
  if (hit == HTCLIENT) {
    Queue(w, WM_MOUSEMOVE, MouseKeys(),
          MakeLParam(screen.x - w->rect.left, screen.y - w->rect.top), screen, time);
  } else if (hit != HTNOWHERE && hit != HTTRANSPARENT) {
    Queue(w, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MakeLParam(screen.x, screen.y), screen, time);
  }
  // Hover restarts once the pointer moves more than 2 pixels from where hover timing began.
  if ((w->track_flags & TME_HOVER) &&
      (std::abs(screen.x - w->hover_origin.x) > kHoverSlop ||
       std::abs(screen.y - w->hover_origin.y) > kHoverSlop)) {
    RestartHover(w, screen);
  }
}

// The button state is recorded even when no window takes the event. During a drag, only the left
// release ends it; every other button event is dropped.
void OnButton(HWND under, Button button, bool down, POINT screen, DWORD time) {
  SetCursorPosition(screen);
  auto& d = D();
  int vk = button == Button::kLeft ? VK_LBUTTON : button == Button::kRight ? VK_RBUTTON : VK_MBUTTON;
  d.keys[vk] = down ? 0x80 : 0;
  if (d.drag.hwnd) {
    if (!down && button == Button::kLeft)
      EndDrag();
    return;
  }
  HWND target = d.capture ? d.capture : under;
  auto w = FindWindow(target);
  if (!Accepts(w))
    return;
  LRESULT hit = d.capture ? HTCLIENT : CallProc(w, WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y));
  if (!IsWindow(target) || hit == HTNOWHERE || hit == HTTRANSPARENT)
    return;
  // Windows with WS_EX_NOACTIVATE, and the active window itself, are not raised or activated by a
  // press.
  if (down && d.active != target && !(w->ex_style & WS_EX_NOACTIVATE)) {
    // A window activated by a click comes to the top, as on the system.
    Restack(w.get(), nullptr);
    SetActive(w, WA_CLICKACTIVE);
  }
  if (!IsWindow(target))
    return;
  bool client = hit == HTCLIENT;
  bool dbl = false;
  if (down) {
    auto& last = d.last_click;
    // The time difference is unsigned, so a time earlier than the last press wraps to a large
    // value and gives no double click. Example: a press at t = 1000 at (50, 50), then one at t =
    // 1400 at (51, 52), is a double click.
    dbl = (w->class_style & CS_DBLCLKS) && last.hwnd == target && last.button == button &&
          last.client == client && time - last.time <= kDoubleClickMs &&
          std::abs(screen.x - last.pt.x) <= kDoubleClickSlop &&
          std::abs(screen.y - last.pt.y) <= kDoubleClickSlop;
    // A double click ends the sequence: a third click starts a new one.
    last.hwnd = dbl ? nullptr : target;
    last.button = button;
    last.client = client;
    last.time = time;
    last.pt = screen;
  }
  UINT message;
  if (client) {
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT kDbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    int i = static_cast<int>(button);
    message = !down ? kUp[i] : dbl ? kDbl[i] : kDown[i];
    Queue(w, message, MouseKeys(), MakeLParam(screen.x - w->rect.left, screen.y - w->rect.top),
          screen, time);
    return;
  }
  // In the non-client area, the middle button gives no message and the right button has no double
  // click.
  if (button == Button::kLeft)
    message = !down ? WM_NCLBUTTONUP : dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN;
  else if (button == Button::kRight)
    message = down ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP;
  else
    return;
  Queue(w, message, static_cast<WPARAM>(hit), MakeLParam(screen.x, screen.y), screen, time);
}

void OnWheel(HWND under, int delta, POINT screen, DWORD time) {
  SetCursorPosition(screen);
  // Wheel goes to the focus window, as Win32 does.
  HWND target = D().focus ? D().focus : under;
  auto w = FindWindow(target);
  if (!Accepts(w))
    return;
  // The delta is kept as a signed 16-bit value in the high word. Example: -120 becomes 0xFF88
  // above the MK_* flags.
  WPARAM wparam = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) |
                  MouseKeys();
  Queue(w, WM_MOUSEWHEEL, wparam, MakeLParam(screen.x, screen.y), screen, time);
}

void OnPointerLeft(HWND window) {
  auto& d = D();
  // Ignored during capture or a drag, and for a window the pointer is not recorded over.
  if (d.capture || d.drag.hwnd || d.over != window)
    return;
  PostLeave(window);
  d.over = nullptr;
}

// Each assignment sets the down bit and clears the toggle bit.
void OnModifiers(bool shift, bool control, bool alt) {
  auto& k = D().keys;
  k[VK_SHIFT] = shift ? 0x80 : 0;
  k[VK_CONTROL] = control ? 0x80 : 0;
  k[VK_MENU] = alt ? 0x80 : 0;
}

void OnKey(UINT virtual_key, bool down, const std::wstring& text, DWORD time) {
  auto& d = D();
  uint8_t& state = d.keys[virtual_key & 0xFF];
  // The toggle flips only on a fresh press, not on a repeat while the key is already down. Key
  // states update even when no window takes the key.
  if (down) {
    if (!(state & 0x80))
      state ^= 0x01;  // Toggles on each press, as caps lock does.
    state |= 0x80;
  } else {
    state &= ~0x80;
  }
  HWND target = d.focus ? d.focus : d.active;
  auto w = FindWindow(target);
  if (!Accepts(w))
    return;
  uint8_t slot = d.next_key_slot++;
  d.key_text[slot] = down ? text : std::wstring();
  // A key pressed with Alt held gives the SYS messages, except the Alt key itself.
  bool alt = (d.keys[VK_MENU] & 0x80) && virtual_key != VK_MENU;
  UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, the text slot in bits 16 to 23, and for a release bits 30 and 31 (previous
  // state and transition) set.
  LPARAM lparam = 1 | (static_cast<LPARAM>(slot) << 16) | (down ? 0 : static_cast<LPARAM>(0xC0000000u));
  Queue(w, message, virtual_key, lparam, CursorPosition(), time);
}

bool TranslateKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
    return false;
  auto slot = static_cast<uint8_t>((msg.lParam >> 16) & 0xFF);
  // The text is taken out of its slot, so translating the same message again posts nothing.
  std::wstring text = std::move(D().key_text[slot]);
  D().key_text[slot].clear();
  if (text.empty())
    return false;
  UINT message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // One message per wchar_t, so a surrogate pair posts two.
  for (wchar_t c : text)
    PostMessageW(msg.hwnd, message, static_cast<WPARAM>(c), 1);
  return true;
}

void OnImeComposition(bool start) {
  auto& d = D();
  auto w = FindWindow(d.focus ? d.focus : d.active);
  if (!Accepts(w))
    return;
  Queue(w, start ? WM_IME_STARTCOMPOSITION : WM_IME_ENDCOMPOSITION, 0, 0, CursorPosition(),
        static_cast<DWORD>(NowMs()));
}

// A null or unknown handle deactivates; a hidden or disabled window is ignored.
void OnActivated(HWND window) {
  auto w = FindWindow(window);
  if (w && (!w->visible || (w->style & WS_DISABLED)))
    return;
  SetActive(w, WA_ACTIVE);
}

// Returns true for the messages it handles, with *result 0 unless set. A handle with no window
// record returns false.
bool DefaultInput(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  auto w = FindWindow(hwnd);
  if (!w)
    return false;
  switch (message) {
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off. Any other command is taken as handled and
      // does nothing.
      switch (wparam & 0xFFF0) {
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return true;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          return true;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return true;
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          return true;
      }
      return true;
    case WM_NCLBUTTONDOWN: {
      LRESULT hit = static_cast<LRESULT>(wparam);
      bool movable = hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
      if (!movable || w->maximized || w->minimized)
        return true;
      // The 16-bit coordinates are sign-extended, so negative screen positions survive.
      POINT p{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
      if (!(D().keys[VK_LBUTTON] & 0x80))
        return true;  // Released already: nothing to drag.
      CallProc(w, WM_ENTERSIZEMOVE, 0, 0);
      // A backend that runs the move or size itself has finished it by the time this returns.
      // Otherwise capture is taken and OnPointerMotion drives DragTo until the left release calls
      // EndDrag.
      if (CurrentBackend()->BeginMoveSize(w.get(), hit, p)) {
        CallProc(w, WM_EXITSIZEMOVE, 0, 0);
        return true;
      }
      D().drag.hwnd = hwnd;
      D().drag.hit = hit;
      D().drag.start = p;
      D().drag.start_rect = w->rect;
      SetCapture(hwnd);
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wparam == HTCAPTION)
        ShowWindow(hwnd, w->maximized ? SW_RESTORE : SW_SHOWMAXIMIZED);
      return true;
    case WM_RBUTTONUP: {
      POINT p = CursorPosition();
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MakeLParam(p.x, p.y));
      return true;
    }
    case WM_SETCURSOR:
      // The low word is the hit-test code; only the client area gets the arrow.
      if ((lparam & 0xFFFF) == HTCLIENT)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return true;
    }
    case WM_MOUSEACTIVATE:
      *result = 1;  // MA_ACTIVATE
      return true;
    default:
      return false;
  }
}

}  // namespace internal

// Disabled and message-only windows are refused with nullptr. The window itself is activated if it
// is not already active. SetFocus(nullptr) only clears focus. Returns the previous focus.
HWND SetFocus(HWND hwnd) {
  HWND old = internal::D().focus;
  if (hwnd) {
    auto w = FindWindow(hwnd);
    if (!w || w->message_only || (w->style & WS_DISABLED))
      return nullptr;
    if (internal::D().active != hwnd)
      internal::SetActive(w, WA_ACTIVE);
  }
  internal::SetFocusTo(hwnd);
  return old;
}

HWND GetFocus() { return internal::D().focus; }
HWND GetActiveWindow() { return internal::D().active; }

// Raises the window to the top, then activates it.
BOOL SetForegroundWindow(HWND hwnd) {
  auto w = FindWindow(hwnd);
  if (!w || w->message_only)
    return 0;
  internal::Restack(w.get(), nullptr);
  internal::SetActive(w, WA_ACTIVE);
  return 1;
}

// A handle with no window record changes nothing and returns the current capture.
// WM_CAPTURECHANGED reaches the old window only after the new capture is set.
HWND SetCapture(HWND hwnd) {
  auto& d = internal::D();
  HWND old = d.capture;
  auto w = FindWindow(hwnd);
  if (!w)
    return old;
  d.capture = hwnd;
  CurrentBackend()->GrabPointer(w.get());
  if (old && old != hwnd) {
    if (auto o = FindWindow(old))
      CallProc(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return old;
}

BOOL ReleaseCapture() {
  auto& d = internal::D();
  HWND old = d.capture;
  if (!old)
    return 1;
  d.capture = nullptr;
  CurrentBackend()->GrabPointer(nullptr);
  if (auto o = FindWindow(old))
    CallProc(o, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() { return internal::D().capture; }

BOOL GetCursorPos(POINT* point) {
  if (!point)
    return 0;
  *point = internal::CursorPosition();
  return 1;
}

int16_t GetKeyState(int virtual_key) {
  uint8_t state = internal::D().keys[virtual_key & 0xFF];
  // The down bit becomes 0x8000, so a held key reads negative; the toggle is bit 0.
  return static_cast<int16_t>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track)
    return 0;
  auto w = FindWindow(track->hwndTrack);
  if (!w)
    return 0;
  DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
  // Cancelling clears only the kinds named in dwFlags.
  if (track->dwFlags & TME_CANCEL) {
    w->track_flags &= ~kinds;
    if (kinds & TME_HOVER)
      KillTimer(w->hwnd, internal::kHoverTimerId);
    return 1;
  }
  // Tracking a window the pointer is not over ends at once with a leave.
  if (internal::D().over != w->hwnd && internal::D().capture != w->hwnd) {
    if (kinds & TME_LEAVE)
      PostMessageW(w->hwnd, WM_MOUSELEAVE, 0, 0);
    return 1;
  }
  w->track_flags |= kinds;
  if (kinds & TME_HOVER) {
    // HOVER_DEFAULT means 400 ms; any other value is at least 10 ms.
    w->hover_ms = track->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(track->dwHoverTime, 10);
    internal::RestartHover(w, internal::CursorPosition());
  }
  return 1;
}

struct CursorShape {};

// A cursor handle is its IDC_ id cast to a pointer; ids other than the three known shapes give
// null.
HCURSOR LoadCursorW(void* /*instance*/, int id) {
  if (id != IDC_ARROW && id != IDC_IBEAM && id != IDC_HAND)
    return nullptr;
  return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(id));
}

// An unknown handle, null included, leaves the shape as it is but still returns the previous one.
// The backend is told only when the shape changes.
HCURSOR SetCursor(HCURSOR cursor) {
  int previous = internal::D().cursor_shape;
  int id = static_cast<int>(reinterpret_cast<intptr_t>(cursor));
  if (id == IDC_ARROW || id == IDC_IBEAM || id == IDC_HAND) {
    if (id != previous)
      CurrentBackend()->ApplyCursor(id);
    internal::D().cursor_shape = id;
  }
  return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(previous));
}

}  // namespace platform
